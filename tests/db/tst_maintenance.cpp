// Repair/Compact, Delete All Records, and opening an Access catalogue.
#include "support/TestSupport.h"

#include "session/CatalogueSession.h"

#include "app/ModMain.h"
#include "db/Connection.h"
#include "db/Maintenance.h"
#include "ui/main/FrmMain.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlQuery>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace testsupport;
using feedback::Answer;
namespace fbt = feedback::testing;

namespace {

QList<db::Film> films(int n)
{
    QList<db::Film> out;
    for (int i = 1; i <= n; ++i)
        out << film(QString::number(i).rightJustified(6, '0'), QString("Film %1").arg(i, 4, 10, QChar('0')),
                    i % 2 ? "Drama" : "Comedy");
    return out;
}

QByteArray bytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}

// A catalogue that opens, passes its check, and holds this many entries.
int soundEntries(const QString &path)
{
    db::Connection c;
    c.open(path);
    QSqlQuery q = c.prepare("PRAGMA integrity_check");
    if (!q.exec() || !q.next() || q.value(0).toString() != "ok")
        return -1;
    QSqlQuery n = c.prepare("SELECT count(*) FROM Main");
    return n.exec() && n.next() ? n.value(0).toInt() : -1;
}

} // namespace

class TstMaintenance : public QObject {
    Q_OBJECT

    std::unique_ptr<Fixture> fx;
    FrmMain *w = nullptr;

    void open(int n)
    {
        fx = std::make_unique<Fixture>();
        fx->lay(films(n));
        w = fx->openMain();
        fbt::reset();
    }
    QString path(const char *name) const { return fx->dir() + "/" + name; }

private slots:
    void cleanup()
    {
        fx.reset();
        w = nullptr;
    }

    // ---- Repair/Compact ------------------------------------------------------

    void repairAnsweredNoChangesNothing()
    {
        open(3);
        const QByteArray before = bytes(fx->catalogue());
        fbt::answerNext(Answer::No);
        w->mnuRepairDatabase->trigger();
        QCOMPARE(fbt::boxes().size(), 1);
        QCOMPARE(fbt::lastBox().title, QString("Repair Database?"));
        QCOMPARE(fbt::lastBox().icon, feedback::Icon::None);
        QCOMPARE(fbt::beeps(), 1);
        QVERIFY(!QFile::exists(path("Cinefile.BAK")));
        QCOMPARE(bytes(fx->catalogue()), before);
        QCOMPARE(w->lblMsgBar1->text(), QString("Ready"));
    }

    void repairCompactsKeepsTheOldFileAndTheView()
    {
        open(0);
        session().connection().close();
        fx->sql("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                "INSERT INTO Main (MediaNo, Title, Category, Description) "
                "SELECT printf('%06d', i), 'Film ' || i, 'Drama', printf('%.200c', 'x') FROM n");
        fx->sql("DELETE FROM Main WHERE MediaNo > '000010'"); // leaves free pages to compact away
        w->session().InitializeDatabase();
        w->mnuViewCategory->trigger();
        const QByteArray before = bytes(fx->catalogue());
        QFile leftover(path("CinefileREBUILT.mdb")); // from an earlier failed run
        QVERIFY(leftover.open(QIODevice::WriteOnly));
        leftover.write("junk");
        leftover.close();
        fbt::answerNext(Answer::Yes);
        w->mnuRepairDatabase->trigger();
        QCOMPARE(fbt::lastBox().text, QString("Repaired and Compacted The Reelquist Successfully."));
        QCOMPARE(fbt::lastBox().icon, feedback::Icon::Information);
        QCOMPARE(w->lblMsgBar1->text(), QString("Repair/Compact Successful"));
        QCOMPARE(w->lblMsgBar3->text(), QString("10 Movies "));
        QCOMPARE(w->lblMsgBar2->text(), QString("View by Category"));
        QVERIFY(w->mnuViewCategory->isChecked());
        QCOMPARE(bytes(path("Cinefile.BAK")), before);
        QVERIFY(!QFile::exists(path("CinefileREBUILT.mdb")));
        QVERIFY(QFileInfo(fx->catalogue()).size() < before.size());
        QCOMPARE(soundEntries(fx->catalogue()), 10);
        QVERIFY(w->ProgressBar1->isHidden());
        QCOMPARE(fx->endProgramCalls(), 0);
        // The catalogue works on.
        w->CmdNext->click();
        QVERIFY(!w->txtTitle->text().isEmpty());
    }

    void repairAndDeleteAllKeepTheCatalogueMode_data()
    {
        QTest::addColumn<bool>("deleteAll");
        QTest::addColumn<int>("mode");
        QTest::newRow("repair, private") << false << 0600;
        QTest::newRow("repair, group") << false << 0640;
        QTest::newRow("delete all, private") << true << 0600;
    }
    void repairAndDeleteAllKeepTheCatalogueMode()
    {
        QFETCH(bool, deleteAll);
        QFETCH(int, mode);
        fx = std::make_unique<Fixture>();
        fx->lay(films(5));
        QVERIFY(QFile::setPermissions(fx->catalogue(), QFileDevice::Permissions(mode == 0600 ? 0x6000 : 0x6040)));
        QCOMPARE(int(QFileInfo(fx->catalogue()).permissions() & 0x0fff), mode == 0600 ? 0x0600 : 0x0640);
        w = fx->openMain();
        fbt::reset();
        fbt::answerNext(Answer::Yes);
        fbt::answerNext(Answer::Yes);
        if (deleteAll)
            w->DeleteAllRecords();
        else
            w->mnuRepairDatabase->trigger();
        QVERIFY(QFile::exists(path("Cinefile.BAK")));
        for (const char *name : {"Cinefile.mdb", "Cinefile.BAK"}) {
            struct stat info {};
            QCOMPARE(::stat(QFile::encodeName(path(name)).constData(), &info), 0);
            QCOMPARE(int(info.st_mode & 07777), mode);
            QCOMPARE(info.st_uid, ::getuid());
        }
    }

    void leftoverWorkFilesGoAtStartAndNothingElse()
    {
        fx = std::make_unique<Fixture>();
        fx->lay(films(3));
        // Left by a Repair/Compact or Delete All Records that was killed, and files of the user's own.
        const QStringList leftovers{"Cinefile.BAK.new", "CinefileREBUILT.mdb", "CinefileREBUILT.mdb-journal"};
        const QStringList others{"Cinefile.BAK", "Cinefile.BAK.new.txt", "CinefileREBUILT.mdb-journal.old",
                                 "Notes.mdb-journal", "cinefile.bak.new"};
        for (const QString &name : leftovers + others) {
            QFile f(fx->dir() + "/" + name);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("work");
        }
        w = fx->openMain();
        for (const QString &name : leftovers)
            QVERIFY2(!QFile::exists(fx->dir() + "/" + name), qPrintable(name));
        for (const QString &name : others)
            QCOMPARE(bytes(fx->dir() + "/" + name), QByteArray("work"));
        QCOMPARE(fx->endProgramCalls(), 0);
        QCOMPARE(w->lblMsgBar3->text(), QString("3 Movies "));
    }

    void leftoversOfARepairRunningElsewhereStay()
    {
        fx = std::make_unique<Fixture>();
        fx->lay(films(3));
        QFile work(path("CinefileREBUILT.mdb"));
        QVERIFY(work.open(QIODevice::WriteOnly));
        work.write("work");
        work.close();
        // Another copy of the program is compacting: it holds the catalogue's write lock.
        db::Connection other;
        other.open(fx->catalogue());
        auto holding = std::make_unique<db::Transaction>(other);
        w = fx->openMain();
        holding.reset();
        QCOMPARE(bytes(path("CinefileREBUILT.mdb")), QByteArray("work"));
        QCOMPARE(fx->endProgramCalls(), 0);
    }

    void aFailedCompactionEndsAndLeavesTheCatalogue()
    {
        open(5);
        const QByteArray before = bytes(fx->catalogue());
        QVERIFY(QDir(fx->dir()).mkdir("CinefileREBUILT.mdb")); // a work file that cannot be removed or written
        fbt::answerNext(Answer::Yes);
        w->mnuRepairDatabase->trigger();
        QVERIFY(fbt::lastBox().text.contains("could not be repaired; it is unchanged"));
        QCOMPARE(bytes(fx->catalogue()), before);
        QCOMPARE(bytes(path("Cinefile.BAK")), before);
        QCOMPARE(fx->endProgramCalls(), 0); // nothing was touched: the program goes on
        QCOMPARE(w->lblMsgBar3->text(), QString("5 Movies "));

        // A compaction that fails on its own gives the long message and ends.
        QDir(fx->dir()).rmdir("CinefileREBUILT.mdb");
        fbt::reset();
        db::maintenance::stepHook = [this](db::maintenance::Step s) {
            if (s == db::maintenance::Step::OldWorkFileRemoved) // something takes the work file's name
                QDir(fx->dir()).mkdir("CinefileREBUILT.mdb");
        };
        fbt::answerNext(Answer::Yes);
        w->mnuRepairDatabase->trigger();
        db::maintenance::stepHook = nullptr;
        QVERIFY(fbt::lastBox().text.startsWith("An error occured during the Repair/Compact Database process!"));
        QVERIFY(fbt::lastBox().text.endsWith("try running The Reelquist application again."));
        QCOMPARE(fbt::lastBox().icon, feedback::Icon::Critical);
        QCOMPARE(fx->endProgramCalls(), 1);
        QCOMPARE(bytes(fx->catalogue()), before);
        QCOMPARE(bytes(path("Cinefile.BAK")), before);
    }

    void aKillAtAnyStepLeavesACompleteCatalogue()
    {
        for (int step = 0; step <= 3; ++step) {
            Fixture f;
            f.lay(films(200));
            QProcess p;
            p.start(QCoreApplication::applicationDirPath() + "/crashcompact", {f.dir(), QString::number(step)});
            QVERIFY(p.waitForFinished(30000));
            QCOMPARE(p.exitStatus(), step <= 3 ? QProcess::CrashExit : QProcess::NormalExit);
            QCOMPARE(soundEntries(f.catalogue()), 200);
            if (QFile::exists(f.dir() + "/Cinefile.BAK"))
                QCOMPARE(soundEntries(f.dir() + "/Cinefile.BAK"), 200);
        }
    }

    // ---- Delete All Records -----------------------------------------------------

    void deleteAllAnsweredNo_data()
    {
        QTest::addColumn<int>("noAt");
        QTest::newRow("first question") << 0;
        QTest::newRow("second question") << 1;
    }
    void deleteAllAnsweredNo()
    {
        QFETCH(int, noAt);
        open(4);
        if (noAt == 1)
            fbt::answerNext(Answer::Yes);
        fbt::answerNext(Answer::No);
        w->mnuFileDeleteAll->trigger();
        QCOMPARE(fbt::boxes().size(), noAt + 1);
        QCOMPARE(fbt::boxes().first().title, QString("Delete all Records"));
        QCOMPARE(fbt::boxes().first().icon, feedback::Icon::Question);
        QCOMPARE(fx->scalar("SELECT count(*) FROM Main").toInt(), 4);
        QCOMPARE(fbt::beeps(), noAt + 1);
    }

    void deleteAllOnAnEmptyCatalogue()
    {
        open(0);
        fbt::answerNext(Answer::Yes);
        fbt::answerNext(Answer::Yes);
        w->mnuFileDeleteAll->trigger();
        QCOMPARE(w->lblMsgBar1->text(), QString("Database empty"));
        QCOMPARE(fbt::boxes().size(), 2);
    }

    void deleteAllEmptiesAndCompacts()
    {
        open(300);
        w->mnuViewTitle->trigger();
        fbt::answerNext(Answer::Yes);
        fbt::answerNext(Answer::Yes);
        w->mnuFileDeleteAll->trigger();
        QCOMPARE(fx->scalar("SELECT count(*) FROM Main").toInt(), 0);
        QCOMPARE(w->lblMsgBar1->text(), QString("Database empty"));
        QCOMPARE(w->lblMsgBar3->text(), QString("0 Movies "));
        QCOMPARE(w->txtTitle->text(), QString());
        QVERIFY(QFile::exists(path("Cinefile.BAK"))); // compacted afterwards
        QCOMPARE(QApplication::focusWidget(), w->CmdAdd);
        QVERIFY(!feedback::busyPointer());
        QCOMPARE(fx->endProgramCalls(), 0);
        // The lists are filled again, each value once.
        QCOMPARE(w->CmbCategory->count(), fx->scalar("SELECT count(*) FROM Category").toInt());
    }

    void escStopsDeleteAll_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("Yes, stop") << int(Answer::Yes);
        QTest::newRow("No, go on") << int(Answer::No);
    }
    void escStopsDeleteAll()
    {
        QFETCH(int, answer);
        open(600);
        fbt::answerNext(Answer::Yes);
        fbt::answerNext(Answer::Yes);
        fbt::answerNext(Answer(answer));
        w->txtTitle->setFocus();
        // Pressed while the deletion runs: the loop lets events through.
        QCoreApplication::postEvent(w->txtTitle, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
        w->mnuFileDeleteAll->trigger();
        QCOMPARE(fbt::boxes().value(2).text, QString("Really Cancel Delete Process?"));
        if (answer == int(Answer::Yes)) {
            QCOMPARE(fx->scalar("SELECT count(*) FROM Main").toInt(), 600);
            QCOMPARE(w->lblMsgBar1->text(), QString("Delete Interupted"));
            QCOMPARE(w->lblMsgBar3->text(), QString("600 Movies "));
            QCOMPARE(w->txtTitle->text(), QString("Film 0001"));
        } else {
            QCOMPARE(fx->scalar("SELECT count(*) FROM Main").toInt(), 0);
            QCOMPARE(w->lblMsgBar1->text(), QString("Database empty"));
        }
    }

    void aRefusedDeleteAllClaimsNothing()
    {
        open(20);
        // Another program reads the catalogue for longer than the wait: the deletion cannot be committed.
        db::Connection reader;
        reader.open(fx->catalogue());
        reader.execute("BEGIN");
        reader.execute("SELECT count(*) FROM Main");
        fbt::answerNext(Answer::Yes);
        fbt::answerNext(Answer::Yes);
        w->mnuFileDeleteAll->trigger();
        reader.execute("COMMIT");
        QVERIFY(fbt::lastBox().text.contains("could not be deleted"));
        QVERIFY(w->lblMsgBar1->text() != "Database empty");
        QCOMPARE(w->lblMsgBar3->text(), QString("20 Movies "));
        QCOMPARE(fx->scalar("SELECT count(*) FROM Main").toInt(), 20);
    }

    // ---- an Access file as the catalogue ------------------------------------------

    void anAccessFileThatCannotBeConvertedIsLeftAlone_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("says");
        QTest::newRow("no film catalogue in it") << "whole" << "not a film catalogue";
        QTest::newRow("cut short") << "truncate" << "Access";
        QTest::newRow("header only") << "header" << "Access";
        QTest::newRow("bits flipped") << "flip" << "Access";
    }
    void anAccessFileThatCannotBeConvertedIsLeftAlone()
    {
        QFETCH(QString, how);
        QFETCH(QString, says);
        if (!QFile::exists(REELQUIST_ACCESS_FIXTURES "/nwind.mdb"))
            QSKIP("The sample Access files are not available.");
        fx = std::make_unique<Fixture>();
        QByteArray before = bytes(REELQUIST_ACCESS_FIXTURES "/nwind.mdb");
        if (how == "truncate")
            before.truncate(64 * 1024 + 100);
        else if (how == "header")
            before.truncate(4096);
        else if (how == "flip")
            for (qsizetype i = 4096 + 3; i < before.size(); i += 1021)
                before[i] = char(before[i] ^ 0x5a);
        {
            QFile f(fx->catalogue());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(before);
        }
        FrmMain main(session());
        main.Form_Load();
        QVERIFY(!fbt::boxes().isEmpty());
        const QString text = fbt::boxes().first().text;
        QVERIFY2(text.contains(says), qPrintable(text));
        QVERIFY2(text.contains(fx->catalogue()), qPrintable(text));
        QCOMPARE(fx->endProgramCalls(), 1);
        QCOMPARE(bytes(fx->catalogue()), before);
        QCOMPARE(QDir(fx->dir()).entryList(QDir::Files), QStringList({"Cinefile.mdb"}));
    }
};

QTEST_MAIN(TstMaintenance)
#include "tst_maintenance.moc"
