// The film's facts on the main window: typed, saved, shown again, refused
// where they are not digits, the day seen from the keyboard, a scanner's
// Enter in the barcode box, and the directors' list with Auto Add.
#include "support/Films.h"
#include "support/TestSupport.h"

#include "session/CatalogueSession.h"
#include "ui/main/FrmMain.h"
#include "ui/main/SeenBox.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace testsupport;
namespace fbt = feedback::testing;

// Each test slot calls open() itself, so it starts on a fresh catalogue, and cleanup() after it
// drops that catalogue again.
class TstFrmMainFacts : public QObject {
    Q_OBJECT

    std::unique_ptr<Fixture> fx;
    // Taken from fx in open() and set back to null in cleanup() before fx is reset, so it is never
    // kept past its fixture.
    FrmMain *w = nullptr;

    // Only Casablanca has its facts filled, so Alien and Brazil show empty boxes. Resetting
    // feedback after opening keeps any boxes shown while opening out of later checks of boxes().
    void open()
    {
        // Sorted by title, the order is Alien, Brazil, Casablanca, which is what CmdLast, CmdPrev
        // and CmdNext rely on to reach each film.
        db::Film casablanca = film("000003", "Casablanca", "Romance");
        casablanca[db::Col::Year] = "1942";
        casablanca[db::Col::Director] = "Michael Curtiz";
        casablanca[db::Col::RunningTime] = "102";
        casablanca[db::Col::Seen] = "2026-11-30";
        casablanca[db::Col::Barcode] = "0012569123453";
        fx = openCatalogue({film("000001", "Alien", "Horror"), film("000002", "Brazil", "Comedy"), casablanca});
        w = fx->main();
        fbt::reset();
    }
    // Columns come in the same order as the "stored" data column. typeof(Year) is SQLite's storage
    // class, so a typed year must be stored as "integer" and an emptied one as "null", not as
    // text.
    QList<QVariantList> storedFacts(const char *mediaNo)
    {
        return rowsOf(fx->catalogue(), QString("SELECT Year, typeof(Year), Director, RunningTime, Seen, Barcode FROM "
                                               "Main WHERE MediaNo = '%1'")
                                           .arg(mediaNo));
    }

private slots:
    // QtTest runs this after every test function and every data row.
    void cleanup()
    {
        w = nullptr;
        fx.reset();
    }

    void factsAreShownAndKeptWhenMoving()
    {
        open();
        w->CmdLast->click(); // Casablanca, last by title
        QCOMPARE(w->txtTitle->text(), QString("Casablanca"));
        QCOMPARE(w->txtYear->text(), QString("1942"));
        QCOMPARE(w->CmbDirector->currentText(), QString("Michael Curtiz"));
        QCOMPARE(w->txtRunningTime->text(), QString("102"));
        QCOMPARE(w->dtpSeen->date(), QDate(2026, 11, 30));
        QCOMPARE(w->txtBarcode->text(), QString("0012569123453"));
        // Showing a record is not counted as a change.
        QVERIFY(!w->RecordChanged);
        w->CmdPrev->click(); // Brazil: nothing of it
        QCOMPARE(w->txtYear->text(), QString());
        QVERIFY(w->dtpSeen->isNotSeen());
        QCOMPARE(w->dtpSeen->text().trimmed(), QString());
        QVERIFY(!w->RecordChanged);
        QVERIFY(fbt::boxes().isEmpty());
    }

    // The expected rows show what the boxes keep. "19x85" keeps its digits as 1985, "1h42" as 142,
    // and "50-50" as "5050". When there are too many digits, "198512" keeps 1985, "14200" keeps
    // 1420, and the 15-digit barcode keeps its first 14.
    void typedFactsAreSavedByUpdate_data()
    {
        QTest::addColumn<QString>("year");
        QTest::addColumn<QString>("minutes");
        QTest::addColumn<QString>("barcode");
        QTest::addColumn<QVariantList>("stored"); // Year, its type, Director, RunningTime, Seen, Barcode
        const QString today = QDate::currentDate().toString(Qt::ISODate);
        QTest::newRow("digits") << "1985" << "142" << "5050582721447"
                                << QVariantList{1985, "integer", "Terry Gilliam", 142, today, "5050582721447"};
        QTest::newRow("letters refused") << "19x85" << "1h42" << "50-50"
                                         << QVariantList{1985, "integer", "Terry Gilliam", 142, today, "5050"};
        QTest::newRow("too many digits") << "198512" << "14200" << "123456789012345"
                                         << QVariantList{1985, "integer", "Terry Gilliam", 1420, today,
                                                         "12345678901234"};
    }
    void typedFactsAreSavedByUpdate()
    {
        QFETCH(QString, year);
        QFETCH(QString, minutes);
        QFETCH(QString, barcode);
        QFETCH(QVariantList, stored);
        open();
        w->CmdNext->click(); // Brazil
        // keyClicks sends one key at a time, so each character passes through the box's own
        // filtering.
        QTest::keyClicks(w->txtYear, year);
        QTest::keyClicks(w->CmbDirector->lineEdit(), "Terry Gilliam");
        QTest::keyClicks(w->txtRunningTime, minutes);
        w->dtpSeen->setFocus();
        // T on the focused seen box is expected to give today, matching the "today" in every
        // stored row.
        QTest::keyClick(w->dtpSeen, Qt::Key_T); // today
        QTest::keyClicks(w->txtBarcode, barcode);
        QVERIFY(w->RecordChanged);
        // After a change, Update is the default button, so Enter from a box presses it.
        QCOMPARE(w->defaultButton(), w->CmdUpdate);
        w->CmdUpdate->click();
        QCOMPARE(storedFacts("000002"), QList<QVariantList>{stored});
        // Shown again as stored after a move away and back.
        w->CmdFirst->click();
        w->CmdNext->click();
        QCOMPARE(w->txtYear->text(), stored[0].toString());
        QCOMPARE(w->dtpSeen->date(), QDate::currentDate());
        QVERIFY(!w->RecordChanged);
    }

    void emptiedFactsAreStoredAsNull()
    {
        open();
        w->CmdLast->click(); // Casablanca
        w->txtYear->clear();
        w->dtpSeen->setFocus();
        w->dtpSeen->selectAll();
        // Delete over the selected date sets it to not seen, which is stored as NULL.
        QTest::keyClick(w->dtpSeen, Qt::Key_Delete); // not seen
        QVERIFY(w->dtpSeen->isNotSeen());
        QVERIFY(w->RecordChanged);
        w->CmdUpdate->click();
        // Only Year and Seen become null; the other facts are stored unchanged.
        QCOMPARE(storedFacts("000003"),
                 (QList<QVariantList>{{QVariant(), "null", "Michael Curtiz", 102, QVariant(), "0012569123453"}}));
    }

    void aScannersEnterInTheBarcodeSavesNothing()
    {
        open();
        w->CmdNext->click(); // Brazil
        w->txtBarcode->setFocus();
        QTest::keyClicks(w->txtBarcode, "5012345678900");
        QTest::keyClick(w->txtBarcode, Qt::Key_Return);
        QVERIFY(w->RecordChanged);
        QVERIFY(fbt::boxes().isEmpty());
        // A NULL barcode column reads back as an invalid QVariant, so the scanner's Return stored
        // nothing.
        QCOMPARE(storedFacts("000002").value(0).value(5), QVariant());
        QCOMPARE(QApplication::focusWidget(), w->txtBarcode);
        QCOMPARE(w->txtBarcode->selectedText(), QString("5012345678900")); // the next scan replaces it
        // Enter from any other box still presses Update.
        w->txtYear->setFocus();
        // Return from the year box presses Update, which now stores the barcode scanned before.
        QTest::keyClick(w->txtYear, Qt::Key_Return);
        QCOMPARE(storedFacts("000002").value(0).value(5).toString(), QString("5012345678900"));
    }

    void aChangedFactIsAskedAboutWhenMoving()
    {
        open();
        w->CmdNext->click();
        QTest::keyClicks(w->txtRunningTime, "90");
        // Yes is queued for the next box, so moving on with the change answers "Save Changes?"
        // with Yes and saves before the move.
        fbt::answerNext(feedback::Answer::Yes);
        w->CmdNext->click();
        QCOMPARE(fbt::boxes().size(), 1);
        QVERIFY(fbt::lastBox().text.endsWith("Save Changes?"));
        QCOMPARE(storedFacts("000002").value(0).value(3), QVariant(90));
    }

    void theDirectorsListIsFilledAndGrowsWithAutoAdd()
    {
        open();
        // The list is filled from the Directors table, so Casablanca's director in Main is not in
        // it.
        QVERIFY(w->CmbDirector->findText("Michael Curtiz") < 0); // the list is the table's, not Main's
        QVERIFY(!w->mnuOptionsAddActor->isChecked());
        w->mnuOptionsAddActor->trigger(); // Auto Add applies to directors as to actors
        w->CmdAdd->click();
        QTest::keyClicks(w->txtTitle, "Brief Encounter");
        w->CmbDirector->setFocus();
        QTest::keyClicks(w->CmbDirector->lineEdit(), "David Lean");
        // Leaving the combo with Auto Add on adds the name without asking, giving exactly one row
        // in Directors and a new item in the list.
        w->txtRunningTime->setFocus();
        QVERIFY(fbt::boxes().isEmpty());
        QCOMPARE(rowsOf(fx->catalogue(), "SELECT Directors FROM Directors"), QList<QVariantList>{{"David Lean"}});
        QVERIFY(w->CmbDirector->findText("David Lean") >= 0);
    }
};

// The .moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TstFrmMainFacts)
#include "tst_frmmain_facts.moc"
