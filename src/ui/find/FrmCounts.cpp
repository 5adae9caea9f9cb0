#include "ui/find/FrmCounts.h"

#include "app/Feedback.h"
#include "db/MainTable.h"
#include "session/CatalogueSession.h"
#include "widgets/DesktopLook.h"
#include "widgets/Twips.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QTableView>

#include <algorithm>

namespace {

// The column each tally counts, in the order of the Tally values.
constexpr db::Col kTallies[] = {db::Col::Title,    db::Col::Actor1, db::Col::Actor2,
                                db::Col::Category, db::Col::Year,   db::Col::Director};

constexpr int kMinHeight = 6885;
constexpr int kColumn1 = 5470;
constexpr int kColumn2 = 1000;

} // namespace

FrmCounts::FrmCounts(CatalogueSession &session, QWidget *parent)
    : QDialog(parent), m_session(session), m_model(new CountsModel(this))
{
    setObjectName(QStringLiteral("FrmCounts"));
    setWindowTitle(QStringLiteral("Counts"));
    setModal(true);
    if (parent)
        setFont(parent->font());
    Grid1 = new QTableView(this);
    Grid1->setObjectName(QStringLiteral("Grid1"));
    Grid1->setToolTip(QStringLiteral("Click a column to change the sort order."));
    Grid1->setModel(m_model);
    Grid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid1->verticalHeader()->hide();
    Grid1->verticalHeader()->setDefaultSectionSize(Grid1->fontMetrics().height() + 6);
    Grid1->setAccessibleName(QStringLiteral("Counts"));
    connect(Grid1, &QTableView::clicked, this, [this](const QModelIndex &i) { Grid1_Click(i.column()); });
    connect(Grid1->horizontalHeader(), &QHeaderView::sectionClicked, this, &FrmCounts::Grid1_Click);
    // The value column takes what the window gains in width; the count keeps its own.
    Grid1->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);

    const auto button = [this](const char *name, const QString &caption, Tally t) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        b->setMinimumSize(std::max(TwipsToPixels(1275), b->sizeHint().width()), std::max(b->sizeHint().height(), TwipsToPixels(495)));
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, t] { runTally(t); });
        return b;
    };
    cmdTitle = button("cmdTitle", QStringLiteral("&Title"), Title);
    cmdLeadingActor = button("cmdLeadingActor", QStringLiteral("&Leading Actor"), LeadingActor);
    cmdSupportingActor = button("cmdSupportingActor", QStringLiteral("&Supporting Actor"), SupportingActor);
    cmdCategory = button("cmdCategory", QStringLiteral("&Category"), Category);
    cmdYear = button("cmdYear", QStringLiteral("&Year"), Year);
    cmdDirector = button("cmdDirector", QStringLiteral("&Director"), Director);

    // The grid at the top, the row of four buttons below it, close to the
    // window's bottom edge: the grid takes the height, no empty band is left.
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, TwipsToPixels(100), TwipsToPixels(120));
    page->setSpacing(TwipsToPixels(240));
    page->addWidget(Grid1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(TwipsToPixels(60), 0, 0, 0);
    buttons->setSpacing(TwipsToPixels(90)); // six buttons share the row the four had
    for (QPushButton *b : {cmdTitle, cmdLeadingActor, cmdSupportingActor, cmdCategory, cmdYear, cmdDirector})
        buttons->addWidget(b);
    buttons->addStretch(1);
    page->addLayout(buttons);

    setColumnWidths();
    look::nameForScreenReaders(this);
    // Never lower than drawn, unless the screen itself is lower.
    const QScreen *screen = this->screen();
    const int screenHeight = screen ? screen->availableGeometry().height() - 40 : TwipsToPixels(kMinHeight);
    setMinimumHeight(std::min(TwipsToPixels(kMinHeight), screenHeight));
    look::sizeToDesign(this, QSize(TwipsToPixels(kColumn1 + kColumn2 + 300 + 100) + 40, TwipsToPixels(kMinHeight)));
    runTally(Title);
}

void FrmCounts::setColumnWidths()
{
    Grid1->setColumnWidth(0, 0);
    Grid1->setColumnHidden(0, true);
    Grid1->setColumnWidth(1, TwipsToPixels(kColumn1));
    // Wide enough for its heading at any font.
    const int heading = Grid1->horizontalHeader()->fontMetrics().horizontalAdvance(QStringLiteral("Count MM"));
    Grid1->setColumnWidth(2, std::max(TwipsToPixels(kColumn2), heading));
}

void FrmCounts::runTally(Tally tally)
{
    feedback::BusyPointer busy;
    if (tally == Title)
        setColumnWidths();
    const db::Column &column = db::column(kTallies[tally]);
    m_model->setHeading(QLatin1String(column.caption));
    std::vector<CountsModel::Row> rows;
    for (Finding::TallyRow &r : m_session.finding().Tally(column.id))
        rows.push_back({std::move(r.value), r.count});
    m_model->setRows(std::move(rows));
}

void FrmCounts::Grid1_Click(int column)
{
    // The first click sorts descending, the next ascending, and so on.
    m_model->sortOn(column, m_sortFlag);
    m_sortFlag = !m_sortFlag;
}

void FrmCounts::closeEvent(QCloseEvent *event)
{
    setAttribute(Qt::WA_DeleteOnClose); // the close box unloads it; Esc only hides it
    event->accept();
}
