// The browse grid and the counts window.
#include "support/Films.h"
#include "support/TestSupport.h"

#include "session/CatalogueSession.h"

#include "app/ModMain.h"
#include "ui/find/BrowseModel.h"
#include "ui/find/FrmBrowse.h"
#include "ui/find/FrmCounts.h"
#include "ui/find/FrmSearch.h"
#include "ui/main/FrmMain.h"

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QtTest>

using namespace testsupport;
namespace fbt = feedback::testing;

namespace {

const QList<db::Film> &kFilms = films::fiveWithHamlets();

// The display text of column c for every row, top to bottom.
QStringList column(BrowseModel *m, int c)
{
    QStringList out;
    for (int r = 0; r < m->rowCount(); ++r)
        out << m->cell(r, c);
    return out;
}

} // namespace

class TstBrowseCounts : public QObject {
    Q_OBJECT

    std::unique_ptr<Fixture> fx;
    // The current fixture's main window, not owned here; it is set by open().
    FrmMain *w = nullptr;

    // Replaces any previous fixture with a new catalogue of films. It then clears recorded
    // feedback, so a test sees only the boxes it causes.
    void open(const QList<db::Film> &films = kFilms)
    {
        fx = openCatalogue(films);
        w = fx->main();
        fbt::reset();
    }
    FrmCounts *counts()
    {
        FrmCounts *c = nullptr;
        QTimer::singleShot(0, w, [&] {
            c = w->countsWindow();
            QTest::keyClick(c, Qt::Key_Escape);
        });
        w->mnuCounts->trigger();
        return c;
    }
    QMap<QString, qint64> tally(FrmCounts *c)
    {
        // Maps each group's value to its count; a null group appears under the empty string.
        QMap<QString, qint64> out;
        for (const auto &r : c->model()->rows())
            out[r.value] = r.count;
        return out;
    }

private slots:
    void cleanup()
    {
        fx.reset();
        w = nullptr;
    }

    // ---- browse -----------------------------------------------------------

    void browseListsTheViewInItsOrder()
    {
        open();
        w->mnuViewMediaNo->trigger();
        w->CmdNext->click();
        w->CmdBrowse->click();
        FrmBrowse *b = w->browseWindow();
        QVERIFY(b && b->isVisible());
        QCOMPARE(b->windowTitle(), QString("The Reelquist "));
        // The grid shows every column of the main table, numbered from column 0 (the media number)
        // to column 8 (the description).
        QCOMPARE(b->Grid1->model()->columnCount(), db::kMainColumnCount);
        QCOMPARE(b->Grid1->model()->headerData(0, Qt::Horizontal).toString(), QString("MediaNo No."));
        QCOMPARE(b->Grid1->model()->headerData(8, Qt::Horizontal).toString(), QString("Description"));
        QCOMPARE(column(b->model(), 0), QStringList({"000001", "000002", "000003", "000004", "000005"}));
        QCOMPARE(b->model()->cell(2, 6), QString("Humphrey Bogart"));
        QCOMPARE(w->lblMsgBar1->text(), QString());
        QVERIFY(w->ProgressBar1->isHidden());
        QCOMPARE(w->txtMediaNo->text().right(1), QString("2")); // the position is kept

        // The title column starts wide enough for a typical title.
        const QFontMetrics fm(b->Grid1->font());
        // The title column's starting width must fit a typical title and be wider than the number
        // column.
        QVERIFY(b->Grid1->columnWidth(3) >= fm.horizontalAdvance("The Name of a Typical Film"));
        QVERIFY(b->Grid1->columnWidth(3) > b->Grid1->columnWidth(0));
    }

    void browseColumnsKeepTheWidthsTheUserGaveThem()
    {
        open();
        w->CmdBrowse->click();
        FrmBrowse *b = w->browseWindow();
        QHeaderView *header = b->Grid1->horizontalHeader();
        // Interactive resizing lets the user set widths. The window is then resized, closed with
        // Esc and reopened; browseWindow() hands back the same instance with both widths intact.
        QCOMPARE(header->sectionResizeMode(3), QHeaderView::Interactive);
        header->resizeSection(3, 333);
        header->resizeSection(0, 77);
        // Neither a new size of the window nor a new fill undoes them.
        b->resize(b->width() + 200, b->height() + 50);
        QTest::keyClick(b, Qt::Key_Escape);
        w->CmdBrowse->click();
        QCOMPARE(w->browseWindow(), b);
        QCOMPARE(b->Grid1->columnWidth(3), 333);
        QCOMPARE(b->Grid1->columnWidth(0), 77);
    }

    void browseOfCriteriaRowsAndOfAnEmptyCatalogue()
    {
        open();
        // Parented to the main window, so it is destroyed with it; it is never shown, only driven.
        auto *s = new FrmSearch(w->session(), w);
        s->optSetCriteria->click();
        s->CmbField->setCurrentText("TITLE");
        s->txtFrom->setText("C");
        s->txtTo->setText("H");
        // Titles from C to H select Casablanca and the three Hamlets, and the browse must list
        // only those criteria rows.
        s->CmdSearch->click();
        QVERIFY(session().entries().CriteriaMode());
        w->CmdBrowse->click();
        QCOMPARE(column(w->browseWindow()->model(), 3), QStringList({"Casablanca", "Hamlet", "Hamlet", "Hamlet"}));

        // A new, empty catalogue: the grid still opens, with no rows.
        open({});
        w->CmdBrowse->click();
        QCOMPARE(w->browseWindow()->model()->rowCount(), 0);
        QVERIFY(w->browseWindow()->isVisible());
    }

    void escOnTheMainWindowInterruptsTheFill()
    {
        open();
        w->txtTitle->setFocus();
        // Pressed while the fill runs: the fill lets events through as it goes.
        QCoreApplication::postEvent(w->txtTitle, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
        w->CmdBrowse->click();
        QCOMPARE(w->lblMsgBar1->text(), QString("Browse Interupted"));
        QVERIFY(!w->browseWindow()->isVisible());
        QVERIFY(w->browseWindow()->model()->rowCount() < 5);
        QVERIFY(!feedback::busyPointer());
        QVERIFY(w->ProgressBar1->isHidden());
    }

    void doubleClickReachesTheClickedEntry_data()
    {
        // Each row names a view and the media number of the row to double-click. In the title view
        // three rows share the title Hamlet, and the double-click must reach the exact entry
        // clicked.
        QTest::addColumn<QString>("view");
        QTest::addColumn<QString>("mediaNo");
        QTest::newRow("title view, the third of three Hamlets") << "mnuViewTitle" << "000004";
        QTest::newRow("title view, the second Hamlet") << "mnuViewTitle" << "000002";
        QTest::newRow("category view, empty category") << "mnuViewCategory" << "000004";
        QTest::newRow("leading actor view") << "mnuViewActor1" << "000002";
    }
    void doubleClickReachesTheClickedEntry()
    {
        QFETCH(QString, view);
        QFETCH(QString, mediaNo);
        open();
        w->findChild<QAction *>(view)->trigger();
        w->CmdLast->click();
        const QString before = w->txtTitle->text() + w->CmbActor1->currentText();
        w->CmdBrowse->click();
        FrmBrowse *b = w->browseWindow();
        QVERIFY(QTest::qWaitForWindowExposed(b));
        // The row is found by its media number, because the grid's order follows the view.
        const int row = column(b->model(), 0).indexOf(mediaNo);
        QVERIFY(row >= 0);
        const QRect cell = b->Grid1->visualRect(b->model()->index(row, 1));
        // A single click selects the row first; the double-click then acts on it.
        QTest::mouseClick(b->Grid1->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(b->Grid1->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(session().entries().mainRecordset().value("MediaNo").toString(), mediaNo);
        QVERIFY(!b->isVisible());
        QVERIFY(fbt::boxes().isEmpty());
        QVERIFY(w->CmdBookmark->isEnabled());
        w->CmdBookmark->click();
        QCOMPARE(w->txtTitle->text() + w->CmbActor1->currentText(), before);
    }

    void goingToABrowsedEntryAsksToSaveAnEdit_data()
    {
        // answer is the reply given to the save box. byEnter uses Return on the current row
        // instead of a double-click.
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("byEnter");
        QTest::newRow("double-click, Yes") << int(feedback::Answer::Yes) << false;
        QTest::newRow("double-click, No") << int(feedback::Answer::No) << false;
        QTest::newRow("Enter on the row, Yes") << int(feedback::Answer::Yes) << true;
    }
    void goingToABrowsedEntryAsksToSaveAnEdit()
    {
        QFETCH(int, answer);
        QFETCH(bool, byEnter);
        open();
        QCOMPARE(w->txtTitle->text(), QString("Brazil"));
        w->txtTitle->setFocus();
        // Typing changes the entry, so leaving it must ask about saving.
        QTest::keyClicks(w->txtTitle, " X");
        w->CmdBrowse->click();
        FrmBrowse *b = w->browseWindow();
        QVERIFY(QTest::qWaitForWindowExposed(b));
        const int row = column(b->model(), 0).indexOf("000003");
        // Queues the reply for the next box, which the grid's action raises.
        fbt::answerNext(feedback::Answer(answer));
        if (byEnter) {
            b->Grid1->setCurrentIndex(b->model()->index(row, 1));
            QTest::keyClick(b->Grid1, Qt::Key_Return);
        } else {
            const QRect cell = b->Grid1->visualRect(b->model()->index(row, 1));
            QTest::mouseClick(b->Grid1->viewport(), Qt::LeftButton, {}, cell.center());
            QTest::mouseDClick(b->Grid1->viewport(), Qt::LeftButton, {}, cell.center());
        }
        QCOMPARE(fbt::boxes().size(), 1);
        QCOMPARE(fbt::boxes().first().text, QString("Changes have been made to record\r\nSave Changes?"));
        // Yes stores "Brazil X" for 000005 and No keeps "Brazil". Either way the main window moves
        // to 000003 (Casablanca) with no change pending.
        QCOMPARE(fx->scalar("SELECT Title FROM Main WHERE MediaNo = '000005'").toString(),
                 answer == int(feedback::Answer::Yes) ? QString("Brazil X") : QString("Brazil"));
        QCOMPARE(w->txtTitle->text(), QString("Casablanca"));
        QVERIFY(!w->RecordChanged);
        QVERIFY(!b->isVisible());
    }

    void aBrowsedEntryNeverReplacesANewEntry()
    {
        open();
        w->CmdBrowse->click();
        FrmBrowse *b = w->browseWindow();
        // The grid stays open while a new entry is started.
        w->CmdAdd->click(); // the grid stays open
        w->txtTitle->setText("Brand new");
        const QString number = w->txtMediaNo->text();
        fbt::reset();
        // Acts on row 1 directly. With an entry being added, this must only beep once and leave
        // the new entry, its number and the open grid as they were.
        b->Grid1_DblClick(1);
        QCOMPARE(fbt::beeps(), 1);
        QVERIFY(fbt::boxes().isEmpty());
        QVERIFY(session().entries().InAddMode());
        QCOMPARE(w->txtTitle->text(), QString("Brand new"));
        QCOMPARE(w->txtMediaNo->text(), number);
        QCOMPARE(w->CmbActor1->currentText(), QString());
        QVERIFY(b->isVisible());
    }

    void aRowThatNoLongerMatchesGoesToTheFirstEntry()
    {
        open();
        w->CmdBrowse->click();
        FrmBrowse *b = w->browseWindow();
        // Read before the update, because afterwards no row has this title.
        const QString title = b->model()->cell(0, 3); // read before the change
        fx->sql("UPDATE Main SET Title = 'Gone' WHERE Title = ?", {title});
        // The row no longer matches any entry, so a box is shown and the main recordset goes to
        // its first entry (position 0).
        b->Grid1_DblClick(0);
        QCOMPARE(fbt::lastBox().text, QString("Something went wrong with the search!"));
        QCOMPARE(fbt::lastBox().icon, feedback::Icon::Exclamation);
        QCOMPARE(session().entries().mainRecordset().position(), 0);
    }

    // ---- counts -----------------------------------------------------------

    void openingShowsTheTitleTallyAndEachTallyAddsUp()
    {
        open();
        fx->sql("UPDATE Main SET Actor2 = NULL WHERE MediaNo = '000005'");
        FrmCounts *c = counts();
        QCOMPARE(c->windowTitle(), QString("Counts"));
        QCOMPARE(c->model()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QString("Title"));
        QCOMPARE(c->model()->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), QString("Count"));
        QCOMPARE(tally(c).value("Hamlet"), 3);
        // Three groups: Hamlet (3) and the two other titles.
        QCOMPARE(c->model()->rows().size(), size_t(3));

        const struct {
            QPushButton *button;
            const char *heading;
        } buttons[] = {{c->cmdTitle, "Title"},
                       {c->cmdLeadingActor, "Leading Actor"},
                       {c->cmdSupportingActor, "Supporting Actor"},
                       {c->cmdCategory, "Category"}};
        // Each button switches the grouping and the heading of column 1. For each grouping the
        // counts must add up to the five films, apart from the one null group.
        for (const auto &b : buttons) {
            b.button->click();
            QCOMPARE(c->model()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QString(b.heading));
            qint64 sum = 0;
            for (const auto &r : c->model()->rows())
                sum += r.count;
            QCOMPARE(sum + (QString(b.heading) == "Supporting Actor" ? 1 : 0), 5);
        }
        c->cmdSupportingActor->click();
        QVERIFY(tally(c).contains(QString()));
        QCOMPARE(tally(c).value(QString()), 0); // the Null group counts 0
        c->cmdCategory->click();
        QCOMPARE(tally(c).value("Drama"), 2);
    }

    void clicksSortAlternatelyAndNumbersAsNumbers()
    {
        QList<db::Film> films;
        // Ten films titled "Ten", one "One" and two "Two", numbered 000000 to 000009 and 000100 to
        // 000102.
        for (int i = 0; i < 10; ++i)
            films << film(QString("%1").arg(i, 6, 10, QChar('0')), "Ten");
        films << film("000100", "One") << film("000101", "Two") << film("000102", "Two");
        open(films);
        FrmCounts *c = counts();
        // The first click on the count column sorts by number, descending: Ten (10), Two (2), One
        // (1). A second click reverses this. The first click on the name column is again
        // descending, so Two leads.
        c->Grid1_Click(2);
        QCOMPARE(c->model()->text(0, 1), QString("Ten")); // 10 before 2: numbers, largest first
        QCOMPARE(c->model()->text(2, 1), QString("One"));
        c->Grid1_Click(2);
        QCOMPARE(c->model()->text(0, 1), QString("One"));
        QCOMPARE(c->model()->text(2, 1), QString("Ten"));
        c->Grid1_Click(1); // descending again, by name
        QCOMPARE(c->model()->text(0, 1), QString("Two"));
    }

    void onlyDecimalNumbersCompareAsNumbers()
    {
        // "Nan" and "Inf" read as numbers to a general number parser; here they are titles.
        QList<db::Film> films;
        const QStringList titles{"Nan", "10", "Orange", "Inf", "2", "Mango", "Jam", "-1.5", "Infinity"};
        for (int i = 0; i < titles.size(); ++i)
            films << film(QString("%1").arg(i + 1, 6, 10, QChar('0')), titles[i]);
        open(films);
        FrmCounts *c = counts();
        // Two clicks on the name column: descending, then ascending.
        c->Grid1_Click(1); // descending
        c->Grid1_Click(1); // ascending
        QStringList order;
        for (const auto &r : c->model()->rows())
            order << r.value;
        // Decimal numbers come first in numeric order (-1.5, 2, 10), then the rest as text,
        // alphabetically.
        QCOMPARE(order, QStringList({"-1.5", "2", "10", "Inf", "Infinity", "Jam", "Mango", "Nan", "Orange"}));
    }

    void emptyCatalogueAndTheWindowsLife()
    {
        open({});
        FrmCounts *c = counts();
        QCOMPARE(c->model()->rowCount(), 0);
        QVERIFY(!c->isVisible());
        // The shrink is refused: the window keeps a minimum height of at least 459.
        c->resize(c->width(), 100);
        QVERIFY(c->height() >= 459);
        // The buttons stay at the bottom edge, no empty band below them.
        const int below = c->height() - (c->cmdTitle->y() + c->cmdTitle->height());
        QVERIFY2(below >= 0 && below <= 10, qPrintable(QString::number(below)));
        QCOMPARE(counts(), c); // Esc only hid it
    }
};

// Creates the application object and runs each private slot as a test, with cleanup() after each
// one.
QTEST_MAIN(TstBrowseCounts)
#include "tst_browse_counts.moc"
