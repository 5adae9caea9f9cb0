#include "ui/find/FrmCounts.h"

#include "app/Feedback.h"
#include "db/MainTable.h"
#include "session/CatalogueSession.h"
#include "widgets/Twips.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>

#include <algorithm>

namespace {

// The column each tally counts, in the order of the Tally values.
constexpr db::Col kTallies[] = {db::Col::Title, db::Col::Actor1, db::Col::Actor2, db::Col::Category};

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
    Grid1->move(0, 0);
    connect(Grid1, &QTableView::clicked, this, [this](const QModelIndex &i) { Grid1_Click(i.column()); });
    connect(Grid1->horizontalHeader(), &QHeaderView::sectionClicked, this, &FrmCounts::Grid1_Click);

    const auto button = [this](const char *name, const QString &caption, int n, Tally t) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        b->setGeometry(TwipsToPixels(60 + n * 1700), 0, TwipsToPixels(1275) + 20, TwipsToPixels(495));
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, t] { runTally(t); });
        return b;
    };
    cmdTitle = button("cmdTitle", QStringLiteral("&Title"), 0, Title);
    cmdLeadingActor = button("cmdLeadingActor", QStringLiteral("&Leading Actor"), 1, LeadingActor);
    cmdSupportingActor = button("cmdSupportingActor", QStringLiteral("&Supporting Actor"), 2, SupportingActor);
    cmdCategory = button("cmdCategory", QStringLiteral("&Category"), 3, Category);

    setColumnWidths();
    setMinimumHeight(TwipsToPixels(kMinHeight));
    resize(TwipsToPixels(kColumn1 + kColumn2 + 300 + 100) + 40, TwipsToPixels(kMinHeight));
    runTally(Title);
}

void FrmCounts::setColumnWidths()
{
    Grid1->setColumnWidth(0, 0);
    Grid1->setColumnHidden(0, true);
    Grid1->setColumnWidth(1, TwipsToPixels(kColumn1));
    Grid1->setColumnWidth(2, TwipsToPixels(kColumn2));
}

void FrmCounts::runTally(Tally tally)
{
    feedback::BusyPointer busy;
    if (tally == Title)
        setColumnWidths();
    const db::Column &column = db::column(kTallies[tally]);
    m_model->setHeading(QLatin1String(column.caption));
    std::vector<CountsModel::Row> rows;
    for (CatalogueSession::TallyRow &r : m_session.Tally(column.id))
        rows.push_back({std::move(r.value), r.count});
    m_model->setRows(std::move(rows));
}

void FrmCounts::Grid1_Click(int column)
{
    // The first click sorts descending, the next ascending, and so on.
    m_model->sortOn(column, m_sortFlag);
    m_sortFlag = !m_sortFlag;
}

void FrmCounts::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    const int gridWidth = Grid1->columnWidth(1) + Grid1->columnWidth(2) + TwipsToPixels(300) + 40;
    if (width() != gridWidth + TwipsToPixels(100))
        setFixedWidth(gridWidth + TwipsToPixels(100));
    const int buttonsTop = height() - TwipsToPixels(1300);
    for (QPushButton *b : {cmdTitle, cmdLeadingActor, cmdSupportingActor, cmdCategory})
        b->move(b->x(), buttonsTop);
    Grid1->resize(gridWidth, std::max(0, buttonsTop - TwipsToPixels(240)));
}

void FrmCounts::closeEvent(QCloseEvent *event)
{
    setAttribute(Qt::WA_DeleteOnClose); // the close box unloads it; Esc only hides it
    event->accept();
}
