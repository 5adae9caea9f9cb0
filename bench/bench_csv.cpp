// CSV export and import of a large catalogue, each beside a raw SQLite
// baseline doing the same work in the same run:
//   export: ours is db::csv::exportView in title order; the baseline steps the
//     same SELECT and writes the same CSV text, synced and renamed into place.
//   import: ours is planImport + importFile into an empty catalogue; the
//     baseline inserts the same rows with one prepared INSERT in one
//     transaction, reading them from the source catalogue.
// Repetitions are interleaved (ours first, then the baseline first); the
// median is shown with the range.
#include "db/CatalogueSchema.h"
#include "db/Collation.h"
#include "db/Connection.h"
#include "db/Csv.h"
#include "db/CsvTransfer.h"
#include "db/MainTable.h"

#include <sqlite3.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <unistd.h>

namespace {

double timed(const std::function<void()> &fn)
{
    QElapsedTimer t;
    t.start();
    fn();
    return t.nsecsElapsed() / 1e9;
}

long peakMb()
{
    // Returns the peak resident size (VmHWM) in whole MB, by integer division of the kB figure;
    // mid(6) skips the six-character label. Returns 0 when the file can't be opened.
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong() / 1024;
    return 0;
}

double median(QList<double> v)
{
    // Sorts a copy. For an even count it takes the upper middle value, e.g. {1, 2, 3, 4} gives 3;
    // an empty list gives 0.
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[v.size() / 2];
}

void report(const char *op, int size, const QList<double> &ours, const QList<double> &base)
{
    // Prints each side's median seconds, their ratio (0 when the baseline median is 0), peak MB
    // and each side's min-max range. Both lists must be non-empty, since the min and max elements
    // are dereferenced.
    const double o = median(ours), b = median(base);
    std::printf("%-28s %9d %10.4f %10.4f %7.2f %8ld   ours %.3f-%.3f base %.3f-%.3f (%lld reps)\n", op, size, o, b,
                b > 0 ? o / b : 0.0, peakMb(), *std::min_element(ours.begin(), ours.end()),
                *std::max_element(ours.begin(), ours.end()), *std::min_element(base.begin(), base.end()),
                *std::max_element(base.begin(), base.end()), qlonglong(ours.size()));
    std::fflush(stdout);
}

struct Raw {
    // One plain SQLite handle opened read-write, so the file must already exist. The catalogue's
    // functions are registered on it, so SQL that relies on them runs here as on the project
    // connection.
    sqlite3 *h = nullptr;
    explicit Raw(const QString &path)
    {
        sqlite3_open_v2(path.toUtf8().constData(), &h, SQLITE_OPEN_READWRITE, nullptr);
        db::registerCatalogueFunctions(h);
    }
    ~Raw() { sqlite3_close(h); }
    void exec(const char *sql) { sqlite3_exec(h, sql, nullptr, nullptr, nullptr); }
    sqlite3_stmt *prepare(const QString &sql)
    {
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(h, sql.toUtf8().constData(), -1, &st, nullptr);
        return st;
    }
};

// Rows with what makes CSV work: accents, quotes, separators, line breaks,
// Nulls, empty texts and long descriptions.
void generate(const QString &path, int n)
{
    // createCatalogue lays down the schema first; all rows then go in one transaction through one
    // prepared INSERT.
    db::createCatalogue(path);
    Raw r(path);
    // A fixed seed, so a given size always produces the same catalogue.
    std::mt19937 rng(20261213);
    // Returns 0 to k - 1, as a 32-bit draw modulo k.
    const auto pick = [&](int k) { return int(rng() % unsigned(k)); };
    const char *const words[] = {"Night", "Über", "Café", "Señor", "Ocean's", "Blue", "\"Red\"", "City,", "River",
                                 "Crown", "Ghost", "Dream;", "Zoë", "Ångström", "Last", "Storm", "Heart", "Road"};
    const char *const types[] = {"DVD", "Blu-r", "VHS", "4K", "Digi"};
    const char *const cats[] = {"Action", "Comedy", "Crime", "Drama", "Horror", "Romance", "Science Fiction", "Western"};
    const char *const rated[] = {"U", "PG", "12", "15", "18", "PG-13", "R"};
    r.exec("BEGIN");
    sqlite3_stmt *ins = r.prepare(QStringLiteral("INSERT INTO Main (%1) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)")
                                      .arg(db::mainColumnNames(1).join(QStringLiteral(", "))));
    // Roll 0-1 (2%) binds NULL, roll 2 (1%) binds an empty text of length 0, and the rest bind the
    // value. SQLITE_TRANSIENT makes SQLite copy it, since v is a temporary.
    const auto bind = [&](int i, const QByteArray &v) {
        const int roll = pick(100);
        if (roll < 2)
            sqlite3_bind_null(ins, i);
        else
            sqlite3_bind_text(ins, i, roll < 3 ? "" : v.constData(), roll < 3 ? 0 : int(v.size()), SQLITE_TRANSIENT);
    };
    for (int i = 1; i <= n; ++i) {
        QByteArray title = words[pick(18)];
        // pick is drawn afresh at each test, so the title grows word by word until it reaches a
        // target of 8 to 21 bytes; it is cut to 30 when bound.
        while (title.size() < 8 + pick(14))
            title += QByteArray(" ") + words[pick(18)];
        QByteArray description;
        for (int w = 5 + pick(40); w > 0; --w)
            description += QByteArray(words[pick(18)]) + (pick(30) == 0 ? "\r\n" : " ");
        // Columns 1 and 4 bypass bind, so they are never NULL or empty. The number is padded to
        // six digits, e.g. 42 becomes "000042".
        sqlite3_bind_text(ins, 1, QByteArray::number(i).rightJustified(6, '0').constData(), -1, SQLITE_TRANSIENT);
        bind(2, types[pick(5)]);
        bind(3, QByteArray("*****").left(1 + pick(5)));
        sqlite3_bind_text(ins, 4, title.left(30).constData(), -1, SQLITE_TRANSIENT);
        bind(5, cats[pick(8)]);
        bind(6, rated[pick(7)]);
        bind(7, "Actor " + QByteArray::number(pick(4000)));
        bind(8, "Actor " + QByteArray::number(pick(4000)));
        bind(9, description.trimmed());
        sqlite3_step(ins);
        sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    r.exec("COMMIT");
}

// The baseline's CSV value: the same quoting rules and the same mark before
// what a spreadsheet would change, written plainly.
// The CSV rows' catalogue of this size, generated once into its folder.
QString sourceCatalogue(const QString &home, int size)
{
    QDir().mkpath(home);
    const QString source = home + QStringLiteral("source.mdb");
    if (!QFile::exists(source)) {
        std::fprintf(stderr, "generating %d films...\n", size);
        generate(source, size);
    }
    return source;
}

void put(QByteArray &out, const char *p, int n)
{
    const bool mark = db::csv::needsTextMark(QByteArrayView(p, n));
    // Empty values are quoted, so an empty text differs from NULL, which is written as nothing. A
    // trailing space or tab forces quotes; a leading one forces them only without the mark,
    // because a marked value starts with the mark.
    bool quote = n == 0 || (!mark && p[0] == ' ') || p[n - 1] == ' ' || (!mark && p[0] == '\t') || p[n - 1] == '\t';
    for (int i = 0; i < n && !quote; ++i)
        quote = p[i] == ',' || p[i] == '"' || p[i] == '\r' || p[i] == '\n';
    if (!quote) {
        // An unquoted marked value is the mark followed by the raw bytes.
        if (mark)
            out.append('\'');
        out.append(p, n);
        return;
    }
    out.append('"');
    if (mark)
        out.append('\'');
    // Inside quotes each double quote is doubled, e.g. "Red" with its quotes becomes """Red""".
    for (int i = 0; i < n; ++i) {
        if (p[i] == '"')
            out.append('"');
        out.append(p[i]);
    }
    out.append('"');
}

void baselineExport(const QString &catalogue, const QString &path)
{
    Raw r(catalogue);
    // The text goes to path.tmp; it is fsynced, closed and then renamed over path, so path never
    // holds a half-written export.
    const QString tmp = path + QStringLiteral(".tmp");
    FILE *f = std::fopen(tmp.toUtf8().constData(), "wb");
    QByteArray out = db::mainColumnNames().join(QLatin1Char(',')).toUtf8() + "\r\n";
    sqlite3_stmt *st = r.prepare(QStringLiteral("SELECT %1 FROM Main ORDER BY Title, MediaNo")
                                     .arg(db::mainColumnNames().join(QStringLiteral(", "))));
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int i = 0; i < db::kMainColumnCount; ++i) {
            if (i)
                out.append(',');
            // A NULL leaves nothing between the commas; an empty text goes through put and becomes
            // "".
            if (sqlite3_column_type(st, i) != SQLITE_NULL)
                put(out, reinterpret_cast<const char *>(sqlite3_column_text(st, i)), sqlite3_column_bytes(st, i));
        }
        out.append("\r\n");
        // The text is written out each time it passes 1 MiB (1 << 20 bytes), which bounds memory
        // however large the catalogue.
        if (out.size() > (1 << 20)) {
            std::fwrite(out.constData(), 1, size_t(out.size()), f);
            out.clear();
        }
    }
    sqlite3_finalize(st);
    std::fwrite(out.constData(), 1, size_t(out.size()), f);
    std::fflush(f);
    fsync(fileno(f));
    std::fclose(f);
    std::rename(tmp.toUtf8().constData(), path.toUtf8().constData());
}

void baselineImport(const QString &source, const QString &target)
{
    Raw from(source);
    Raw to(target);
    // Rows are copied value by value with sqlite3_bind_value, with no CSV parsing, inside one
    // BEGIN IMMEDIATE transaction on the target.
    to.exec("BEGIN IMMEDIATE");
    const QString names = db::mainColumnNames().join(QStringLiteral(", "));
    sqlite3_stmt *read = from.prepare(QStringLiteral("SELECT %1 FROM Main ORDER BY Title, MediaNo").arg(names));
    sqlite3_stmt *ins = to.prepare(QStringLiteral("INSERT INTO Main (%1) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)").arg(names));
    while (sqlite3_step(read) == SQLITE_ROW) {
        for (int i = 0; i < db::kMainColumnCount; ++i)
            sqlite3_bind_value(ins, i + 1, sqlite3_column_value(read, i));
        sqlite3_step(ins);
        sqlite3_reset(ins);
    }
    sqlite3_finalize(read);
    sqlite3_finalize(ins);
    to.exec("COMMIT");
}

} // namespace

int benchCsv(int size, const QString &dir)
{
    const QString home = dir + QStringLiteral("/csv-%1/").arg(size);
    // The source catalogue is generated once and kept; empty.mdb is rebuilt on each call, and
    // fresh gives every import a target copied from it.
    const QString source = sourceCatalogue(home, size);
    const QString empty = home + QStringLiteral("empty.mdb");
    QFile::remove(empty);
    db::createCatalogue(empty);
    const QString ours = home + QStringLiteral("ours.csv"), base = home + QStringLiteral("base.csv");
    const QString target = home + QStringLiteral("target.mdb");
    const auto fresh = [&] {
        QFile::remove(target);
        QFile::copy(empty, target);
    };

    // BENCH_CSV_REPS sets the repetitions when above 0; otherwise 3.
    const int reps = qEnvironmentVariableIntValue("BENCH_CSV_REPS") > 0 ? qEnvironmentVariableIntValue("BENCH_CSV_REPS") : 3;
    QList<double> exportOurs, exportBase, importOurs, importBase;
    qint64 imported = 0;
    for (int rep = 0; rep < reps; ++rep) {
        const auto ourExport = [&] {
            // Ours opens its connection inside the timing, as the baseline opens its Raw handles
            // inside its own.
            exportOurs << timed([&] {
                db::Connection c;
                c.open(source);
                db::csv::exportView(c, *db::viewForField(QStringLiteral("Title")), ours);
            });
        };
        const auto baseExport = [&] { exportBase << timed([&] { baselineExport(source, base); }); };
        const auto ourImport = [&] {
            fresh();
            importOurs << timed([&] {
                db::Connection c;
                c.open(target);
                // Keeps the count from the last run of ours only; it is checked against size after
                // the loop.
                imported = db::csv::importFile(c, db::csv::planImport(ours)).imported;
            });
        };
        const auto baseImport = [&] {
            fresh();
            importBase << timed([&] { baselineImport(source, target); });
        };
        // Each import of ours reads ours.csv from the export just before it, so the exports must
        // run before the imports.
        if (rep % 2 == 0) {
            ourExport();
            baseExport();
            ourImport();
            baseImport();
        } else {
            baseExport();
            ourExport();
            baseImport();
            ourImport();
        }
    }
    QFile a(ours), b(base);
    // Compares the last two exports byte for byte; any difference, or either file failing to open,
    // prints the warning.
    if (!a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly) || a.readAll() != b.readAll())
        std::fprintf(stderr, "warning: the two exports differ\n");
    if (imported != size)
        std::fprintf(stderr, "warning: %lld of %d rows imported\n", qlonglong(imported), size);
    report("CSV export (title order)", size, exportOurs, exportBase);
    report("CSV import (empty catalogue)", size, importOurs, importBase);
    QFile::remove(target);
    QFile::remove(ours);
    QFile::remove(base);
    return 0;
}

// An import that updates the films it matches by title and year: a file of
// Letterboxd's ratings layout (Date,Name,Year,Letterboxd URI,Rating), one row
// per film of the catalogue with another rating, imported with
// Matches::Update (planImport + importFile) into a copy of the catalogue;
// beside a baseline that looks each film up by title and year through the
// title index and updates its rating by its identity, with two prepared
// statements in one transaction, from the same rows held in memory.
int benchCsvMatches(int size, const QString &dir)
{
    const QString home = dir + QStringLiteral("/csv-%1/").arg(size);
    // Reuses the same generated source as benchCsv and works on dated.mdb, a copy with years
    // added.
    const QString source = sourceCatalogue(home, size);
    // The films with a year each, and the file naming them.
    const QString dated = home + QStringLiteral("dated.mdb"), csv = home + QStringLiteral("ratings.csv");
    QFile::remove(dated);
    QFile::copy(source, dated);
    struct Row {
        QByteArray title, stars;
        int year;
    };
    std::vector<Row> rows;
    {
        Raw r(dated);
        // Years span 1900 to 2019 from the film id, e.g. film 245 gets 1905.
        r.exec("UPDATE Main SET Year = 1900 + FilmId % 120");
        sqlite3_stmt *st = r.prepare(QStringLiteral("SELECT Title, Year, FilmId FROM Main ORDER BY FilmId"));
        QByteArray out("Date,Name,Year,Letterboxd URI,Rating\r\n");
        while (sqlite3_step(st) == SQLITE_ROW) {
            const QByteArray title(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)), sqlite3_column_bytes(st, 0));
            const int year = sqlite3_column_int(st, 1);
            // For example film 7 has 8 halves: the file gets rating 4, and stars becomes "****".
            // An odd count, e.g. 5 halves, writes 2.5 and adds a fixed two-byte suffix after "**".
            const int halves = 1 + int(sqlite3_column_int64(st, 2) % 10); // 0.5 to 5 stars
            out += "2024-01-01,";
            // appendField writes the title as a CSV field, quoting it when needed.
            db::csv::appendField(out, title);
            out += ',' + QByteArray::number(year) + ",https://boxd.it/x," + QByteArray::number(halves / 2.0) + "\r\n";
            QByteArray stars = QByteArray(halves / 2, '*');
            if (halves % 2)
                stars += "\xC2\xBD";
            // Title, star text and year stay in memory, so the baseline neither reads nor parses
            // the file.
            rows.push_back({title, stars, year});
        }
        sqlite3_finalize(st);
        QFile f(csv);
        if (!f.open(QIODevice::WriteOnly) || f.write(out) != out.size())
            std::fprintf(stderr, "warning: %s could not be written\n", qPrintable(csv));
    }
    const QString target = home + QStringLiteral("target.mdb");
    const auto fresh = [&] {
        QFile::remove(target);
        QFile::copy(dated, target);
    };
    const int reps = qEnvironmentVariableIntValue("BENCH_CSV_REPS") > 0 ? qEnvironmentVariableIntValue("BENCH_CSV_REPS") : 3;
    QList<double> ours, base;
    qint64 matched = 0, updatedBase = 0;
    const auto ourRun = [&] {
        fresh();
        ours << timed([&] {
            db::Connection c;
            c.open(target);
            db::csv::ImportPlan plan = db::csv::planImport(csv);
            plan.matches = db::csv::Matches::Update;
            // The plan is read from the CSV inside the timing, then set to Matches::Update;
            // matched keeps the count from the last run.
            matched = db::csv::importFile(c, plan).matched;
        });
    };
    const auto baseRun = [&] {
        fresh();
        base << timed([&] {
            Raw r(target);
            r.exec("BEGIN IMMEDIATE");
            // LIMIT 1 takes the first film with that title and year, so two films sharing both get
            // only one update.
            sqlite3_stmt *find = r.prepare(QStringLiteral("SELECT FilmId FROM Main WHERE Title = ? AND Year = ? LIMIT 1"));
            sqlite3_stmt *set = r.prepare(QStringLiteral("UPDATE Main SET Rating = ? WHERE FilmId = ?"));
            updatedBase = 0;
            for (const Row &row : rows) {
                // SQLITE_STATIC works because row outlives each step of find and set.
                sqlite3_bind_text(find, 1, row.title.constData(), int(row.title.size()), SQLITE_STATIC);
                sqlite3_bind_int(find, 2, row.year);
                if (sqlite3_step(find) == SQLITE_ROW) {
                    sqlite3_bind_text(set, 1, row.stars.constData(), int(row.stars.size()), SQLITE_STATIC);
                    sqlite3_bind_int64(set, 2, sqlite3_column_int64(find, 0));
                    sqlite3_step(set);
                    sqlite3_reset(set);
                    ++updatedBase;
                }
                sqlite3_reset(find);
            }
            sqlite3_finalize(find);
            sqlite3_finalize(set);
            r.exec("COMMIT");
        });
    };
    for (int rep = 0; rep < reps; ++rep) {
        if (rep % 2 == 0) {
            ourRun();
            baseRun();
        } else {
            baseRun();
            ourRun();
        }
    }
    // Warns when ours matched a count other than size, and prints the baseline's count beside it.
    if (matched != size)
        std::fprintf(stderr, "warning: %lld of %d rows matched (baseline found %lld)\n", qlonglong(matched), size,
                     qlonglong(updatedBase));
    report("CSV import, update matches", size, ours, base);
    QFile::remove(target);
    return 0;
}
