#include "ui/find/FrmBrowse.h"

#include "session/CatalogueSession.h"
#include "widgets/Twips.h"
#include "ui/find/BrowseModel.h"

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
    Label1->move(4, 4);
    Grid1 = new QTableView(this);
    Grid1->setObjectName(QStringLiteral("Grid1"));
    Grid1->setToolTip(QStringLiteral("Double click to go to record on the Main Form."));
    Grid1->setModel(m_model);
    Grid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid1->verticalHeader()->setDefaultSectionSize(Grid1->fontMetrics().height() + 6);
    Grid1->verticalHeader()->hide();
    Grid1->setWordWrap(false);
    Grid1->move(0, 0);
    connect(Grid1, &QTableView::doubleClicked, this, [this](const QModelIndex &i) { Grid1_DblClick(i.row()); });
    resize(TwipsToPixels(13170), TwipsToPixels(10695) > 700 ? 700 : TwipsToPixels(10695));
}

void FrmBrowse::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Nine equal columns across the window.
    const int w = int(std::lround((width() * 15.0 - 355) / 9 - 10));
    int total = 0;
    for (int c = 0; c < 9; ++c) {
        Grid1->setColumnWidth(c, TwipsToPixels(w));
        total += TwipsToPixels(w);
    }
    Grid1->resize(total + TwipsToPixels(355), std::max(0, height() - TwipsToPixels(500) + 30));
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
    m_model->reset(&m_session.CatalogueConnection);
    m_model->setKeys(m_session.BrowseKeys());
    Grid1->show();
}

void FrmBrowse::Grid1_DblClick(int row)
{
    QStringList texts;
    for (int c = 0; c < m_model->columnCount(); ++c)
        texts.append(m_model->cell(row, c));
    if (m_session.GoToBrowsedEntry(texts))
        hide();
}
