#include "ui/find/FrmBrowse.h"

#include "session/CatalogueSession.h"
#include "widgets/DesktopLook.h"
#include "widgets/Twips.h"
#include "ui/find/BrowseModel.h"
#include "ui/find/CoverGrid.h"

#include <QCheckBox>
#include <QListView>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QTableView>

namespace {

// A cover over its title, every cell the same size.
class CoverDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    static QSize cell(const QFontMetrics &fm)
    {
        const QSize thumb = CoverGridModel::thumbnailSize();
        return {thumb.width() + fm.averageCharWidth() * 2, thumb.height() + fm.height() * 2 + fm.height() / 2 + 8};
    }

protected:
    void initStyleOption(QStyleOptionViewItem *o, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(o, index);
        o->decorationPosition = QStyleOptionViewItem::Top;
        o->decorationAlignment = Qt::AlignHCenter | Qt::AlignBottom;
        o->decorationSize = CoverGridModel::thumbnailSize();
        o->displayAlignment = Qt::AlignHCenter | Qt::AlignTop;
        o->features |= QStyleOptionViewItem::WrapText;
        o->textElideMode = Qt::ElideRight;
    }
    QSize sizeHint(const QStyleOptionViewItem &o, const QModelIndex &) const override { return cell(o.fontMetrics); }
};

} // namespace

FrmBrowse::FrmBrowse(CatalogueSession &session, QWidget *parent)
    : QWidget(parent, Qt::Window), m_session(session), m_model(new BrowseModel(this)),
      m_covers(new CoverGridModel(*m_model, this))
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

    // The same rows as covers: only those on screen are drawn, and their
    // thumbnails read, in the background.
    lstCovers = new QListView(this);
    lstCovers->setObjectName(QStringLiteral("lstCovers"));
    lstCovers->setAccessibleName(QStringLiteral("Covers"));
    lstCovers->setToolTip(QStringLiteral("Double click to go to record on the Main Form."));
    lstCovers->setModel(m_covers);
    lstCovers->setItemDelegate(new CoverDelegate(lstCovers));
    lstCovers->setViewMode(QListView::ListMode);
    lstCovers->setFlow(QListView::LeftToRight);
    lstCovers->setWrapping(true);
    lstCovers->setResizeMode(QListView::Adjust);
    lstCovers->setUniformItemSizes(true);
    lstCovers->setMovement(QListView::Static);
    lstCovers->setSpacing(4);
    lstCovers->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstCovers->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    lstCovers->verticalScrollBar()->setSingleStep(CoverDelegate::cell(lstCovers->fontMetrics()).height() / 4);
    lstCovers->hide();
    connect(lstCovers, &QListView::activated, this, [this](const QModelIndex &i) { Grid1_DblClick(i.row()); });
    connect(m_covers, &CoverGridModel::thumbnailsArrived, lstCovers->viewport(), qOverload<>(&QWidget::update));
    // Covers scrolled away are not read any more.
    connect(lstCovers->verticalScrollBar(), &QScrollBar::valueChanged, m_covers, &CoverGridModel::dropPending);

    chkCovers = new QCheckBox(QStringLiteral("Show &Covers"), this);
    chkCovers->setObjectName(QStringLiteral("chkCovers"));
    chkCovers->setToolTip(QStringLiteral("Show the movies as covers with their titles, or as the table"));
    connect(chkCovers, &QCheckBox::toggled, this, &FrmBrowse::showCovers);

    // The grid fills the window under the toggle; "Retrieving Data..." lies
    // under it and shows while the grid is hidden for its fill.
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(6, 2, 6, 2);
    bar->addStretch(1);
    bar->addWidget(chkCovers);
    page->addLayout(bar);
    auto *stack = new QGridLayout;
    stack->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(Label1, 0, 0, Qt::AlignLeft | Qt::AlignTop);
    stack->addWidget(Grid1, 0, 0);
    stack->addWidget(lstCovers, 0, 0);
    page->addLayout(stack, 1);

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
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentRow() >= 0) {
        Grid1_DblClick(currentRow());
        return;
    }
    QWidget::keyPressEvent(event);
}

int FrmBrowse::currentRow() const
{
    const QModelIndex i = chkCovers->isChecked() ? lstCovers->currentIndex() : Grid1->currentIndex();
    return i.isValid() ? i.row() : -1;
}

void FrmBrowse::fill()
{
    Grid1->hide();
    lstCovers->hide();
    m_model->reset(&m_session.connection());
    m_covers->setCatalogue(m_session.connection().path());
    m_model->setKeys(m_session.finding().BrowseKeys());
    {
        const QSignalBlocker quiet(chkCovers);
        chkCovers->setChecked(m_session.options().browseAsCovers());
    }
    (chkCovers->isChecked() ? static_cast<QWidget *>(lstCovers) : Grid1)->show();
}

void FrmBrowse::showCovers(bool on)
{
    // The same film stays current in the other view.
    const int row = (lstCovers->isHidden() ? Grid1->currentIndex() : lstCovers->currentIndex()).row();
    m_session.options().setBrowseAsCovers(on);
    if (chkCovers->isChecked() != on) {
        const QSignalBlocker quiet(chkCovers);
        chkCovers->setChecked(on);
    }
    Grid1->setVisible(!on);
    lstCovers->setVisible(on);
    if (row >= 0) {
        if (on)
            lstCovers->setCurrentIndex(m_covers->index(row));
        else
            Grid1->setCurrentIndex(m_model->index(row, 0));
    }
    (on ? static_cast<QWidget *>(lstCovers) : Grid1)->setFocus();
}

void FrmBrowse::Grid1_DblClick(int row)
{
    QStringList texts;
    for (int c = 0; c < m_model->columnCount(); ++c)
        texts.append(m_model->cell(row, c));
    if (m_session.finding().GoToBrowsedEntry(texts))
        hide();
}
