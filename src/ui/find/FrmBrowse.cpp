#include "ui/find/FrmBrowse.h"

#include "app/Feedback.h"
#include "app/ModMain.h"
#include "db/MainTable.h"
#include "db/DbError.h"
#include "ui/find/BrowseModel.h"
#include "ui/main/FrmMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>

namespace {

// The grid column that shows a view field.
int columnOfView(const QString &field)
{
    if (!db::viewForFieldAnyCase(field))
        return -1;
    const QStringList &columns = BrowseModel::columns();
    for (int i = 0; i < columns.size(); ++i)
        if (field.compare(columns[i], Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// A cell's text equals the column, an empty cell standing for Null as well.
QString equalTo(const char *column, const QString &text, QVariantList &params)
{
    if (text.isEmpty())
        return QStringLiteral("(%1 IS NULL OR %1 = '')").arg(QLatin1String(column));
    params.append(text);
    return QStringLiteral("%1 = ?").arg(QLatin1String(column));
}

} // namespace

FrmBrowse::FrmBrowse(FrmMain *main) : QWidget(main, Qt::Window), m_main(main), m_model(new BrowseModel(this))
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
    QWidget::keyPressEvent(event);
}

void FrmBrowse::fill()
{
    ModMain &g = modMain();
    FrmMain *w = m_main;
    db::Recordset &rs = g.CriteriaMode ? g.CriteriaRecordset : g.MainRecordset;
    w->EscPressed = false;
    db::Bookmark saved;
    try {
        saved = rs.bookmark();
    } catch (const db::DbError &) {
    }
    if (!g.CriteriaMode)
        g.SavedPosition = saved;
    qint64 count = 0;
    try {
        count = g.CriteriaMode ? rs.recordCount() : w->RecordCount;
    } catch (const db::DbError &) {
    }
    w->ProgressBar1->setMaximum(int(std::min<qint64>(count, INT_MAX)));
    Grid1->hide();
    m_model->reset(&g.CatalogueConnection, QStringLiteral("Main"));
    w->ProgressBar1->show();

    QList<qint64> keys;
    if (rs.isOpen()) {
        const QList<qint64> &all = rs.keys();
        keys.reserve(all.size());
        // Events are let through every few hundred rows and at least every
        // 30 ms, so Esc is seen at once without slowing the fill down.
        QElapsedTimer since;
        since.start();
        for (qsizetype n = 0; n < all.size(); ++n) {
            if (n % 256 == 0 || since.elapsed() > 30) {
                QApplication::processEvents();
                since.restart();
                if (w->EscPressed)
                    break;
                w->ProgressBar1->setValue(int(std::min<qsizetype>(n, INT_MAX)));
            }
            keys.append(all[n]);
        }
    }
    m_model->setKeys(std::move(keys));
    Grid1->show();
    try {
        rs.setBookmark(saved);
    } catch (const db::DbError &) {
    }
    w->ProgressBar1->setValue(0);
    w->ProgressBar1->hide();
}

void FrmBrowse::Grid1_DblClick(int row)
{
    ModMain &g = modMain();
    FrmMain *w = m_main;
    SetBusyPointer(true);
    const QString mediaNo = m_model->cell(row, 0);
    const QString title = m_model->cell(row, 3);
    QVariantList params;
    const QString byNumber = equalTo("MediaNo", mediaNo, params); // the values go in this order
    const QString match = byNumber + QStringLiteral(" AND ") + equalTo("Title", title, params);
    const auto notFound = [](db::Recordset &rs) {
        feedback::msgBox(QStringLiteral("Something went wrong with the search!"), feedback::Buttons::OkOnly,
                         feedback::Icon::Exclamation);
        try {
            rs.moveFirst();
        } catch (const db::DbError &) {
        }
    };
    try {
        if (g.CriteriaMode) {
            g.CriteriaRecordset.moveFirst();
            if (!g.CriteriaRecordset.findWhere(match, params))
                notFound(g.CriteriaRecordset);
        } else {
            db::Recordset &rs = g.MainRecordset;
            try {
                g.SavedPosition = rs.bookmark();
                if (!g.BookmarkHeld) {
                    g.BookmarkPosition = g.SavedPosition;
                    g.BookmarkHeld = true;
                }
            } catch (const db::DbError &) {
            }
            rs.moveFirst();
            const int column = columnOfView(rs.viewField);
            const QString key = column >= 0 ? m_model->cell(row, column) : QString();
            if (!key.isEmpty())
                rs.find(rs.viewField, db::FindOp::Equal, key);
            if (rs.eof() || !rs.findWhere(match, params))
                notFound(rs);
            w->CmdBookmark->setEnabled(true);
        }
    } catch (const db::DbError &) {
        // An empty or closed set: the entry cannot be shown.
    }
    ShowCurrentRecord();
    SetBusyPointer(false);
    hide();
}
