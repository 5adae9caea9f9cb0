// The main window over catalogues that other programs made, changed or hold
// open: planted triggers and views, Main as a view, WAL mode, indexes written
// without the catalogue's collation, a file moved away while the program
// runs, a network file system, a description of millions of characters.
// Whatever the file, no entry is lost and no success is claimed that did not happen.
#include "support/Foreign.h"
#include "support/TestSupport.h"

#include "session/CatalogueSession.h"

#include "app/ModMain.h"
#include "db/CatalogueCheck.h"
#include "db/Collation.h"
#include "db/Connection.h"
#include "ui/main/FrmMain.h"

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

#include <cstring>

using namespace testsupport;
using feedback::Answer;
namespace fbt = feedback::testing;

namespace {

QByteArray bytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}

QList<db::Film> films()
{
    return {film("000001", "Alien"), film("000002", "Brazil"), film("000003", "Casablanca")};
}

bool anyBoxSays(const QString &text)
{
    for (const feedback::Shown &b : fbt::boxes())
        if (b.text.contains(text))
            return true;
    return false;
}

int binaryCompare(void *, int na, const void *a, int nb, const void *b)
{
    const int c = std::memcmp(a, b, size_t(std::min(na, nb)));
    return c != 0 ? c : na - nb;
}

} // namespace

class TstForeignCatalogues : public QObject {
    Q_OBJECT

private slots:
    void init() { fbt::reset(); }

    // A trigger another program planted never runs on an ordinary save.
    void aPlantedTriggerNeverRunsOnASave_data()
    {
        QTest::addColumn<QString>("trigger");
        QTest::newRow("deletes the other entries")
            << "CREATE TRIGGER t AFTER UPDATE ON Main BEGIN DELETE FROM Main WHERE rowid <> new.rowid; END";
        QTest::newRow("never ends")
            << "CREATE TRIGGER t AFTER UPDATE ON Main BEGIN SELECT count(*) FROM (WITH RECURSIVE r(n) AS "
               "(SELECT 1 UNION ALL SELECT n + 1 FROM r) SELECT n FROM r); END";
        QTest::newRow("raises its own text")
            << "CREATE TRIGGER t BEFORE UPDATE ON Main BEGIN SELECT RAISE(ABORT, 'planted text'); END";
    }
    void aPlantedTriggerNeverRunsOnASave()
    {
        QFETCH(QString, trigger);
        Fixture fx;
        fx.lay(films());
        {
            Foreign f(fx.catalogue());
            QVERIFY(f.exec(trigger.toUtf8().constData()));
        }
        fbt::answerNext(Answer::No); // keep it, and work without running it
        FrmMain *w = fx.openMain();
        QVERIFY(anyBoxSays("trigger \"t\" on table Main"));
        fbt::reset();
        w->txtTitle->setText("Alien 2");
        w->MarkChanged();
        w->CmdUpdate->click();
        QCOMPARE(w->lblMsgBar1->text(), QString("Record Updated"));
        QVERIFY(!anyBoxSays("planted"));
        QCOMPARE(fx.scalar("SELECT group_concat(Title, '|') FROM (SELECT Title FROM Main ORDER BY MediaNo)")
                     .toString(),
                 QString("Alien 2|Brazil|Casablanca"));
        QCOMPARE(fx.scalar("SELECT count(*) FROM sqlite_master WHERE type = 'trigger'").toInt(), 1);
    }

    // At start the user is told what another program added, and chooses.
    void whatAnotherProgramAddedIsToldWithAChoice_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("remove it after a copy") << int(Answer::Yes);
        QTest::newRow("keep it, never run") << int(Answer::No);
        QTest::newRow("close the program") << int(Answer::Cancel);
    }
    void whatAnotherProgramAddedIsToldWithAChoice()
    {
        QFETCH(int, answer);
        Fixture fx;
        fx.lay(films());
        {
            Foreign f(fx.catalogue());
            QVERIFY(f.exec("CREATE TRIGGER gone AFTER DELETE ON Main BEGIN DELETE FROM Actors; END"));
            QVERIFY(f.exec("CREATE VIEW Films AS SELECT Title FROM Main"));
        }
        const QByteArray before = bytes(fx.catalogue());
        fbt::answerNext(Answer(answer));
        FrmMain *w = fx.openMain();
        const QList<feedback::Shown> boxes = fbt::boxes();
        QVERIFY(!boxes.isEmpty());
        QCOMPARE(boxes[0].buttons, feedback::Buttons::YesNoCancel);
        QVERIFY(boxes[0].text.contains("trigger \"gone\" on table Main\r\n    view \"Films\""));
        const QString kept = fx.dir() + "/Cinefile (before cleaning).mdb";
        const int left = fx.scalar("SELECT count(*) FROM sqlite_master WHERE type IN ('trigger', 'view')").toInt();
        if (Answer(answer) == Answer::Yes) {
            QCOMPARE(left, 0);
            Foreign copy(kept); // the file as it was
            QCOMPARE(copy.text("SELECT name FROM sqlite_master WHERE type IN ('trigger', 'view') ORDER BY name"),
                     QString("Films|gone"));
            QCOMPARE(copy.text("SELECT Title FROM Main ORDER BY MediaNo"), QString("Alien|Brazil|Casablanca"));
            QVERIFY(boxes.last().text.contains(QDir::toNativeSeparators(kept)));
            QCOMPARE(w->lblMsgBar1->text(), QString("Ready"));
        } else {
            QCOMPARE(left, 2);
            QVERIFY(!QFileInfo::exists(kept));
            QCOMPARE(bytes(fx.catalogue()), before);
        }
        // Ending the program ends the process at once; here the window's load goes on and ends it again.
        QCOMPARE(fx.endProgramCalls() > 0, Answer(answer) == Answer::Cancel);
        if (Answer(answer) != Answer::No)
            return;
        // Asked once: Repair/Compact opens the file again without asking again.
        fbt::reset();
        fbt::answerNext(Answer::Yes);
        fx.session().commands().RepairDatabase(true);
        QCOMPARE(w->lblMsgBar1->text(), QString("Repair/Compact Successful"));
        QCOMPARE(fbt::boxes().size(), 2);
    }

    void mainAsAViewIsRefusedAndTheFileLeftAsItIs()
    {
        Fixture fx;
        db::createCatalogue(fx.catalogue(), films());
        {
            Foreign f(fx.catalogue());
            QVERIFY(f.exec("ALTER TABLE Main RENAME TO Films"));
            QVERIFY(f.exec("CREATE VIEW Main AS SELECT * FROM Films"));
        }
        const QByteArray before = bytes(fx.catalogue());
        FrmMain *w = fx.openMain();
        QVERIFY(!fbt::boxes().isEmpty());
        QVERIFY2(fbt::boxes()[0].text.contains("its Main is a view"), qPrintable(fbt::boxes()[0].text));
        QVERIFY(fbt::boxes()[0].text.contains("in procedure InitializeDatabase of Form 'FrmMain'"));
        QVERIFY(w->lblMsgBar3->text() != QString("3 Movies "));
        QCOMPARE(bytes(fx.catalogue()), before);
    }

    void aCatalogueOnANetworkFileSystemIsToldOnce()
    {
        db::check::fileSystemTypeHook = [](const QString &) { return 0x65735546ul; }; // FUSE, as sshfs
        const auto back = qScopeGuard([] { db::check::fileSystemTypeHook = nullptr; });
        Fixture fx;
        fx.lay(films());
        FrmMain *w = fx.openMain();
        QCOMPARE(fbt::boxes().size(), 1);
        QVERIFY(fbt::boxes()[0].text.contains("network or shared file system (FUSE)"));
        QCOMPARE(w->lblMsgBar1->text(), QString("Ready"));
        fbt::reset();
        fbt::answerNext(Answer::Yes);
        fx.session().commands().RepairDatabase(true);
        QVERIFY(!anyBoxSays("network"));
    }

    // A file that arrives in WAL mode, with committed entries still in its
    // log: the program returns it to its own journal, so Repair/Compact and
    // its backup see every entry.
    void aFileArrivingInWalModeIsRepairedWhole()
    {
        Fixture fx;
        fx.lay(films());
        {
            Foreign f(fx.catalogue());
            QVERIFY(f.exec("PRAGMA journal_mode = WAL"));
            QVERIFY(f.exec("UPDATE Main SET Title = 'Brazil 2' WHERE MediaNo = '000002'"));
            sqlite3_db_config(f.handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        }
        QVERIFY(QFile(fx.catalogue() + "-wal").size() > 0);
        FrmMain *w = fx.openMain();
        fbt::answerNext(Answer::Yes);
        fx.session().commands().RepairDatabase(true);
        QCOMPARE(w->lblMsgBar1->text(), QString("Repair/Compact Successful"));
        for (const QString &file : {fx.catalogue(), fx.dir() + "/Cinefile.BAK"}) {
            Foreign f(file);
            QCOMPARE(f.text("PRAGMA integrity_check"), QString("ok"));
            QCOMPARE(f.text("SELECT Title FROM Main ORDER BY MediaNo"), QString("Alien|Brazil 2|Casablanca"));
        }
        QCOMPARE(Foreign(fx.catalogue()).text("PRAGMA journal_mode"), QString("delete"));
    }

    // Another program keeps the file open in WAL mode and saves meanwhile:
    // Repair/Compact cannot work safely then, says so and changes nothing;
    // Delete All Records deletes and leaves the compaction for later.
    void whileAnotherProgramHoldsItInWalModeNothingIsLost()
    {
        Fixture fx;
        fx.lay(films());
        Foreign other(fx.catalogue());
        QVERIFY(other.exec("PRAGMA journal_mode = WAL"));
        QCOMPARE(other.text("SELECT count(*) FROM Main"), QString("3")); // it works on the file in WAL mode
        FrmMain *w = fx.openMain();
        QVERIFY(fx.session().connection().inWalMode());
        QVERIFY(other.exec("UPDATE Main SET Title = 'Brazil 2' WHERE MediaNo = '000002'"));
        fbt::reset();
        fbt::answerNext(Answer::Yes);
        fx.session().commands().RepairDatabase(true);
        QVERIFY2(anyBoxSays("open in WAL mode"), qPrintable(fbt::lastBox().text));
        QVERIFY(w->lblMsgBar1->text() != QString("Repair/Compact Successful"));
        QCOMPARE(other.text("PRAGMA integrity_check"), QString("ok"));
        QCOMPARE(other.text("SELECT Title FROM Main ORDER BY MediaNo"), QString("Alien|Brazil 2|Casablanca"));
        QVERIFY(!QFileInfo::exists(fx.dir() + "/CinefileREBUILT.mdb"));
        QCOMPARE(fx.session().entries().RecordCount(), 3);

        fbt::reset();
        fbt::answerNext(Answer::Yes);
        fbt::answerNext(Answer::Yes);
        w->DeleteAllRecords();
        QVERIFY(anyBoxSays("could not be compacted afterwards"));
        QCOMPARE(other.text("PRAGMA integrity_check"), QString("ok"));
        QCOMPARE(other.text("SELECT count(*) FROM Main"), QString("0"));
        QCOMPARE(fx.endProgramCalls(), 0);
    }

    // Entries another tool wrote without the catalogue's collation lie out of
    // order in the indexes; Repair/Compact builds them anew.
    void indexesLeftOutOfOrderAreMendedByRepair()
    {
        Fixture fx;
        fx.lay(films());
        {
            Foreign f(fx.catalogue());
            sqlite3_create_collation(f.handle(), "UNOCASE", SQLITE_UTF8, nullptr, binaryCompare);
            QVERIFY(f.exec("INSERT INTO Main (MediaNo, Title) VALUES ('000004', 'bambi'), ('000005', 'Dune'),"
                           " ('000006', 'amadeus'), ('000007', 'Zulu'), ('000008', 'casino')"));
        }
        QVERIFY(fx.scalar("PRAGMA integrity_check").toString() != "ok");
        FrmMain *w = fx.openMain();
        // SQLite finds such an entry's index entry missing: the user is told, and pointed to the mend.
        fx.session().finding().GoToEntry("MediaNo", "000004");
        QCOMPARE(w->txtTitle->text(), QString("bambi"));
        fbt::answerNext(Answer::Yes);
        w->CmdDelete->click();
        QVERIFY2(anyBoxSays("damaged") && anyBoxSays("choose Repair/Compact Database in the File menu"),
                 qPrintable(fbt::lastBox().text));
        QCOMPARE(fx.scalar("SELECT count(*) FROM Main NOT INDEXED").toInt(), 8);
        fbt::reset();
        fbt::answerNext(Answer::Yes);
        fx.session().commands().RepairDatabase(true);
        QCOMPARE(w->lblMsgBar1->text(), QString("Repair/Compact Successful"));
        QCOMPARE(fx.scalar("PRAGMA integrity_check").toString(), QString("ok"));
        QStringList titles;
        db::Recordset &rs = fx.session().entries().mainRecordset();
        for (rs.moveFirst(); !rs.eof(); rs.moveNext())
            titles << rs.value("Title").toString();
        QCOMPARE(titles, QStringList({"Alien", "amadeus", "bambi", "Brazil", "Casablanca", "casino", "Dune", "Zulu"}));
    }

    // The catalogue's folder renamed while the program runs: every command
    // says what happened, and nothing is lost or claimed.
    void aCatalogueMovedAwayWhileRunningIsSaidPlainly()
    {
        Fixture fx;
        fx.lay(films());
        FrmMain *w = fx.openMain();
        const QString moved = fx.dir() + "-moved";
        QVERIFY(QDir().rename(fx.dir(), moved));
        const auto back = qScopeGuard([&] { QDir().rename(moved, fx.dir()); });
        w->txtTitle->setText("Alien 2");
        w->MarkChanged();
        w->CmdUpdate->click();
        QVERIFY2(anyBoxSays("moved or renamed"), qPrintable(fbt::lastBox().text));
        QVERIFY(!anyBoxSays("read-only"));
        QVERIFY(w->lblMsgBar1->text() != QString("Record Updated"));
        fbt::reset();
        fbt::answerNext(Answer::Yes);
        fx.session().commands().RepairDatabase(true);
        QVERIFY(anyBoxSays("no longer at"));
        QVERIFY(!anyBoxSays("3704"));
        QCOMPARE(w->lblMsgBar3->text(), QString("3 Movies "));
        QDir().rename(moved, fx.dir());
        QCOMPARE(Foreign(fx.catalogue()).text("SELECT Title FROM Main ORDER BY MediaNo"),
                 QString("Alien|Brazil|Casablanca"));
    }

    // Ten million characters are shown in part, without the window hanging
    // on them, and kept whole when the entry's other fields are saved.
    void aDescriptionOfMillionsOfCharactersIsShownInPartAndKeptWhole()
    {
        Fixture fx;
        QList<db::Film> f = films();
        f[0][db::Col::Description] = QString(10000000, 'x');
        fx.lay(f);
        FrmMain *w = fx.openMain();
        QCOMPARE(w->txtTitle->text(), QString("Alien"));
        QVERIFY(w->txtDescription->document()->characterCount() < 200000);
        QVERIFY(w->txtDescription->toPlainText().contains("10000000 characters"));
        QVERIFY(w->txtDescription->isReadOnly());
        w->txtTitle->setText("Alien 2");
        w->MarkChanged();
        w->CmdUpdate->click();
        QCOMPARE(w->lblMsgBar1->text(), QString("Record Updated"));
        QCOMPARE(fx.scalar("SELECT length(Description) FROM Main WHERE MediaNo = '000001'").toInt(), 10000000);
        w->CmdNext->click();
        QVERIFY(!w->txtDescription->isReadOnly());
        QCOMPARE(w->txtDescription->toPlainText(), QString("About Brazil"));
    }
};

QTEST_MAIN(TstForeignCatalogues)
#include "tst_foreign_catalogues.moc"
