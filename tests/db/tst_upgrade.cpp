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

// The steps a file of this version runs (identityLost: its Main lost FilmId,
// so step 2 runs again; dropped: another program dropped what a step made).
int stepsFrom(int version, bool identityLost, bool dropped)
{
    int n = (identityLost ? 1 : 0) + (dropped ? 1 : 0);
    for (const db::upgrade::Step &s : db::upgrade::steps())
        n += s.to > std::max(version, 1) ? 1 : 0;
    return n;
}

// The table of covers as the file describes it: its columns, their types and keys.
QStringList coversColumns(const QString &file)
{
    QStringList out;
    for (const QVariantList &r : rowsOf(file, "PRAGMA table_info(Covers)"))
        out << r[1].toString() + ' ' + r[2].toString() + ' ' + r[3].toString() + ' ' + r[5].toString();
    return out;
}

// Every value of Main's columns of a layout exactly as stored (its type and
// its bytes), each row led by what identifies it (the row id before the
// upgrade, FilmId after).
QStringList mainDump(const QString &file, const QString &key, int layout = 1)
{
    QStringList values;
    for (const QString &c : db::mainColumnNames(layout))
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

// How many films have none of the facts (Null in each of the five).
int filmsWithoutFacts(const QString &file)
{
    QStringList none;
    for (const db::Column &c : db::mainColumns())
        if (c.since == 3)
            none << QStringLiteral("%1 IS NULL").arg(QLatin1String(c.name));
    return rowsOf(file, "SELECT count(*) FROM Main WHERE " + none.join(" AND ")).value(0).value(0).toInt();
}

// Films with what other tools and years of use leave in a catalogue: Nulls,
// long text, letters beyond ASCII, bytes that are no text, a gap in the rows;
// laid in a layout (with its facts in the third), marked with version.
void layOddFilms(const QString &path, int version, int layout = 1)
{
    db::Film nothing;
    nothing[db::Col::MediaNo] = QStringLiteral("000002");
    db::Film kong = film("000001", "Amélie");
    kong[db::Col::Year] = "1933";
    kong[db::Col::Director] = "Merian C. Cooper";
    kong[db::Col::RunningTime] = "100";
    kong[db::Col::Seen] = "2026-01-02";
    kong[db::Col::Barcode] = "0012345678905";
    QList<db::Film> films{kong,                   nothing,
                          film("000003", "Blob"), film("000004", "Bad bytes"),
                          film("000005", "Gone"), film("000006", "東京物語 🎬")};
    layLayout(path, films, layout, version);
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
    QTemporaryDir m_freshDir;
    QString m_freshFile; // a catalogue the program lays now
    QStringList m_freshLending; // the lending tables of a catalogue the program lays now

private slots:
    void initTestCase()
    {
        fbt::enable();
        m_freshFile = m_freshDir.filePath("Cinefile.mdb");
        db::createCatalogue(m_freshFile);
        m_fresh = mainSchema(m_freshFile).join('\n');
        m_freshLending = lending(m_freshFile);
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
        QTest::addColumn<int>("layout"); // the layout the file really has
        QTest::addColumn<bool>("lostIdentity");
        QTest::addColumn<QString>("dropped"); // what a step made that another program dropped
        QTest::newRow("unmarked") << 0 << 1 << false << "";
        QTest::newRow("version 1") << 1 << 1 << false << "";
        QTest::newRow("version 2") << 2 << 2 << false << "";
        QTest::newRow("version 2 whose Main lost its identity") << 2 << 1 << true << "";
        QTest::newRow("version 3") << 3 << 3 << false << "";
        QTest::newRow("version 3 that lost the index by year") << 3 << 3 << false << "INDEX MainByYear";
        QTest::newRow("version 3 that lost the directors' list") << 3 << 3 << false << "TABLE Directors";
        QTest::newRow("version 4 that lost its covers") << 4 << 4 << false << "TABLE Covers";
        QTest::newRow("version 4") << 4 << 4 << false << "";
        QTest::newRow("version 5 that lost its loans") << 5 << 5 << false << "TABLE Loans";
    }
    void eachStepRunsFromEveryEarlierVersionKeepingEveryValue()
    {
        QFETCH(int, version);
        QFETCH(int, layout);
        QFETCH(bool, lostIdentity);
        QFETCH(QString, dropped);
        const int steps = stepsFrom(version, lostIdentity, !dropped.isEmpty());
        QTemporaryDir dir;
        const QString file = dir.filePath("Cinefile.mdb");
        layOddFilms(file, version, layout);
        if (lostIdentity) {
            // Identities up to 50 were given before another program rebuilt Main without its identity.
            db::Connection c;
            c.open(file);
            c.execute("CREATE TABLE Counter (id INTEGER PRIMARY KEY AUTOINCREMENT)");
            c.execute("DROP TABLE Counter");
            c.execute("INSERT INTO sqlite_sequence VALUES ('Main', 50)");
        }
        if (!dropped.isEmpty()) {
            db::Connection c;
            c.open(file);
            c.execute("DROP " + dropped);
        }
        const QStringList before = mainDump(file, "rowid", layout), others = otherTables(file);
        QCOMPARE(before.size(), 5);

        db::Connection c;
        c.open(file);
        const up::Plan plan = up::plan(c);
        QCOMPARE(plan.from, std::max(version, 1));
        QVERIFY(!plan.newer());
        QCOMPARE(plan.todo.size(), size_t(steps));
        QCOMPARE(plan.to(), up::kLatestVersion);
        QList<std::pair<qint64, qint64>> progress;
        const up::Result r = up::run(c, [&](qint64 done, qint64 total) { progress.append({done, total}); });
        QCOMPARE(r.from, std::max(version, 1));
        QCOMPARE(r.to, up::kLatestVersion);
        QCOMPARE(r.done.size(), steps);
        QCOMPARE(r.backup, QDir(dir.path()).filePath(kBackup));
        QVERIFY(progress.size() >= 2);
        QCOMPARE(progress.last().first, progress.last().second);
        QVERIFY(up::hasFilmId(c));
        QVERIFY(!up::plan(c).needed());
        c.close();

        // Every value byte for byte, each film's row id its identity; the rest as it was.
        QCOMPARE(mainDump(file, "FilmId", layout), before);
        QCOMPARE(otherTables(file), others);
        QCOMPARE(userVersion(file), up::kLatestVersion);
        // The covers' table as a new catalogue has it, empty.
        QCOMPARE(coversColumns(file), coversColumns(m_freshFile));
        QCOMPARE(coversColumns(file),
                 (QStringList{"FilmId INTEGER 0 1", "Format TEXT 1 0", "Image BLOB 1 0", "Thumbnail BLOB 0 0"}));
        QCOMPARE(rowsOf(file, "SELECT count(*) FROM Covers").value(0).value(0).toInt(), 0);
        // The films of an older file have no facts yet.
        QCOMPARE(filmsWithoutFacts(file), layout < 3 ? 5 : 4);
        // The lending tables, empty, as in a new catalogue.
        QCOMPARE(lending(file), m_freshLending);
        // Main's columns, their order, types and comparison, and its indexes, as in a new catalogue.
        QCOMPARE(mainSchema(file).join('\n'), m_fresh);
        QCOMPARE(rowsOf(file, "SELECT count(*) FROM Directors").value(0).value(0).toInt(), 0);
        QCOMPARE(rowsOf(file, "PRAGMA integrity_check").value(0).value(0).toString(), QString("ok"));
        // The copy kept is the file as it was.
        QCOMPARE(mainDump(r.backup, "rowid", layout), before);
        QCOMPARE(otherTables(r.backup), others);
        QCOMPARE(userVersion(r.backup), version);
        // A new film gets an identity never given before, and its facts are kept as numbers, a date and digits.
        {
            db::Film added = film("000007", "New");
            added[db::Col::Year] = "2005";
            added[db::Col::RunningTime] = "187";
            added[db::Col::Seen] = "2026-12-13";
            added[db::Col::Barcode] = "0012345678905";
            QVariantList values;
            for (const db::Column &col : db::mainColumns())
                values << db::storedValue(col.id, added[col.id]);
            db::Connection w;
            w.open(file);
            w.execute(db::sql::insertEntry(), values);
        }
        QCOMPARE(rowsOf(file, "SELECT FilmId, typeof(Year), typeof(RunningTime), Seen, Barcode FROM Main "
                              "WHERE MediaNo = '000007'"),
                 (QList<QVariantList>{{lostIdentity ? 51 : 7, "integer", "integer", "2026-12-13", "0012345678905"}}));
        // And it can be lent.
        {
            db::Connection w;
            w.open(file);
            w.execute(db::sql::kLend, {lostIdentity ? 51 : 7, "Ann", "2026-12-03", QVariant()});
        }
        QCOMPARE(rowsOf(file, "SELECT count(*) FROM Loans WHERE Returned IS NULL").value(0).value(0).toInt(), 1);
    }

    void theViewsByYearAndDirectorOpenFromTheirIndexes()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("Cinefile.mdb");
        db::createCatalogue(file, films::threeClassics());
        db::Connection c;
        c.open(file);
        for (const char *field : {"Year", "Director"}) {
            const QList<QVariantList> plan =
                rowsOf(c, "EXPLAIN QUERY PLAN " + QLatin1String(db::viewForField(field)->sql));
            QVERIFY2(plan.size() == 1 && plan[0].last().toString().contains(QStringLiteral("MainBy%1").arg(field)),
                     qPrintable(plan.value(0).value(3).toString()));
        }
    }

    void aNewerCatalogueIsRefusedAndLeftByteForByte()
    {
        Fixture fx;
        fx.lay(films::threeClassics());
        fx.sql(QStringLiteral("PRAGMA user_version = %1").arg(up::kLatestVersion + 1));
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
            c.execute(QStringLiteral("PRAGMA user_version = %1").arg(up::kLatestVersion + 1));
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
        QTest::addColumn<int>("layout");
        QTest::addColumn<QString>("point");
        QTest::addColumn<bool>("upgraded");
        for (int layout : {1, 2}) {
            const QByteArray from = layout == 1 ? "from version 1 " : "from version 2 ";
            QTest::newRow(from + "after the copy is kept") << layout << "backup" << false;
            QTest::newRow(from + "while the step works") << layout << "copying" << false;
            QTest::newRow(from + "before the commit") << layout << "steps" << false;
            QTest::newRow(from + "after the commit") << layout << "committed" << true;
        }
    }
    void aKillAtAnyPointLeavesTheOldFileOrTheNew()
    {
        QFETCH(int, layout);
        QFETCH(QString, point);
        QFETCH(bool, upgraded);
        QTemporaryDir dir;
        const QString file = dir.filePath("Cinefile.mdb");
        const int version = layout == 1 ? 0 : 2;
        layOddFilms(file, version, layout);
        const QStringList before = mainDump(file, "rowid", layout);
        const QString helper = QCoreApplication::applicationDirPath() + "/crashupgrade";
        QProcess p;
        p.start(helper, {file, point});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitStatus(), QProcess::CrashExit);

        // Opened again (a journal left behind is rolled back): one file or the other, whole.
        QCOMPARE(userVersion(file), upgraded ? up::kLatestVersion : version);
        QCOMPARE(mainDump(file, upgraded ? "FilmId" : "rowid", layout), before);
        QCOMPARE(rowsOf(file, "SELECT count(*) FROM pragma_table_info('Main')").value(0).value(0).toInt(),
                 upgraded ? db::kMainColumnCount + 1 : int(db::mainColumnNames(layout).size()) + (layout > 1));
        QCOMPARE(rowsOf(file, "PRAGMA integrity_check").value(0).value(0).toString(), QString("ok"));
        QCOMPARE(mainDump(QDir(dir.path()).filePath(kBackup), "rowid", layout), before);

        // The next start finishes the work; an earlier copy is never replaced,
        // and a file not changed since it was copied is not copied again.
        p.start(helper, {file, "none"});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        QCOMPARE(userVersion(file), up::kLatestVersion);
        QCOMPARE(mainDump(file, "FilmId", layout), before);
        QCOMPARE(mainSchema(file).join('\n'), m_fresh);
        QCOMPARE(coversColumns(file).size(), 4);
        QVERIFY(!QFile::exists(
            QDir(dir.path())
                .filePath(QStringLiteral("Cinefile (before upgrade to %1 2).mdb").arg(up::kLatestVersion))));
        QCOMPARE(mainDump(QDir(dir.path()).filePath(kBackup), "rowid", layout), before);
        QCOMPARE(lending(file), m_freshLending);
    }

    void identitiesSurviveRepairDeletesCsvAndReopening()
    {
        QTemporaryDir dir;
        const QString appPath = dir.path() + '/';
        const db::maintenance::Paths paths = db::maintenance::Paths::in(appPath);
        db::createCatalogue(paths.mdb, films::threeClassics());
        {
            db::Connection c;
            c.open(paths.mdb);
            c.execute("UPDATE Main SET Year = ?, Director = ?, RunningTime = ?, Seen = ?, Barcode = ? WHERE FilmId = 1",
                      {1942, "Michael Curtiz", 102, "2026-11-30", "0012569123453"});
        }
        const auto ids = [&] {
            return rowsOf(paths.mdb, "SELECT FilmId, MediaNo, Year, Director, RunningTime, Seen, Barcode FROM Main "
                                     "ORDER BY FilmId");
        };
        const auto repair = [&] { repairCompact(paths); };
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
        const QStringList before = mainDump(file, "FilmId", 3);
        db::Connection c;
        c.open(file);
        // Reading: every column by name, the identity among them (it asks for none of it).
        QSqlQuery all = c.prepare("Select * from Main order by Title, MediaNo");
        QVERIFY(all.exec());
        QVERIFY(all.next());
        QCOMPARE(all.record().count(), db::kMainColumnCount + 1);
        QCOMPARE(all.record().fieldName(9), QString("FilmId"));
        QStringList read;
        for (int i = 0; i < all.record().count(); ++i)
            read << '"' + all.record().fieldName(i) + '"';
        all.finish();
        // Adding: the nine columns named; the file gives the identity.
        c.execute("INSERT INTO Main (MediaNo, MediaType, Rating, Title, Category, Rated, Actor1, Actor2, Description) "
                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                  {"000008", "DVD", "***", "Added by the old program", {}, {}, {}, {}, {}});
        QCOMPARE(rowsOf(c, "SELECT FilmId FROM Main WHERE MediaNo = '000008'").value(0).value(0).toLongLong(), 7);
        // Saving and deleting: by row id (the identity), checked against the values as read.
        const QString signature = "entry_signature(" + read.join(", ") + ")";
        const QVariant readSignature = rowsOf(c, "SELECT " + signature + " FROM Main WHERE rowid = 7").value(0).value(0);
        c.execute("UPDATE Main SET \"Title\" = ? WHERE rowid = ? AND " + signature + " = ?",
                  {"Saved by the old program", 7, readSignature});
        QCOMPARE(rowsOf(c, "SELECT Title FROM Main WHERE FilmId = 7").value(0).value(0).toString(),
                 QString("Saved by the old program"));
        c.execute("DELETE FROM Main WHERE rowid = ?", {7});
        // Its Repair/Compact (VACUUM INTO a copy) keeps the identities, the version and the counter.
        c.close();
        const db::maintenance::Paths paths = db::maintenance::Paths::in(appPath);
        repairCompact(paths);
        QCOMPARE(mainDump(file, "FilmId", 3), before);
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
