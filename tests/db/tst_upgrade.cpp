// The catalogue's layout versions: every step from every earlier version with
// every value kept, the copy kept first, a kill at each point of the work, a
// file of a newer version left as it is, the films' identities through the
// program's commands, and an upgraded file under the program as it was
// before files had versions.
#include "app/Feedback.h"
#include "db/CatalogueSchema.h"
#include "db/Connection.h"
#include "db/CsvTransfer.h"
#include "db/DbError.h"
#include "db/MainTable.h"
#include "db/Maintenance.h"
#include "db/Recordset.h"
#include "db/Statements.h"
#include "db/Upgrade.h"
#include "session/CatalogueSession.h"
#include "support/Films.h"
#include "support/TestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

using namespace testsupport;
namespace fbt = feedback::testing;
namespace up = db::upgrade;

namespace {

const QString kBackup = QStringLiteral("Cinefile (before upgrade to %1).mdb").arg(db::upgrade::kLatestVersion);

// Every value of Main exactly as stored (its type and its bytes), each row
// led by what identifies it (the row id before the upgrade, FilmId after).
QStringList mainDump(const QString &file, const QString &key)
{
    QStringList values;
    for (const QString &c : db::mainColumnNames())
        values << QStringLiteral("typeof(%1) || ':' || hex(%1)").arg(c);
    QStringList out;
    for (const QVariantList &r :
         rowsOf(file, QStringLiteral("SELECT %1, %2 FROM Main ORDER BY %1").arg(key, values.join(" || '|' || "))))
        out << r[0].toString() + QLatin1Char('=') + r[1].toString();
    return out;
}

// The other tables, row by row.
QStringList otherTables(const QString &file)
{
    QStringList out;
    for (const char *t : {"Actors", "Category", "Rated", "MediaType", "Options", "ReportTitle"})
        for (const QVariantList &r : rowsOf(file, QStringLiteral("SELECT rowid, * FROM %1 ORDER BY rowid").arg(t))) {
            QStringList cells{QLatin1String(t)};
            for (const QVariant &v : r)
                cells << (v.isNull() ? QStringLiteral("<null>") : v.toString());
            out << cells.join('|');
        }
    return out;
}

// Main's definition and its indexes as the file records them.
QStringList mainSchema(const QString &file)
{
    QStringList out;
    for (const QVariantList &r : rowsOf(file, "SELECT type, name, sql FROM sqlite_master WHERE tbl_name = 'Main' "
                                              "ORDER BY type, name"))
        out << r[0].toString() + ' ' + r[1].toString() + ": " + r[2].toString();
    return out;
}

// The lending tables and their indexes as the file records them, with their rows.
QStringList lending(const QString &file)
{
    QStringList out;
    for (const QVariantList &r : rowsOf(file, "SELECT type, name, sql FROM sqlite_master WHERE tbl_name IN "
                                              "('Borrowers', 'Loans') ORDER BY type, name"))
        out << r[0].toString() + ' ' + r[1].toString() + ": " + r[2].toString();
    for (const char *t : {"Borrowers", "Loans"})
        for (const QVariantList &r : rowsOf(file, QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(t))) {
            QStringList cells{QLatin1String(t)};
            for (const QVariant &v : r)
                cells << (v.isNull() ? QStringLiteral("<null>") : v.toString());
            out << cells.join('|');
        }
    return out;
}

int userVersion(const QString &file)
{
    return rowsOf(file, "PRAGMA user_version").value(0).value(0).toInt();
}

QByteArray hashOf(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Films with what other tools and years of use leave in a catalogue: Nulls,
// long text, letters beyond ASCII, bytes that are no text, a gap in the rows.
void layOddFilms(const QString &path, int version)
{
    db::Film nothing;
    nothing[db::Col::MediaNo] = QStringLiteral("000002");
    QList<db::Film> films{film("000001", "Amélie"), nothing,
                          film("000003", "Blob"),   film("000004", "Bad bytes"),
                          film("000005", "Gone"),   film("000006", "東京物語 🎬")};
    layFirstLayout(path, films, version);
    db::Connection c;
    c.open(path);
    c.execute("UPDATE Main SET Description = ? WHERE MediaNo = '000001'", {QString(100000, QLatin1Char('x'))});
    c.execute("UPDATE Main SET Title = X'00FF41C328', Rating = '' WHERE MediaNo = '000003'");
    c.execute("UPDATE Main SET Description = CAST(X'C328E282' AS TEXT) WHERE MediaNo = '000004'");
    c.execute("DELETE FROM Main WHERE MediaNo = '000005'");
}

} // namespace

class TstUpgrade : public QObject {
    Q_OBJECT

    QString m_fresh; // Main's schema in a catalogue the program lays now
    QStringList m_freshLending; // the lending tables of a catalogue the program lays now

private slots:
    void initTestCase()
    {
        fbt::enable();
        QTemporaryDir dir;
        db::createCatalogue(dir.filePath("Cinefile.mdb"));
        m_fresh = mainSchema(dir.filePath("Cinefile.mdb")).join('\n');
        m_freshLending = lending(dir.filePath("Cinefile.mdb"));
    }

    void aNewCatalogueHasTheLatestLayout()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("Cinefile.mdb");
        db::createCatalogue(file, films::threeClassics());
        QCOMPARE(userVersion(file), up::kLatestVersion);
        db::Connection c;
        c.open(file);
        QVERIFY(up::hasFilmId(c));
        QVERIFY(!up::plan(c).needed());
        QCOMPARE(rowsOf(c, "SELECT FilmId FROM Main ORDER BY FilmId"), (QList<QVariantList>{{1}, {2}, {3}}));
        QVERIFY(m_fresh.contains("FilmId INTEGER PRIMARY KEY AUTOINCREMENT"));
    }

    void eachStepRunsFromEveryEarlierVersionKeepingEveryValue_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<bool>("lostIdentity");
        QTest::newRow("unmarked") << 0 << false;
        QTest::newRow("version 1") << 1 << false;
        QTest::newRow("version 2 whose Main lost its identity") << 2 << true;
        QTest::newRow("version 2") << 2 << false;
    }
    void eachStepRunsFromEveryEarlierVersionKeepingEveryValue()
    {
        QFETCH(int, version);
        QFETCH(bool, lostIdentity);
        QTemporaryDir dir;
        const QString file = dir.filePath("Cinefile.mdb");
        layOddFilms(file, version);
        if (version == 2 && !lostIdentity) {
            // As the program laid version 2: with the identity, before lending.
            db::Connection c;
            c.open(file);
            db::Transaction t(c);
            up::steps().front().run(c, {});
            t.commit();
        }
        if (lostIdentity) {
            // Identities up to 50 were given before another program rebuilt Main without its identity.
            db::Connection c;
            c.open(file);
            c.execute("CREATE TABLE Counter (id INTEGER PRIMARY KEY AUTOINCREMENT)");
            c.execute("DROP TABLE Counter");
            c.execute("INSERT INTO sqlite_sequence VALUES ('Main', 50)");
        }
        const QStringList before = mainDump(file, "rowid"), others = otherTables(file);
        QCOMPARE(before.size(), 5);

        db::Connection c;
        c.open(file);
        const up::Plan plan = up::plan(c);
        QCOMPARE(plan.from, std::max(version, 1));
        QVERIFY(!plan.newer());
        QCOMPARE(plan.todo.size(), up::steps().size() - (version == 2 && !lostIdentity ? 1 : 0));
        QCOMPARE(plan.to(), up::kLatestVersion);
        QList<std::pair<qint64, qint64>> progress;
        const up::Result r = up::run(c, [&](qint64 done, qint64 total) { progress.append({done, total}); });
        QCOMPARE(r.from, std::max(version, 1));
        QCOMPARE(r.to, up::kLatestVersion);
        QCOMPARE(r.done.size(), qsizetype(plan.todo.size()));
        QCOMPARE(r.backup, QDir(dir.path()).filePath(kBackup));
        QVERIFY(progress.size() >= 2);
        QCOMPARE(progress.last().first, progress.last().second);
        QVERIFY(up::hasFilmId(c));
        QVERIFY(!up::plan(c).needed());
        c.close();

        // Every value byte for byte, each film's row id its identity; the rest as it was.
        QCOMPARE(mainDump(file, "FilmId"), before);
        QCOMPARE(otherTables(file), others);
        QCOMPARE(userVersion(file), up::kLatestVersion);
        // The lending tables, empty, as in a new catalogue.
        QCOMPARE(lending(file), m_freshLending);
        // Main's columns, their order, types and comparison, and its indexes, as in a new catalogue.
        QCOMPARE(mainSchema(file).join('\n'), m_fresh);
        QCOMPARE(rowsOf(file, "PRAGMA integrity_check").value(0).value(0).toString(), QString("ok"));
        // The copy kept is the file as it was.
        QCOMPARE(mainDump(r.backup, "rowid"), before);
        QCOMPARE(otherTables(r.backup), others);
        QCOMPARE(userVersion(r.backup), version);
        // A new film gets an identity never given before.
        {
            db::Connection w;
            w.open(file);
            w.execute(db::sql::insertEntry(), {"000007", {}, {}, "New", {}, {}, {}, {}, {}});
        }
        QCOMPARE(rowsOf(file, "SELECT FilmId FROM Main WHERE MediaNo = '000007'").value(0).value(0).toLongLong(),
                 lostIdentity ? 51 : 7);
        // And can be lent.
        {
            db::Connection w;
            w.open(file);
            w.execute(db::sql::kLend, {7, "Ann", "2026-12-03", QVariant()});
        }
    }

    void aNewerCatalogueIsRefusedAndLeftByteForByte()
    {
        Fixture fx;
        fx.lay(films::threeClassics());
        fx.sql(db::sql::setLayoutVersion(up::kLatestVersion + 1));
        const QByteArray hash = hashOf(fx.catalogue());
        const QStringList files = QDir(fx.dir()).entryList(QDir::Files);
        fbt::reset();
        fx.session().InitializeDatabase();
        QCOMPARE(fbt::boxes().size(), 1);
        const QString text = fbt::lastBox().text;
        QVERIFY2(text.contains("was made by a newer version of The Reelquist"), qPrintable(text));
        QVERIFY(text.contains("install the newer version of The Reelquist"));
        QVERIFY(text.contains("REELQUIST_HOME"));
        QCOMPARE(fx.endProgramCalls(), 1);
        QVERIFY(!fx.session().connection().isOpen());
        QCOMPARE(hashOf(fx.catalogue()), hash);
        QCOMPARE(QDir(fx.dir()).entryList(QDir::Files), files);
    }

    void theCatalogueToolRefusesANewerFileAndUpgradesAnOlderOne()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("Cinefile.mdb"), csv = dir.filePath("films.csv");
        db::createCatalogue(file, films::threeClassics());
        {
            db::Connection c;
            c.open(file);
            c.execute(db::sql::setLayoutVersion(up::kLatestVersion + 1));
        }
        const QByteArray hash = hashOf(file);
        QProcess p;
        p.start(REELQUIST_CATALOGUE_TOOL, {"--export-csv", file, csv});
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 1);
        QVERIFY(p.readAllStandardError().contains("was made by a newer version of The Reelquist"));
        QCOMPARE(hashOf(file), hash);
        QVERIFY(!QFile::exists(csv));

        QVERIFY(QFile::remove(file));
        layFirstLayout(file, films::threeClassics());
        p.start(REELQUIST_CATALOGUE_TOOL, {"--export-csv", file, csv});
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 0);
        QVERIFY(p.readAllStandardOutput().contains("Brought the catalogue up to date"));
        QCOMPARE(userVersion(file), up::kLatestVersion);
        QVERIFY(QFile::exists(dir.filePath(kBackup)));
    }

    void aFileReplacedByAnOlderCopyIsUpgradedWhenReopened()
    {
        Fixture fx;
        fx.lay(films::threeClassics());
        fx.session().InitializeDatabase();
        fbt::reset();
        // Another program puts back a copy of the first layout (a backup from before versions).
        const QString old = fx.dir() + "/old.mdb";
        layFirstLayout(old, films::threeClassics());
        QVERIFY(::rename(QFile::encodeName(old).constData(), QFile::encodeName(fx.catalogue()).constData()) == 0);
        fx.session().entries().CatchUp();
        QCOMPARE(fbt::boxes().size(), 2);
        QVERIFY2(fbt::boxes()[0].text.contains("has been brought up to date"), qPrintable(fbt::boxes()[0].text));
        QVERIFY(fbt::boxes()[1].text.contains("Another program replaced the catalogue file"));
        QCOMPARE(userVersion(fx.catalogue()), up::kLatestVersion);
        QCOMPARE(fx.session().entries().mainRecordset().recordCount(), 3);
    }

    void anOlderCatalogueIsUpgradedOnceWithProgressAndSaysSo()
    {
        Fixture fx;
        fx.layFirstLayout(films::threeClassics());
        const QStringList before = mainDump(fx.catalogue(), "rowid");
        QSignalSpy started(&fx.session().progress(), &Progress::started);
        QSignalSpy finished(&fx.session().progress(), &Progress::finished);
        fbt::reset();
        fx.session().InitializeDatabase();
        QCOMPARE(fbt::boxes().size(), 1);
        const QString text = fbt::lastBox().text;
        QVERIFY2(text.contains("has been brought up to date"), qPrintable(text));
        QVERIFY(text.contains(QDir::toNativeSeparators(QDir(fx.dir()).filePath(kBackup))));
        QCOMPARE(fbt::lastBox().icon, feedback::Icon::Information);
        QCOMPARE(started.size(), 1);
        QCOMPARE(finished.size(), 1);
        QCOMPARE(fx.endProgramCalls(), 0);
        QCOMPARE(fx.session().entries().mainRecordset().recordCount(), 3);
        QCOMPARE(fx.session().entries().mainRecordset().fieldNames(), db::mainColumnNames());
        QCOMPARE(mainDump(fx.catalogue(), "FilmId"), before);

        // Told once: the next start finds nothing to do.
        Fixture again(QString{});
        QVERIFY(QFile::copy(fx.catalogue(), again.catalogue()));
        fbt::reset();
        again.session().InitializeDatabase();
        QVERIFY(fbt::boxes().isEmpty());
    }

    void aKillAtAnyPointLeavesTheOldFileOrTheNew_data()
    {
        QTest::addColumn<QString>("point");
        QTest::addColumn<bool>("upgraded");
        QTest::newRow("after the copy is kept") << "backup" << false;
        QTest::newRow("while the films are copied") << "copying" << false;
        QTest::newRow("before the commit") << "steps" << false;
        QTest::newRow("after the commit") << "committed" << true;
    }
    void aKillAtAnyPointLeavesTheOldFileOrTheNew()
    {
        QFETCH(QString, point);
        QFETCH(bool, upgraded);
        QTemporaryDir dir;
        const QString file = dir.filePath("Cinefile.mdb");
        layOddFilms(file, 0);
        const QStringList before = mainDump(file, "rowid");
        const QString helper = QCoreApplication::applicationDirPath() + "/crashupgrade";
        QProcess p;
        p.start(helper, {file, point});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitStatus(), QProcess::CrashExit);

        // Opened again (a journal left behind is rolled back): one file or the other, whole.
        QCOMPARE(userVersion(file), upgraded ? up::kLatestVersion : 0);
        QCOMPARE(mainDump(file, upgraded ? "FilmId" : "rowid"), before);
        QCOMPARE(rowsOf(file, "PRAGMA integrity_check").value(0).value(0).toString(), QString("ok"));
        QCOMPARE(mainDump(QDir(dir.path()).filePath(kBackup), "rowid"), before);

        // The next start finishes the work; an earlier copy is never replaced.
        p.start(helper, {file, "none"});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        QCOMPARE(userVersion(file), up::kLatestVersion);
        QCOMPARE(mainDump(file, "FilmId"), before);
        QCOMPARE(QFile::exists(QDir(dir.path()).filePath(
                     QStringLiteral("Cinefile (before upgrade to %1 2).mdb").arg(up::kLatestVersion))),
                 !upgraded);
        QCOMPARE(lending(file), m_freshLending);
    }

    void identitiesSurviveRepairDeletesCsvAndReopening()
    {
        QTemporaryDir dir;
        const QString appPath = dir.path() + '/';
        const db::maintenance::Paths paths = db::maintenance::Paths::in(appPath);
        db::createCatalogue(paths.mdb, films::threeClassics());
        const auto ids = [&] { return rowsOf(paths.mdb, "SELECT FilmId, MediaNo FROM Main ORDER BY FilmId"); };
        const auto repair = [&] {
            db::maintenance::writeBackup(paths);
            db::maintenance::removeWorkFile(paths);
            db::maintenance::compactInto(paths);
            db::maintenance::swapIn(paths);
        };
        const QList<QVariantList> three = ids();
        QCOMPARE(three.size(), 3);

        // Repair/Compact.
        repair();
        QCOMPARE(ids(), three);
        QCOMPARE(userVersion(paths.mdb), up::kLatestVersion);

        // A bookmark (the saved position, the Bookmark button) finds its film after reopening.
        db::Bookmark mark;
        QVariant marked;
        {
            db::Connection c;
            c.open(paths.mdb);
            db::Recordset rs;
            rs.open(c, QLatin1String(db::viewForField("Title")->sql), db::CursorType::Keyset, db::LockType::Optimistic);
            rs.moveLast();
            mark = rs.bookmark();
            marked = rs.value("MediaNo");
            QCOMPARE(
                rowsOf(c, QStringLiteral("SELECT MediaNo FROM Main WHERE FilmId = %1").arg(mark.key)).value(0).value(0),
                marked);
        }
        {
            db::Connection c;
            c.open(paths.mdb);
            db::Recordset rs;
            rs.open(c, QLatin1String(db::viewForField("MediaNo")->sql), db::CursorType::Keyset,
                    db::LockType::Optimistic);
            rs.setBookmark(mark);
            QCOMPARE(rs.value("MediaNo"), marked);
        }

        // CSV out and back into the same catalogue: its films keep their identities, none is added twice.
        const QString csv = dir.filePath("films.csv");
        {
            db::Connection c;
            c.open(paths.mdb);
            db::csv::exportView(c, *db::viewForField("Title"), csv);
            const db::csv::ImportSummary s = db::csv::importFile(c, db::csv::planImport(csv));
            QCOMPARE(s.imported, 0);
        }
        QCOMPARE(ids(), three);

        // Other films deleted: the one left keeps its identity, also through the compaction after it.
        {
            db::Connection c;
            c.open(paths.mdb);
            c.execute("DELETE FROM Main WHERE FilmId <> ?", {three.last()[0]});
        }
        repair();
        QCOMPARE(ids(), QList<QVariantList>{three.last()});

        // Delete All, as the command deletes (every row in one statement), then the CSV back in:
        // the films come back with identities never given before.
        {
            db::Connection c;
            c.open(paths.mdb);
            db::Recordset all;
            all.open(c, db::sql::kAllEntries, db::CursorType::Keyset, db::LockType::BatchOptimistic);
            all.moveFirst();
            while (!all.eof()) {
                all.deleteCurrent();
                all.moveNext();
            }
            all.updateBatch();
        }
        repair();
        {
            db::Connection c;
            c.open(paths.mdb);
            const db::csv::ImportSummary s = db::csv::importFile(c, db::csv::planImport(csv));
            QCOMPARE(s.imported, 3);
            QCOMPARE(s.firstFilmId, 4);
        }
        QCOMPARE(rowsOf(paths.mdb, "SELECT min(FilmId), max(FilmId) FROM Main"), (QList<QVariantList>{{4, 6}}));
    }

    void aFileThatLostALendingTableGetsItBackKeepingTheOther()
    {
        // Another tool dropped Loans from a file of the latest layout; the borrowers stay.
        QTemporaryDir dir;
        const QString file = dir.filePath("Cinefile.mdb");
        db::createCatalogue(file, films::threeClassics());
        {
            db::Connection c;
            c.open(file);
            c.execute(db::sql::kAddBorrower, {"Ann Example", "0123 456789"});
            c.execute("DROP TABLE Loans");
            const up::Plan plan = up::plan(c);
            QCOMPARE(plan.todo.size(), size_t(1));
            QCOMPARE(plan.todo.front()->to, up::kLatestVersion);
            up::run(c);
            QVERIFY(!up::plan(c).needed());
        }
        QStringList expected = m_freshLending;
        expected << "Borrowers|Ann Example|0123 456789";
        QCOMPARE(lending(file), expected);
    }

    void theProgramAsItWasBeforeReadsAndWritesAnUpgradedFile()
    {
        // Its statements, as it ran them: it names its nine columns, reads
        // "Select * from Main" by column name and writes by row id with a
        // signature over the columns it read.
        QTemporaryDir dir;
        const QString appPath = dir.path() + '/';
        const QString file = appPath + "Cinefile.mdb";
        layOddFilms(file, 0);
        {
            db::Connection c;
            c.open(file);
            up::run(c);
        }
        const QStringList before = mainDump(file, "FilmId");
        db::Connection c;
        c.open(file);
        // Reading: every column by name, the identity among them (it asks for none of it).
        QSqlQuery all = c.prepare("Select * from Main order by Title, MediaNo");
        QVERIFY(all.exec());
        QVERIFY(all.next());
        QCOMPARE(all.record().count(), 10);
        QCOMPARE(all.record().fieldName(9), QString("FilmId"));
        all.finish();
        // Adding: the nine columns named; the file gives the identity.
        c.execute("INSERT INTO Main (MediaNo, MediaType, Rating, Title, Category, Rated, Actor1, Actor2, Description) "
                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                  {"000008", "DVD", "***", "Added by the old program", {}, {}, {}, {}, {}});
        QCOMPARE(rowsOf(c, "SELECT FilmId FROM Main WHERE MediaNo = '000008'").value(0).value(0).toLongLong(), 7);
        // Saving and deleting: by row id (the identity), checked against the values as read.
        const QString signature = "entry_signature(\"MediaNo\", \"MediaType\", \"Rating\", \"Title\", \"Category\", "
                                  "\"Rated\", \"Actor1\", \"Actor2\", \"Description\", \"FilmId\")";
        const QVariant read = rowsOf(c, "SELECT " + signature + " FROM Main WHERE rowid = 7").value(0).value(0);
        c.execute("UPDATE Main SET \"Title\" = ? WHERE rowid = ? AND " + signature + " = ?",
                  {"Saved by the old program", 7, read});
        QCOMPARE(rowsOf(c, "SELECT Title FROM Main WHERE FilmId = 7").value(0).value(0).toString(),
                 QString("Saved by the old program"));
        c.execute("DELETE FROM Main WHERE rowid = ?", {7});
        // Its Repair/Compact (VACUUM INTO a copy) keeps the identities, the version and the counter.
        c.close();
        const db::maintenance::Paths paths = db::maintenance::Paths::in(appPath);
        db::maintenance::writeBackup(paths);
        db::maintenance::removeWorkFile(paths);
        db::maintenance::compactInto(paths);
        db::maintenance::swapIn(paths);
        QCOMPARE(mainDump(file, "FilmId"), before);
        QCOMPARE(userVersion(file), up::kLatestVersion);
        c.open(file);
        QVERIFY(up::hasFilmId(c));
        QVERIFY(!up::plan(c).needed());
        // An identity its deleted entry had is never given again.
        c.execute("INSERT INTO Main (MediaNo, MediaType, Rating, Title, Category, Rated, Actor1, Actor2, Description) "
                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                  {"000009", {}, {}, "Next", {}, {}, {}, {}, {}});
        QCOMPARE(rowsOf(c, "SELECT FilmId FROM Main WHERE MediaNo = '000009'").value(0).value(0).toLongLong(), 8);
        QCOMPARE(rowsOf(c, "PRAGMA integrity_check").value(0).value(0).toString(), QString("ok"));
    }
};

QTEST_MAIN(TstUpgrade)
#include "tst_upgrade.moc"
