#include "ui/find/FrmBrowse.h"

#include "session/CatalogueSession.h"
#include "widgets/DesktopLook.h"
#include "widgets/Twips.h"
#include "ui/find/BrowseModel.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QTableView>

FrmBrowse::FrmBrowse(CatalogueSession &session, QWidget *parent)
    : QWidget(parent, Qt::Window), m_session(session), m_model(new BrowseModel(this))
{
    setObjectName(QStringLiteral("FrmBrowse"));
    setWindowTitle(QStringLiteral("The Reelquist "));
    setAttribute(Qt::WA_DeleteOnClose); // the close box unloads it
    Label1 = new QLabel(QStringLiteral("Retrieving Data..."), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Grid1 = new QTableView(this);
    Grid1->setObjectName(QStringLiteral("Grid1"));
    Grid1->setToolTip(QStringLiteral("Double click to go to record on the Main Form."));
    Grid1->setAccessibleName(QStringLiteral("Movies"));
    Grid1->setModel(m_model);
    Grid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid1->verticalHeader()->setDefaultSectionSize(Grid1->fontMetrics().height() + 6);
    Grid1->verticalHeader()->hide();
    Grid1->setWordWrap(false);
    connect(Grid1, &QTableView::doubleClicked, this, [this](const QModelIndex &i) { Grid1_DblClick(i.row()); });

    // The grid fills the window; "Retrieving Data..." lies under it and shows
    // while the grid is hidden for its fill.
    auto *stack = new QGridLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(Label1, 0, 0, Qt::AlignLeft | Qt::AlignTop);
    stack->addWidget(Grid1, 0, 0);

    // The user sizes the columns; they keep their widths while the window is
    // open, and the last one (the description) takes what is left over.
    QHeaderView *header = Grid1->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(true);
    header->setMinimumSectionSize(header->fontMetrics().horizontalAdvance(QStringLiteral("MM")));

    look::nameForScreenReaders(this);
    look::sizeToDesign(this, QSize(TwipsToPixels(13170), TwipsToPixels(10695)));
    setStartingColumnWidths();
}

void FrmBrowse::setStartingColumnWidths()
{
    // Each column as wide as a typical value of its field; the title column
    // as wide as a typical title. What the window has over goes to the last.
    static const char *const typical[] = {"000000", "DVD-Video", "****", "The Name of a Typical Film",
                                          "Documentary", "PG-13", "Firstname Lastname", "Firstname Lastname",
                                          "A description"};
    const QFontMetrics fm(Grid1->font());
    const int padding = fm.horizontalAdvance(QStringLiteral("MM"));
    for (int c = 0; c < 9; ++c) {
        const QString heading = m_model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        const int text = std::max(fm.horizontalAdvance(QLatin1String(typical[c])),
                                  Grid1->horizontalHeader()->fontMetrics().horizontalAdvance(heading));
        Grid1->setColumnWidth(c, text + padding);
    }
}

void FrmBrowse::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        hide();
        return;
    }
    // Enter on a row goes to it, as a double-click does (the grid passes the key on).
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && Grid1->currentIndex().isValid()) {
        Grid1_DblClick(Grid1->currentIndex().row());
        return;
    }
    QWidget::keyPressEvent(event);
}

void FrmBrowse::fill()
{
    Grid1->hide();
    m_model->reset(&m_session.connection());
    m_model->setKeys(m_session.finding().BrowseKeys());
    Grid1->show();
}

void FrmBrowse::Grid1_DblClick(int row)
{
    QStringList texts;
    for (int c = 0; c < m_model->columnCount(); ++c)
        texts.append(m_model->cell(row, c));
    if (m_session.finding().GoToBrowsedEntry(texts))
        hide();
}
