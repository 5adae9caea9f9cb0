// Adding entries, deleting them, the options, and the lookup lists of the
// main window with automatic actor adding and the editor openers.
#include "support/Films.h"
#include "support/TestSupport.h"

#include "session/CatalogueSession.h"

#include "app/ModMain.h"
#include "ui/lookup/FrmLookup.h"
#include "ui/main/FrmMain.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

using namespace testsupport;
using feedback::Answer;
namespace fbt = feedback::testing;

namespace {

const QList<db::Film> &kFilms = films::threeWithLeads();

} // namespace

class TstFrmMainAdding : public QObject {
    Q_OBJECT

    std::unique_ptr<Fixture> fx;
    FrmMain *w = nullptr;

    FrmMain *open(const QList<db::Film> &films = kFilms, const QStringList &actors = {})
    {
        fx = openCatalogue(films, actors);
        w = fx->main();
        return w;
    }
    QList<QWidget *> lockedControls() const
    {
        return {w->CmdDelete, w->CmdNext, w->CmdPrev, w->CmdSearch, w->CmdFirst, w->CmdLast, w->CmdUpdate,
                w->CmdBrowse, w->CmdBookmark};
    }
    QList<QAction *> lockedMenus() const
    {
        return {w->mnuFile->menuAction(), w->mnuLookupTables->menuAction(), w->mnuReport->menuAction(),
                w->mnuView->menuAction(), w->mnuCounts, w->mnuOptions->menuAction()};
    }
    int stored() { return fx->scalar("SELECT count(*) FROM Main").toInt(); }

private slots:
    void cleanup()
    {
        fx.reset();
        w = nullptr;
    }

    // ---- add mode ----------------------------------------------------------

    void addProposesTheNextNumberAndInsertsOneAfterAnother()
    {
        open();
        w->CmdNext->click(); // Brazil, to come back to
        QTest::mouseClick(w->CmdAdd, Qt::LeftButton);
        QCOMPARE(w->CmdAdd->text(), QString("&Insert"));
        QCOMPARE(w->lblMsgBar1->text(), QString("Add Mode - Esc key to cancel"));
        QCOMPARE(w->txtMediaNo->text(), QString("124"));
        QCOMPARE(QApplication::focusWidget(), w->txtMediaNo);
        QCOMPARE(w->txtMediaNo->selectedText(), QString("124"));
        QCOMPARE(w->txtTitle->text(), QString());
        QCOMPARE(w->defaultButton(), w->CmdAdd);
        QVERIFY(w->session().entries().InAddMode());
        for (QWidget *c : lockedControls())
            QVERIFY2(!c->isEnabled(), qPrintable(c->objectName()));
        for (QAction *a : lockedMenus())
            QVERIFY(!a->isEnabled());
        QVERIFY(w->mnuHelp->menuAction()->isEnabled());
        QVERIFY(w->cmdCategoryLookup->isEnabled() && w->txtTitle->isEnabled());

        w->txtTitle->setFocus(); // leaving the number pads it
        QCOMPARE(w->txtMediaNo->text(), QString("000124"));
        QVERIFY(fbt::boxes().isEmpty()); // 000124 is free
        QTest::keyClicks(w->txtTitle, " Heat ");
        w->CmbCategory->setEditText("Crime");
        QVERIFY(!w->RecordChanged); // typing a new entry is no edit of a stored one
        w->CmdAdd->click();
        QCOMPARE(stored(), 4);
        QCOMPARE(fx->scalar("SELECT Title FROM Main WHERE MediaNo = '000124'").toString(), QString(" Heat "));
        QCOMPARE(fx->scalar("SELECT Rated FROM Main WHERE MediaNo = '000124'").toString(), QString(""));
        QVERIFY(!fx->scalar("SELECT Rated FROM Main WHERE MediaNo = '000124'").isNull());
        QCOMPARE(w->txtMediaNo->text(), QString("000125"));
        QCOMPARE(w->txtTitle->text(), QString());
        QCOMPARE(w->CmbCategory->currentText(), QString());
        QCOMPARE(w->lblMsgBar3->text(), QString("4 Movies "));
        QCOMPARE(w->CmdAdd->text(), QString("&Insert"));
        QCOMPARE(QApplication::focusWidget(), w->CmdAdd);

        // Enter inserts too, with the number typed as it stands in the field.
        w->txtTitle->setText("Ran");
        w->txtMediaNo->setFocus();
        QTest::keyClicks(w->txtMediaNo, "7");
        QTest::keyClick(w->txtMediaNo, Qt::Key_Return);
        QCOMPARE(fx->scalar("SELECT Title FROM Main WHERE MediaNo = '000007'").toString(), QString("Ran"));
        QCOMPARE(w->lblMsgBar3->text(), QString("5 Movies "));

        // Esc: rows stay, the view and entry before come back.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!w->session().entries().InAddMode());
        QCOMPARE(w->txtTitle->text(), QString("Brazil"));
        QCOMPARE(w->lblMsgBar1->text(), QString("Add Mode Canceled"));
        QCOMPARE(w->lblMsgBar2->text(), QString("View by Title"));
        QCOMPARE(w->CmdAdd->text(), QString("&Add"));
        QVERIFY(!w->CmdBookmark->isEnabled());
        QVERIFY(w->CmdNext->isEnabled() && w->mnuView->menuAction()->isEnabled());
        QCOMPARE(stored(), 5);
        QCOMPARE(session().entries().mainRecordset().recordCount(), 5);
        QVERIFY(fbt::boxes().isEmpty()); // no false duplicate warning on the way out
    }

    void emptyTitleRetryOrCancel()
    {
        open();
        w->CmdNext->click();
        session().connection().execute("UPDATE Main SET MediaNo = MediaNo"); // nothing changes
        w->mnuViewCategory->trigger();
        const QString before = w->txtTitle->text();
        w->CmdAdd->click();
        w->CmbActor1->setEditText("Somebody");
        fbt::answerNext(Answer::Retry);
        w->CmdAdd->click();
        QCOMPARE(fbt::lastBox().text, QString("Media Number and Title can not be empty."));
        QCOMPARE(fbt::lastBox().icon, feedback::Icon::Exclamation);
        QCOMPARE(fbt::lastBox().buttons, feedback::Buttons::RetryCancel);
        QCOMPARE(fbt::lastBox().defaultButton, Answer::Retry);
        QCOMPARE(fbt::lastBox().title, QString("The Reelquist"));
        QCOMPARE(QApplication::focusWidget(), w->txtTitle);
        QVERIFY(w->session().entries().InAddMode());
        QCOMPARE(w->CmbActor1->currentText(), QString("Somebody"));

        fbt::answerNext(Answer::Cancel);
        w->CmdAdd->click();
        QVERIFY(!w->session().entries().InAddMode());
        QCOMPARE(w->CmdAdd->text(), QString("&Add"));
        QCOMPARE(w->txtTitle->text(), before);
        QCOMPARE(w->lblMsgBar2->text(), QString("View by Category"));
        QCOMPARE(w->lblMsgBar1->text(), QString());
        QVERIFY(w->CmdBookmark->isEnabled());
        QCOMPARE(stored(), 3);
    }

    void addingToAnEmptyCatalogue()
    {
        open({});
        w->CmdAdd->click();
        QCOMPARE(w->txtMediaNo->text(), QString("0")); // no largest number: the user types the first
        QTest::keyClicks(w->txtMediaNo, "1");
        w->txtTitle->setFocus();
        QCOMPARE(w->txtMediaNo->text(), QString("000001"));
        QTest::keyClicks(w->txtTitle, "First");
        w->CmdAdd->click();
        QCOMPARE(stored(), 1);
        QCOMPARE(w->lblMsgBar3->text(), QString("1 Movie "));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCOMPARE(w->txtTitle->text(), QString("First"));
        QVERIFY(fbt::boxes().isEmpty());
    }

    void aRefusedInsertKeepsEverything()
    {
        open();
        w->CmdAdd->click();
        w->txtTitle->setText("Heat");
        w->txtRating->setText("****");
        session().connection().execute("PRAGMA query_only = 1");
        w->CmdAdd->click();
        QVERIFY2(fbt::lastBox().text.contains("could not be stored"), qPrintable(fbt::lastBox().text));
        QCOMPARE(fbt::lastBox().icon, feedback::Icon::Critical);
        QVERIFY(w->session().entries().InAddMode());
        QCOMPARE(w->txtTitle->text(), QString("Heat"));
        QCOMPARE(w->txtRating->text(), QString("****"));
        QCOMPARE(w->txtMediaNo->text(), QString("000124"));
        QCOMPARE(w->lblMsgBar3->text(), QString("3 Movies "));
        session().connection().execute("PRAGMA query_only = 0");
        w->CmdAdd->click();
        QCOMPARE(stored(), 4);
        QCOMPARE(w->lblMsgBar3->text(), QString("4 Movies "));
    }

    void aFullDiskRefusesWithoutLoss()
    {
        open();
        // The file system fills up: no file may grow past a few pages more.
        struct rlimit before {};
        getrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit full = before;
        full.rlim_cur = rlim_t(QFileInfo(fx->catalogue()).size() + 48 * 1024);
        setrlimit(RLIMIT_FSIZE, &full);
        const auto restore = qScopeGuard([&] { setrlimit(RLIMIT_FSIZE, &before); });

        w->CmdAdd->click();
        int stored = 0;
        for (int i = 0; i < 2000 && fbt::boxes().isEmpty(); ++i) {
            w->txtTitle->setText(QString("Filler %1").arg(i));
            w->txtDescription->setPlainText(QString(270, QChar('a' + i % 26)));
            w->CmdAdd->click();
            if (fbt::boxes().isEmpty())
                ++stored;
        }
        QVERIFY2(!fbt::boxes().isEmpty(), "the disk never filled up");
        QVERIFY2(fbt::lastBox().text.contains("could not be stored"), qPrintable(fbt::lastBox().text));
        QVERIFY2(fbt::lastBox().text.contains("the disk is full"), qPrintable(fbt::lastBox().text));
        QVERIFY(w->txtTitle->text().startsWith("Filler")); // the refused entry is still there to retry
        QCOMPARE(w->lblMsgBar3->text(), QString("%1 Movies ").arg(3 + stored));
        setrlimit(RLIMIT_FSIZE, &before);
        // Everything stored before stays, and the file is sound.
        QCOMPARE(fx->scalar("SELECT count(*) FROM Main").toInt(), 3 + stored);
        QCOMPARE(fx->scalar("PRAGMA integrity_check").toString(), QString("ok"));
    }

    // ---- deleting ----------------------------------------------------------

    void deletingLandsOnTheNeighbour_data()
    {
        QTest::addColumn<int>("moves");     // Next clicks from the first entry
        QTest::addColumn<QString>("then");  // title shown afterwards
        QTest::newRow("middle") << 1 << "Casablanca";
        QTest::newRow("last") << 2 << "Brazil";
    }
    void deletingLandsOnTheNeighbour()
    {
        QFETCH(int, moves);
        QFETCH(QString, then);
        open();
        for (int i = 0; i < moves; ++i)
            w->CmdNext->click();
        w->txtTitle->setText("unsaved edit"); // deleted without the save question
        fbt::answerNext(Answer::Yes);
        w->CmdDelete->click();
        QCOMPARE(fbt::boxes().size(), 1);
        QCOMPARE(fbt::lastBox().text, QString("Delete Current Record."));
        QCOMPARE(fbt::lastBox().title, QString("Delete"));
        QCOMPARE(fbt::lastBox().icon, feedback::Icon::Question);
        QCOMPARE(w->txtTitle->text(), then);
        QCOMPARE(w->lblMsgBar1->text(), QString("Record Deleted"));
        QCOMPARE(w->lblMsgBar3->text(), QString("2 Movies "));
        QCOMPARE(stored(), 2);
    }

    void deletingTheOnlyEntryAndAnEmptyCatalogue()
    {
        open({film("000001", "Only")});
        fbt::answerNext(Answer::Yes);
        w->CmdDelete->click();
        QCOMPARE(fbt::lastBox().text, QString("No Current Record"));
        QCOMPARE(fbt::lastBox().title, QString("ERROR"));
        QCOMPARE(fbt::lastBox().icon, feedback::Icon::Critical);
        QCOMPARE(fbt::beeps(), 1);
        QCOMPARE(w->lblMsgBar1->text(), QString("No Records"));
        QCOMPARE(w->lblMsgBar3->text(), QString("0 Movies "));
        QCOMPARE(w->txtTitle->text(), QString());
        QCOMPARE(stored(), 0);

        fbt::answerNext(Answer::Yes); // again, now on an empty catalogue
        w->CmdDelete->click();
        QCOMPARE(fbt::lastBox().text, QString("No Current Record"));
        QCOMPARE(w->lblMsgBar3->text(), QString("0 Movies "));
    }

    void deleteAnsweredNoOrRefused()
    {
        open();
        fbt::answerNext(Answer::No);
        w->CmdDelete->click();
        QCOMPARE(w->lblMsgBar1->text(), QString("Delete Canceled"));
        QCOMPARE(stored(), 3);
        session().connection().execute("PRAGMA query_only = 1");
        fbt::answerNext(Answer::Yes);
        w->CmdDelete->click();
        QVERIFY(fbt::lastBox().text.contains("could not be deleted"));
        QVERIFY(w->lblMsgBar1->text() != "Record Deleted");
        QCOMPARE(w->lblMsgBar3->text(), QString("3 Movies "));
        QCOMPARE(w->txtTitle->text(), QString("Alien"));
    }

    // ---- options -------------------------------------------------------------

    void optionsSurviveCloseAndRestart()
    {
        open();
        w->mnuOptionsAddActor->trigger();
        w->mnuOptionsBookmark->trigger();
        w->mnuReportFullReport->trigger();
        QCOMPARE(w->lblMsgBar1->text(), QString("Suppressed Report"));
        QVERIFY(w->close());
        resetModMain(); // a new run, same catalogue
        feedback::testing::reset();
        modMain().AppPath = fx->dir() + "/";
        modMain().endProcess = [] {};
        CatalogueSession run;
        FrmMain again(run);
        again.Form_Load();
        QVERIFY(again.mnuOptionsAddActor->isChecked());
        QVERIFY(run.options().options().autoAddActor);
        QVERIFY(!again.mnuOptionsBookmark->isChecked());
        QVERIFY(!again.mnuReportFullReport->isChecked());
    }

    void aMissingOptionRowStopsTheReading()
    {
        fx = std::make_unique<Fixture>();
        fx->lay(kFilms);
        fx->sql("DELETE FROM Options WHERE option = 2");
        fx->sql("UPDATE Options SET optValue = '0' WHERE option = 3");
        w = fx->openMain(false);
        QVERIFY(fbt::lastBox().text.endsWith(") in procedure GetOptions of Form 'FrmMain'"));
        QVERIFY(w->mnuOptionsBookmark->isChecked());  // design-time marks stay
        QVERIFY(w->mnuReportFullReport->isChecked()); // not read after the missing row
        QCOMPARE(w->lblMsgBar1->text(), QString("Ready"));
    }

    // ---- lookup lists ----------------------------------------------------------

    void listsSkipNullRowsAndKeepOneOrder()
    {
        fx = std::make_unique<Fixture>();
        fx->lay(kFilms, {"Zed", "alan", "Ärger", "Bob"});
        fx->sql("INSERT INTO Category VALUES (NULL)");
        fx->sql("INSERT INTO Category VALUES ('')");
        fx->sql("INSERT INTO Category VALUES ('Anime')");
        w = fx->openMain();
        QVERIFY(fbt::boxes().isEmpty());
        QCOMPARE(items(w->CmbActor1), QStringList({"alan", "Ärger", "Bob", "Zed"}));
        QCOMPARE(items(w->CmbActor2), items(w->CmbActor1));
        QCOMPARE(items(w->actorEditor()->valueBox()), items(w->CmbActor1));
        QVERIFY(items(w->CmbCategory).contains("Anime"));
        QVERIFY(!items(w->CmbCategory).contains(""));
        QCOMPARE(w->CmbCategory->itemText(0), QString("Action"));
        QVERIFY(!w->RecordChanged);
    }

    void unknownActorIsOfferedWhileAdding_data()
    {
        QTest::addColumn<bool>("autoAdd");
        QTest::addColumn<bool>("addMode");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QList<int>>("answers"); // -1 no box expected
        QTest::addColumn<bool>("added");
        QTest::newRow("asked, Yes") << false << true << "Peter O'Toole" << QList<int>{int(Answer::Yes)} << true;
        QTest::newRow("asked, No") << false << true << "Omar Sharif" << QList<int>{int(Answer::No)} << false;
        QTest::newRow("option on") << true << true << "Alec Guinness" << QList<int>{} << true;
        QTest::newRow("known name") << false << true << "jack hawkins" << QList<int>{} << false;
        QTest::newRow("one letter") << false << true << "A" << QList<int>{} << false;
        QTest::newRow("not adding") << false << false << "Omar Sharif" << QList<int>{} << false;
    }
    void unknownActorIsOfferedWhileAdding()
    {
        QFETCH(bool, autoAdd);
        QFETCH(bool, addMode);
        QFETCH(QString, name);
        QFETCH(QList<int>, answers);
        QFETCH(bool, added);
        open(kFilms, {"Jack Hawkins"});
        if (autoAdd)
            w->mnuOptionsAddActor->trigger();
        if (addMode)
            w->CmdAdd->click();
        for (int a : answers)
            fbt::answerNext(Answer(a));
        const int rowsBefore = fx->scalar("SELECT count(*) FROM Actors").toInt();
        w->CmbActor1->setFocus();
        w->CmbActor1->setEditText(name);
        w->txtDescription->setFocus(); // leaving the box
        QCOMPARE(fbt::boxes().size(), answers.size());
        if (!answers.isEmpty()) {
            QCOMPARE(fbt::lastBox().text, QString("Name not in Actor Database\r\nWould you like to add it?"));
            QCOMPARE(fbt::lastBox().icon, feedback::Icon::Question);
            QCOMPARE(fbt::lastBox().title, QString("The Reelquist"));
        }
        QCOMPARE(fx->scalar("SELECT count(*) FROM Actors").toInt(), rowsBefore + (added ? 1 : 0));
        QCOMPARE(fx->scalar("SELECT count(*) FROM Actors WHERE Actors = ?", {name}).toInt() > 0,
                 added || name == "jack hawkins");
        for (QComboBox *list : {w->CmbActor1, w->CmbActor2, w->actorEditor()->valueBox()})
            QCOMPARE(items(list).contains(name), added);
        // Every name stays as typed, one the list spells otherwise included.
        QCOMPARE(w->CmbActor1->currentText(), name);
        if (name == "Omar Sharif" && addMode) { // No: asked again next time
            fbt::answerNext(Answer::No);
            w->CmbActor1->setFocus();
            w->txtDescription->setFocus();
            QCOMPARE(fbt::boxes().size(), 2);
        }
    }

    void anEmptyActorTableFindsNobody()
    {
        open(kFilms, {});
        w->CmdAdd->click();
        fbt::answerNext(Answer::Yes);
        w->CmbActor2->setFocus();
        w->CmbActor2->setEditText("Al");
        w->txtDescription->setFocus();
        QCOMPARE(fbt::boxes().size(), 1);
        QCOMPARE(items(w->CmbActor1), QStringList({"Al"}));
        QCOMPARE(items(w->CmbActor2), QStringList({"Al"}));
    }

    void editorOpenersShowTheirMessages_data()
    {
        QTest::addColumn<QString>("opener");
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("opening");
        QTest::addColumn<QString>("closing");
        QTest::newRow("actors button") << "cmdActorsLookup" << "FrmActors" << "Opening Actors Form..." << "Closed Actors Form";
        QTest::newRow("category button") << "cmdCategoryLookup" << "FrmCategory" << "Opening Category Form..." << "Closed Category Form";
        QTest::newRow("media type button") << "cmdMediaTypeLookup" << "FrmMediaType" << "Opening Media Type Form..." << "Closed Media Type Form";
        QTest::newRow("rated button") << "cmdRatedLookup" << "FrmRated" << "Opening Rated Form..." << "Closed Rated Form";
        QTest::newRow("actors menu") << "mnuActorDatabase" << "FrmActors" << "Opening Actors Form..." << "Closed Actors Form";
        QTest::newRow("category menu") << "mnuCategoryTable" << "FrmCategory" << "Opening Category Form..." << "Closed Category Form";
        QTest::newRow("media type menu") << "mnuMediaType" << "FrmMediaType" << "Opening Media Type Form Form..." << "Closed Media Type Form";
        QTest::newRow("rated menu") << "mnuRated" << "FrmRated" << "Opening Rated Form..." << "Closed Rated Form";
    }
    void editorOpenersShowTheirMessages()
    {
        QFETCH(QString, opener);
        QFETCH(QString, form);
        QFETCH(QString, opening);
        QFETCH(QString, closing);
        open();
        QString seen, whileOpening;
        // The editor empties the message bar while it is shown.
        QTimer::singleShot(0, w, [&] {
            auto *editor = qobject_cast<FrmLookup *>(QApplication::activeModalWidget());
            QVERIFY(editor);
            seen = editor->objectName();
            whileOpening = w->lblMsgBar1->text();
            editor->CmdReturn->click();
        });
        w->lblMsgBar1->setText("x");
        if (auto *b = w->findChild<QPushButton *>(opener))
            b->click();
        else
            w->findChild<QAction *>(opener)->trigger();
        QCOMPARE(seen, form);
        QCOMPARE(whileOpening, QString());
        QCOMPARE(w->lblMsgBar1->text(), closing);
        Q_UNUSED(opening); // stands only until the editor has loaded
    }
};

QTEST_MAIN(TstFrmMainAdding)
#include "tst_frmmain_adding.moc"
