// Catalogue files from elsewhere, other programs holding them, and the
// program's own functions: whatever a file holds and whoever else has it open,
// no entry is lost and no write is reported that did not happen.
#include "support/Foreign.h"
#include "support/TestSupport.h"

#include "db/CatalogueCheck.h"
#include "db/Collation.h"
#include "db/Connection.h"
#include "db/CsvTransfer.h"
#include "db/DbError.h"

#include <sqlite3.h>

#include <QSqlQuery>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace testsupport;

namespace {

// Runs fn in a child process and returns how it ended: its exit status, or
// 128 + the signal that ended it.
int inChild(const std::function<int()> &fn)
{
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(fn());
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

QList<db::Film> threeFilms()
{
    return {film("000001", "Alien"), film("000002", "Brazil"), film("000003", "Casablanca")};
}

} // namespace

class TstUntrustedFiles : public QObject {
    Q_OBJECT

private slots:
    // Another program reading the file when an import commits: the COMMIT is
    // refused after the busy wait. The import's transaction must end there,
    // or the program's later saves would only seem to be stored.
    void aCommitRefusedByAReaderEndsTheImportsTransaction()
    {
        Fixture fx;
        fx.lay(threeFilms());
        const QString csv = fx.dir() + "/in.csv";
        QFile f(csv);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("Title\r\nDune\r\nEraserhead\r\n");
        f.close();

        Foreign reader(fx.catalogue());
        QVERIFY(reader.exec("BEGIN"));
        QCOMPARE(reader.text("SELECT count(*) FROM Main"), QString("3")); // holds its read
        db::Connection c;
        c.open(fx.catalogue());
        const db::csv::ImportPlan plan = db::csv::planImport(csv);
        QVERIFY(errorOf([&] { db::csv::importFile(c, plan, {}, false); }).contains("in use by another program"));
        QCOMPARE(sqlite3_get_autocommit(c.handle()), 1); // no transaction left open
        QSqlQuery n = c.prepare("SELECT count(*) FROM Main");
        QVERIFY(n.exec() && n.next());
        QCOMPARE(n.value(0).toInt(), 3); // the program's own count too
        n = QSqlQuery();
        QVERIFY(reader.exec("COMMIT"));
        // The other program can write, and a later save of ours is stored for good.
        QVERIFY(reader.exec("UPDATE Main SET Title = 'Alien 2' WHERE MediaNo = '000001'"));
        c.execute("UPDATE Main SET Title = 'Brazil 2' WHERE MediaNo = '000002'");
        c.close();
        QCOMPARE(reader.text("SELECT group_concat(Title, '|') FROM (SELECT Title FROM Main ORDER BY MediaNo)"),
                 QString("Alien 2|Brazil 2|Casablanca"));
    }

    // What a file stores besides its tables never runs on the program's
    // connections: an update meets no trigger, a view is not read.
    void storedTriggersAndViewsNeverRun()
    {
        Fixture fx;
        fx.lay(threeFilms(), {"Actor One", "Actor Two"});
        {
            Foreign f(fx.catalogue());
            QVERIFY(f.exec("CREATE TRIGGER wipe AFTER UPDATE ON Main BEGIN DELETE FROM Main "
                           "WHERE rowid <> new.rowid; END"));
            QVERIFY(f.exec("CREATE TRIGGER cast AFTER DELETE ON Main BEGIN DELETE FROM Actors; END"));
            QVERIFY(f.exec("CREATE VIEW Everything AS SELECT * FROM Main"));
        }
        db::Connection c;
        c.open(fx.catalogue());
        c.execute("UPDATE Main SET Title = 'Alien 2' WHERE MediaNo = '000001'");
        c.execute("DELETE FROM Main WHERE MediaNo = '000003'");
        QCOMPARE(rowsOf(c, "SELECT MediaNo FROM Main ORDER BY MediaNo").size(), 2);
        QCOMPARE(rowsOf(c, "SELECT Actors FROM Actors").size(), 2);
        QVERIFY(errorOf([&] { c.execute("SELECT * FROM Everything"); }).contains("view"));
    }

    // The program's functions cannot be reached from the schema, and keep
    // to the bounds SQLite sets for values and LIKE patterns.
    void theProgramsFunctionsAreDirectOnlyAndBounded()
    {
        Fixture fx;
        fx.lay(threeFilms());
        {
            Foreign f(fx.catalogue());
            QVERIFY(f.exec("CREATE TABLE Checked (x TEXT CHECK (x LIKE 'a%'))"));
        }
        db::Connection c;
        // A definition that calls the program's LIKE: such a file is not opened, and is told plainly.
        const QString refused = errorOf([&] { c.open(fx.catalogue()); });
        QVERIFY2(refused.contains("a definition that another program added to it"), qPrintable(refused));
        QVERIFY(refused.contains("unsafe use of LIKE"));
        QVERIFY(Foreign(fx.catalogue()).exec("DROP TABLE Checked"));
        c.open(fx.catalogue());
        // SQLite's own bound on a LIKE pattern holds for the program's LIKE too.
        QVERIFY(errorOf([&] { c.execute("SELECT 'a' LIKE ?", {QString(60000, 'a')}); }).contains("too complex"));
        QCOMPARE(rowsOf(c, "SELECT 'Ünder' LIKE 'ü%'").value(0).value(0).toInt(), 1);
        c.close();

        // Nor one with a column computed by the program's own function.
        {
            Foreign f(fx.catalogue());
            // The planting tool knows a function of that name.
            sqlite3_create_function(f.handle(), "entry_signature", -1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                    [](sqlite3_context *c, int, sqlite3_value **) { sqlite3_result_null(c); },
                                    nullptr, nullptr);
            QVERIFY(f.exec("CREATE TABLE Planted (x TEXT, g BLOB AS (entry_signature(x)))"));
        }
        QVERIFY(errorOf([&] { c.open(fx.catalogue()); }).contains("unsafe use of entry_signature"));
    }

    // Values as long as SQLite takes them: the signature asks for no memory
    // past the connection's limit on a value, so it fails plainly instead of
    // ending the program.
    void aSignatureOfHugeValuesFailsPlainly()
    {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("an address space limit and the address sanitizer's own reservations do not go together");
#endif
        Fixture fx;
        fx.lay(threeFilms());
        const QString path = fx.catalogue();
        const int ended = inChild([&] {
            std::signal(SIGABRT, SIG_DFL);
            ::alarm(60); // a child that hangs ends too
            db::Connection c;
            c.open(path);
            sqlite3_limit(c.handle(), SQLITE_LIMIT_LENGTH, 150000000);
            // Room for the two values, not for a copy of both at once.
            struct rlimit room {};
            ::getrlimit(RLIMIT_AS, &room);
            QFile status("/proc/self/statm");
            status.open(QIODevice::ReadOnly);
            const rlim_t used = rlim_t(status.readAll().split(' ').value(0).toULongLong()) * ::getpagesize();
            room.rlim_cur = used + 330ull * 1024 * 1024;
            ::setrlimit(RLIMIT_AS, &room);
            const QString error = errorOf([&] {
                c.execute("SELECT length(entry_signature(randomblob(100000000), randomblob(100000000)))");
            });
            return error.contains("too big") ? 0 : 1;
        });
        QCOMPARE(ended, 0);
    }

    // No step of a statement runs without bound: it is stopped, with words a user understands.
    void aStepThatRunsTooLongIsStoppedPlainly()
    {
        Fixture fx;
        fx.lay(threeFilms());
        db::Connection c;
        c.open(fx.catalogue());
        QCOMPARE(c.statementTimeLimit(), db::kStatementTimeLimitMs);
        c.setStatementTimeLimit(300);
        const QString error = errorOf([&] {
            c.execute("WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) SELECT count(*) FROM r");
        });
        QVERIFY2(error.contains("took too long to answer"), qPrintable(error));
        QVERIFY(!error.contains("interrupted"));
        // Reading rows slowly is no long step: the time between steps is not counted.
        QSqlQuery slow = c.prepare("WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r LIMIT 5) "
                                   "SELECT n FROM r");
        QVERIFY(slow.exec());
        int rows = 0;
        while (slow.next()) {
            QTest::qWait(150);
            ++rows;
        }
        QCOMPARE(rows, 5);
    }

    void whatAFileHoldsBesidesTheCatalogueIsFound()
    {
        Fixture fx;
        fx.lay(threeFilms());
        {
            Foreign f(fx.catalogue());
            QVERIFY(f.exec("CREATE TRIGGER \"odd \"\"name\" AFTER UPDATE ON Main BEGIN SELECT 1; END"));
            QVERIFY(f.exec("CREATE VIEW Films AS SELECT Title FROM Main"));
            QVERIFY(f.exec("CREATE TABLE Notes (x)")); // a table of its own does nothing: not named
        }
        db::Connection c;
        c.open(fx.catalogue());
        db::check::Findings found = db::check::inspect(c);
        QVERIFY(found.isCatalogue());
        QCOMPARE(found.foreign.size(), 2);
        QCOMPARE(db::check::describe(found.foreign),
                 QString("    trigger \"odd \"name\" on table Main\r\n    view \"Films\""));

        const QByteArray before = [&] {
            QFile file(fx.catalogue());
            file.open(QIODevice::ReadOnly);
            return file.readAll();
        }();
        const QString kept = db::check::removeForeign(c, found.foreign);
        QCOMPARE(kept, fx.dir() + "/Cinefile (before cleaning).mdb");
        QVERIFY(db::check::inspect(c).foreign.isEmpty());
        QCOMPARE(rowsOf(kept, "SELECT count(*) FROM sqlite_master WHERE type IN ('trigger', 'view')")
                     .value(0).value(0).toInt(), 2);
        QCOMPARE(rowsOf(kept, "SELECT count(*) FROM Main").value(0).value(0).toInt(), 3);
        Q_UNUSED(before);
        // A second cleaning keeps its copy under a name of its own.
        {
            Foreign f(fx.catalogue());
            QVERIFY(f.exec("CREATE VIEW Again AS SELECT 1"));
        }
        found = db::check::inspect(c);
        QCOMPARE(db::check::removeForeign(c, found.foreign), fx.dir() + "/Cinefile (before cleaning 2).mdb");
        QVERIFY(QFileInfo::exists(kept));
    }

    void mainAsAViewIsNoCatalogue()
    {
        Fixture fx;
        db::createCatalogue(fx.catalogue(), threeFilms());
        {
            Foreign f(fx.catalogue());
            QVERIFY(f.exec("ALTER TABLE Main RENAME TO Films"));
            QVERIFY(f.exec("CREATE VIEW Main AS SELECT * FROM Films"));
        }
        db::Connection c;
        c.open(fx.catalogue());
        const db::check::Findings found = db::check::inspect(c);
        QVERIFY(!found.isCatalogue());
        QVERIFY(found.refusal("/x/Cinefile.mdb").contains("its Main is a view"));
    }

    void networkAndUserSpaceFileSystemsAreKnown_data()
    {
        QTest::addColumn<qulonglong>("magic");
        QTest::addColumn<QString>("name");
        QTest::newRow("NFS") << 0x6969ull << "NFS";
        QTest::newRow("CIFS") << 0xFF534D42ull << "CIFS";
        QTest::newRow("SMB2") << 0xFE534D42ull << "SMB2";
        QTest::newRow("FUSE (sshfs and others)") << 0x65735546ull << "FUSE";
        QTest::newRow("9P") << 0x01021997ull << "9P";
        QTest::newRow("ext4") << 0xEF53ull << "";
        QTest::newRow("tmpfs") << 0x01021994ull << "";
        QTest::newRow("btrfs") << 0x9123683Eull << "";
    }
    void networkAndUserSpaceFileSystemsAreKnown()
    {
        QFETCH(qulonglong, magic);
        QFETCH(QString, name);
        QCOMPARE(db::check::sharedFileSystemNamed(static_cast<unsigned long>(magic)), name);
    }
};

QTEST_GUILESS_MAIN(TstUntrustedFiles)
#include "tst_untrusted_files.moc"
