// The browse window as covers: the same films in the same order, Enter and
// double-click going to the film, the choice remembered in the catalogue, and
// thumbnails read in the background for the covers on screen only.
#include "support/TestSupport.h"

#include "db/Connection.h"
#include "db/Covers.h"
#include "session/CatalogueSession.h"
#include "ui/find/BrowseModel.h"
#include "ui/find/CoverGrid.h"
#include "ui/find/FrmBrowse.h"
#include "ui/main/FrmMain.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

using namespace testsupport;
namespace fbt = feedback::testing;

namespace {

// n films, "Film 0001" ..., every one but each third with a cover of its own colour.
QList<db::Film> layFilms(Fixture &fx, int n)
{
    QList<db::Film> films;
    for (int i = 1; i <= n; ++i)
        films << film(QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0')), QStringLiteral("Film %1").arg(i, 4, 10, QLatin1Char('0')));
    fx.lay(films);
    db::Connection c;
    c.open(fx.catalogue());
    for (int i = 1; i <= n; ++i) {
        if (i % 3 == 0)
            continue;
        QImage image(60, 90, QImage::Format_RGB32);
        image.fill(i % 2 ? Qt::red : Qt::blue);
        db::covers::write(c, i, *db::covers::fromImage(image).cover);
    }
    return films;
}

} // namespace

class TstBrowseCovers : public QObject {
    Q_OBJECT

private slots:
    void theCoversShowTheSameFilmsAndGoToTheOneChosen()
    {
        Fixture fx;
        layFilms(fx, 7);
        FrmMain *w = fx.openMain();
        w->CmdBrowse->click();
        FrmBrowse *b = w->browseWindow();
        QVERIFY(b && !b->chkCovers->isChecked());
        QVERIFY(!b->Grid1->isHidden());
        b->chkCovers->click();
        QVERIFY(b->Grid1->isHidden());
        QVERIFY(!b->lstCovers->isHidden());
        QCOMPARE(fx.scalar("SELECT optValue FROM Options WHERE option = 4").toString(), QString("-1"));
        // The same rows in the same order.
        CoverGridModel *m = b->coverModel();
        QCOMPARE(m->rowCount(), b->model()->rowCount());
        for (int r = 0; r < m->rowCount(); ++r)
            QCOMPARE(m->data(m->index(r), Qt::DisplayRole).toString(), b->model()->cell(r, 3));
        // Thumbnails arrive in the background, each film its own.
        b->resize(900, 700);
        b->show();
        QVERIFY(QTest::qWaitForWindowExposed(b));
        QTRY_VERIFY(m->readCount() >= 7);
        const auto colourAt = [&](int row) {
            return m->data(m->index(row), Qt::DecorationRole).value<QPixmap>().toImage().pixelColor(20, 20);
        };
        // (Thumbnails are JPEG: a colour within a step or two.)
        QVERIFY(colourAt(0).red() > 240 && colourAt(0).blue() < 15); // Film 0001: red
        QVERIFY(colourAt(1).blue() > 240 && colourAt(1).red() < 15); // Film 0002: blue
        QCOMPARE(colourAt(2).alpha(), 0);        // Film 0003 has none: a blank frame
        // Enter on a cover goes to its film, as a double-click does.
        b->lstCovers->setCurrentIndex(m->index(4));
        QTest::keyClick(b->lstCovers, Qt::Key_Return);
        QCOMPARE(w->txtTitle->text(), QString("Film 0005"));
        QVERIFY(b->isHidden());

        // Remembered: the next browse shows covers again; the table comes back at the same film.
        w->CmdBrowse->click();
        QVERIFY(b->chkCovers->isChecked());
        QVERIFY(!b->lstCovers->isHidden());
        b->lstCovers->setCurrentIndex(m->index(2));
        b->chkCovers->click();
        QCOMPARE(b->Grid1->currentIndex().row(), 2);
        QCOMPARE(fx.scalar("SELECT optValue FROM Options WHERE option = 4").toString(), QString("0"));
    }

    void onlyTheCoversOnScreenAreRead()
    {
        Fixture fx;
        layFilms(fx, 600);
        FrmMain *w = fx.openMain();
        fx.session().options().setBrowseAsCovers(true);
        w->CmdBrowse->click();
        FrmBrowse *b = w->browseWindow();
        b->resize(700, 500);
        b->show();
        QVERIFY(QTest::qWaitForWindowExposed(b));
        CoverGridModel *m = b->coverModel();
        QTRY_VERIFY(m->readCount() > 0 && m->pendingCount() == 0);
        const int first = m->readCount();
        QVERIFY2(first < 60, qPrintable(QString::number(first)));
        // Scrolled to the end: the covers there are read, not those between.
        b->lstCovers->scrollToBottom();
        QTRY_VERIFY(m->readCount() > first && m->pendingCount() == 0);
        QVERIFY2(m->readCount() < 2 * first + 20, qPrintable(QString::number(m->readCount())));
        const QModelIndex last = m->index(m->rowCount() - 1);
        QVERIFY(b->lstCovers->visualRect(last).intersects(b->lstCovers->viewport()->rect()));
    }
};

QTEST_MAIN(TstBrowseCovers)
#include "tst_browse_covers.moc"
