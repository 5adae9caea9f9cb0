// reelquist-bench: times what the windows do on catalogues of 10,000,
// 100,000 and 1,000,000 films, each beside a raw SQLite baseline doing the
// same work in the same run. See bench/README.md.
#include "app/Feedback.h"
#include "app/ModMain.h"
#include "db/AccessImport.h"
#include "db/CatalogueSchema.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/MainTable.h"
#include "db/Statements.h"
#include "db/Upgrade.h"
#include "ui/find/FrmBrowse.h"
#include "ui/find/FrmCounts.h"
#include "ui/find/FrmSearch.h"
#include "ui/loans/LoanWindows.h"
#include "session/CatalogueSession.h"
#include "ui/main/FrmMain.h"
#include "reports/ReportEngine.h"
#include "reports/ReportPreview.h"
#include "reports/ReportRenderer.h"

#include <sqlite3.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QKeyEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlDriver>
#include <QSqlQuery>

#include <cstdio>
#include <algorithm>
#include <functional>
#include <random>

namespace {

// Wall-clock time of one call in seconds, from the elapsed timer's nanoseconds; e.g. 12,500,000 ns
// comes back as 0.0125.
double seconds(const std::function<void()> &fn)
{
    QElapsedTimer t;
    t.start();
    fn();
    return t.nsecsElapsed() / 1e9;
}

// Peak resident size so far in kB, from the VmHWM line of the Linux status file; e.g. "VmHWM:
// 204800 kB" gives 204800, which printRow shows as 200.0 MB. Returns 0 where the file cannot be
// read or has no such line, so the peak column then shows 0.0.
long peakKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}

// The same parse as peakKb for any status field. The field text must include its colon, as in
// "VmHWM:", because the value is taken from the characters after qstrlen(field).
long statusKb(const char *field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').first().toLong();
    return 0;
}

// Starts the peak resident memory again from the present size, so a row's
// peak is its own and not the browse fill's before it.
void resetPeak()
{
    // Writing "5" is the Linux request that resets the high-water mark. If the file cannot be
    // opened, nothing happens and the peak keeps counting from the start of the process.
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

// Repetitions per row come from BENCH_REPS; zero, negative, unset or non-numeric values give 5.
// The variable is read again on each call, so every loop in one run sees the same count.
int repetitions()
{
    const int n = qEnvironmentVariableIntValue("BENCH_REPS");
    return n >= 1 ? n : 5;
}

// Takes its vector by value, so sorting leaves the caller's samples in run order, which printRow
// needs for pairing ours with base. E.g. {0.4, 0.1, 0.3, 0.2} sorts to 0.1..0.4 and gives
// (0.2+0.3)/2 = 0.25. An empty set gives 0.
double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Prints the lowest and highest sample, scaled, as "lo-hi"; e.g. seconds {0.012, 0.0153} at scale
// 1000 with 2 decimals give "12.00-15.30".
QByteArray spread(const std::vector<double> &v, double scale, int decimals)
{
    const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
    return QByteArray::number(*lo * scale, 'f', decimals) + '-' + QByteArray::number(*hi * scale, 'f', decimals);
}

// The column widths here match the format in printRow, so the header lines up over the rows.
void header()
{
    std::printf("%-30s %8s %10s %17s %10s %17s %6s %13s %7s\n", "operation", "films", "ours ms", "(spread)",
                "base ms", "(spread)", "ratio", "(spread)", "peak MB");
    std::fflush(stdout);
}

// A row from its samples: medians, their spread, the ratio of the medians and
// the spread of the ratios of the repetitions.
void printRow(const char *op, int size, const std::vector<double> &ours, const std::vector<double> &base,
              double peakMb = -1)
{
    // Ratios pair repetition i of ours with repetition i of the baseline and skip any pair whose
    // baseline took 0 s. E.g. ours {0.02, 0.03} and base {0.01, 0.01} give ratios 2 and 3, printed
    // as "(2.00-3.00)", while the ratio column shows 0.025/0.01 = 2.50.
    const double mo = median(ours), mb = median(base);
    std::vector<double> ratios;
    for (size_t i = 0; i < ours.size() && i < base.size(); ++i)
        if (base[i] > 0)
            ratios.push_back(ours[i] / base[i]);
    // An empty baseline leaves its spread and the ratio spread blank and makes the ratio 0.00. A
    // peakMb below 0, the default, means the peak is read now from VmHWM. The temporary byte
    // arrays behind each constData live until printf returns.
    std::printf("%-30s %8d %10.2f %17s %10.2f %17s %6.2f %13s %7.1f\n", op, size, mo * 1000,
                ("(" + spread(ours, 1000, 2) + ")").constData(), mb * 1000,
                base.empty() ? "" : ("(" + spread(base, 1000, 2) + ")").constData(), mb > 0 ? mo / mb : 0.0,
                ratios.empty() ? "" : ("(" + spread(ratios, 1, 2) + ")").constData(),
                peakMb >= 0 ? peakMb : peakKb() / 1024.0);
    std::fflush(stdout);
}

// BENCH_ONLY picks the rows whose name holds its text (all when unset).
bool wanted(const char *op)
{
    // A plain substring test on the row name: BENCH_ONLY=view picks all four "view switch" rows,
    // and "actor box" picks both actor rows.
    const QByteArray only = qgetenv("BENCH_ONLY");
    return only.isEmpty() || QByteArray(op).contains(only);
}

// Times ours and the baseline in interleaved repetitions (the order of the two
// alternating), each after its untimed preparation, and prints the row.
void measure(const char *op, int size, const std::function<void()> &ours, const std::function<void()> &base,
             const std::function<void()> &prepareOurs = {}, const std::function<void()> &prepareBase = {})
{
    if (!wanted(op))
        return;
    std::vector<double> o, b;
    // Preparation runs outside the timer, so only the work itself is counted.
    const auto runOurs = [&] {
        if (prepareOurs)
            prepareOurs();
        o.push_back(seconds(ours));
    };
    // An empty baseline function records no samples, which printRow shows as a blank baseline.
    const auto runBase = [&] {
        if (!base)
            return;
        if (prepareBase)
            prepareBase();
        b.push_back(seconds(base));
    };
    for (int i = 0; i < repetitions(); ++i) {
        // Odd repetitions run the baseline first, so neither side always runs on caches the other
        // has just warmed. With 5 repetitions, ours goes first three times and second twice.
        if (i % 2) {
            runBase();
            runOurs();
        } else {
            runOurs();
            runBase();
        }
    }
    printRow(op, size, o, b);
}

// A single timing, for the detail rows.
void row(const char *op, int size, double ours, double base)
{
    // One sample per side, so each spread prints as the same value twice, as in "3.10-3.10". The
    // detail rows pass 0 as the baseline, which gives a ratio of 0.00.
    printRow(op, size, {ours}, {base});
}

// ---- the catalogue generator -------------------------------------------------

struct Gen {
    // A fixed seed, so a given size always yields the same catalogue and masters made in different
    // runs hold the same films.
    std::mt19937 rng{20261212};
    // A number from 0 to n-1, taken as the remainder of the next draw; n must be above 0.
    int pick(int n) { return int(rng() % unsigned(n)); }
    // The array's length comes from its type, so adding a word to a list needs no other change.
    template <size_t N> const char *of(const char *const (&a)[N]) { return a[pick(int(N))]; }
};

const char *const kWords[] = {"Night", "Day", "Return", "Shadow", "Über", "Love", "War", "Song", "Blue", "Red",
                              "City", "River", "Crown", "Ghost", "Dream", "Last", "First", "Lost", "Golden",
                              "Silent", "Ocean's", "Star", "Café", "Wild", "Iron", "Paper", "Glass", "Winter",
                              "Summer", "Secret", "Empire", "Señor", "Storm", "Heart", "Road", "Sky"};
const char *const kFirst[] = {"Anna", "Bruno", "Chloé", "David", "Elena", "Frank", "Greta", "Hugo", "Ingrid", "Jack",
                              "Kate", "Liam", "María", "Nils", "Olga", "Peter", "Quinn", "Rosa", "Sean", "Tom",
                              "Uma", "Viktor", "Wanda", "Xavier", "Yoko", "Zoë", "Marlon", "Grace", "James", "Audrey"};
const char *const kLast[] = {"Smith", "O'Brien", "Müller", "García", "Rossi", "Dubois", "Novak", "Kowalski", "Berg",
                             "Tanaka", "Kim", "Silva", "Jensen", "Moreau", "Fischer", "Olsen", "Reyes", "Walsh",
                             "Costa", "Ivanova", "Brandt", "Hughes", "Lindqvist", "Petrov", "Weber", "Young",
                             "Clarke", "Doyle", "Evans", "Ford", "Gable", "Hepburn", "Irons", "Jolie", "Keaton",
                             "Lange", "Mason", "Newman", "Oldman", "Pacino", "Quaid", "Redford", "Stewart",
                             "Tracy", "Ustinov", "Voight", "Wayne", "Zeta"};
const char *const kCategories[] = {"Action", "Adventure", "Animation", "Comedy", "Crime", "Documentary", "Drama",
                                   "Family", "Fantasy", "Horror", "Musical", "Romance", "Science Fiction",
                                   "Thriller", "Western"};
const char *const kRated[] = {"U", "PG", "12", "12A", "15", "18", "G", "PG-13", "R", "NR"};
const char *const kTypes[] = {"DVD", "Blu-r", "VHS", "4K", "Digi"};

// A new, empty catalogue in the first layout (Main without its identity), as
// files were laid before they recorded their version.
void createFirstLayout(const QString &path)
{
    // The schema, the starter categories, the first options and the report title all go into the
    // new file under one transaction.
    const QStringList schema = db::sql::firstLayoutSchema();
    db::Connection c;
    c.create(path);
    db::Transaction tr(c);
    for (const QString &s : std::as_const(schema))
        c.execute(s);
    for (const QString &v : db::starterCategories())
        c.execute(db::sql::insertLookupValue(QStringLiteral("Category")), {v});
    c.execute(db::sql::kFirstOptions);
    c.execute(db::sql::kInsertReportTitle, {QStringLiteral("My Film Collection")});
    tr.commit();
}

void generate(const QString &path, int n, bool firstLayout = false)
{
    // A fresh generator for each call, so a given n and layout always produce the same rows.
    Gen g;
    if (firstLayout)
        createFirstLayout(path);
    else
        db::createCatalogue(path);
    db::Connection c;
    c.open(path);
    // Thousands of actors: first name, last name and a number of films.
    QStringList actors;
    // The first 1440 names are bare first-and-last pairs, so they can repeat. Each later name ends
    // in its index, e.g. " 2000", so it is distinct.
    for (int i = 0; i < 4000; ++i)
        actors << QStringLiteral("%1 %2%3").arg(QString::fromUtf8(g.of(kFirst)), QString::fromUtf8(g.of(kLast)),
                                                i < 1440 ? QString() : QStringLiteral(" %1").arg(i));
    // All actors and films go in under one transaction, committed only after the last film. A
    // failed insert throws before the commit.
    db::Transaction t(c);
    for (const QString &a : actors)
        c.execute(QStringLiteral("INSERT INTO Actors VALUES (?)"), {a});
    QSqlQuery q = c.prepare(firstLayout ? db::sql::insertFirstLayoutEntry() : db::sql::insertEntry());
    // Some hundreds of directors, each with a few dozen films in a million.
    QStringList directors;
    for (int i = 0; i < 600; ++i)
        directors << QStringLiteral("%1 %2").arg(QString::fromUtf8(g.of(kFirst)), QString::fromUtf8(g.of(kLast)));
    const QDate today(2026, 12, 1);
    const QString stars = QStringLiteral("*****");
    // Each pass binds every placeholder anew, so no value carries over from the previous film. The
    // first-layout statement takes only placeholders 0 to 8.
    for (int i = 1; i <= n; ++i) {
        QString title = QString::fromUtf8(g.of(kWords));
        // The target length (8 to 21) is drawn afresh at each check, so titles grow word by word
        // to varying lengths before being cut to 30 characters.
        while (title.size() < 8 + g.pick(14))
            title += QLatin1Char(' ') + QString::fromUtf8(g.of(kWords));
        title = title.left(30);
        QString description;
        // 5 to 44 lower-cased words, later trimmed and cut to 275 characters.
        const int words = 5 + g.pick(40);
        for (int w = 0; w < words; ++w)
            description += QString::fromUtf8(g.of(kWords)).toLower() + QLatin1Char(' ');
        // One chance in 50 of a null, which puts missing values into the optional columns.
        const auto maybeNull = [&](const QString &v) { return g.pick(50) == 0 ? QVariant() : QVariant(v); };
        // The media number is zero-padded to six digits: film 42 becomes "000042". Film 1,000,000
        // keeps all seven digits, since rightJustified does not truncate.
        q.bindValue(0, QString::number(i).rightJustified(6, QLatin1Char('0')));
        q.bindValue(1, QLatin1String(g.of(kTypes)));
        // One to five stars.
        q.bindValue(2, stars.left(1 + g.pick(5)));
        q.bindValue(3, title);
        q.bindValue(4, maybeNull(QLatin1String(g.of(kCategories))));
        q.bindValue(5, maybeNull(QLatin1String(g.of(kRated))));
        q.bindValue(6, actors[g.pick(int(actors.size()))]);
        q.bindValue(7, maybeNull(actors[g.pick(int(actors.size()))]));
        q.bindValue(8, maybeNull(description.trimmed().left(275)));
        if (!firstLayout) {
            // The facts: most films have a year, a director and a running time;
            // some have been seen, discs have a barcode (EAN-13).
            const auto maybe = [&](int inTen, const QVariant &v) { return g.pick(10) < inTen ? v : QVariant(); };
            // Years from 1920 to 2026.
            q.bindValue(9, maybe(9, 1920 + g.pick(107)));
            q.bindValue(10, maybe(8, directors[g.pick(int(directors.size()))]));
            // Running times from 75 to 184 minutes.
            q.bindValue(11, maybe(8, 75 + g.pick(110)));
            // A seen date up to 4999 days before the fixed day, as ISO text, so every run
            // generates the same dates.
            q.bindValue(12, maybe(4, today.addDays(-g.pick(5000)).toString(Qt::ISODate)));
            // "50" plus eleven zero-padded digits makes 13 characters. The number is at most
            // 9,999,999,999 (ten digits), so the padding always adds at least one leading zero.
            q.bindValue(13, maybe(6, QStringLiteral("50%1").arg(qint64(g.pick(1000000)) * 10000 + g.pick(10000), 11,
                                                               10, QLatin1Char('0'))));
        }
        if (!q.exec())
            throw db::DbError(db::ErrUnspecified, QStringLiteral("generating failed"));
    }
    // Releases the prepared insert before the commit.
    q.finish();
    t.commit();
}

// ---- the raw baseline ------------------------------------------------------------

struct Raw {
    db::Connection c; // the same file, the same collation, no layer above it
    // The SQLite handle under the Qt connection, read from the driver's handle variant, which
    // holds a sqlite3 pointer. It is usable only while c is open.
    sqlite3 *h = nullptr;
    // A running total of bytes read across all calls; it is never printed.
    qint64 m_bytes = 0;
    explicit Raw(const QString &path)
    {
        c.open(path);
        h = *static_cast<sqlite3 *const *>(c.database().driver()->handle().constData());
    }
    // Steps a statement to its end, reading every column; returns the rows.
    qint64 run(const char *sql, const QList<QByteArray> &texts = {})
    {
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(h, sql, -1, &st, nullptr);
        // Texts bind to ?1, ?2 and so on in order. SQLITE_TRANSIENT makes SQLite copy each one, so
        // the byte arrays need not outlive the call.
        for (int i = 0; i < texts.size(); ++i)
            sqlite3_bind_text(st, i + 1, texts[i].constData(), int(texts[i].size()), SQLITE_TRANSIENT);
        qint64 rows = 0;
        qint64 bytes = 0;
        // Stops at the first result that is not a row, so statements that return nothing, such as
        // BEGIN or an UPDATE, count 0 rows.
        while (sqlite3_step(st) == SQLITE_ROW) {
            ++rows;
            for (int i = 0; i < sqlite3_column_count(st); ++i)
                bytes += sqlite3_column_bytes(st, i);
        }
        m_bytes += bytes; // keeps the reads from being optimised away
        sqlite3_finalize(st);
        return rows;
    }
    // One row by its row id, through one statement prepared once.
    void row(qint64 id)
    {
        // Prepared on first use with the persistent flag because it is reused for every move. It
        // is reset after each step so the next call can bind a new id.
        if (!m_byId)
            sqlite3_prepare_v3(h, "SELECT * FROM Main WHERE rowid = ?", -1, SQLITE_PREPARE_PERSISTENT, &m_byId, nullptr);
        sqlite3_bind_int64(m_byId, 1, id);
        // An id with no row reads nothing, and the statement is still reset.
        if (sqlite3_step(m_byId) == SQLITE_ROW)
            for (int i = 0; i < sqlite3_column_count(m_byId); ++i)
                m_bytes += sqlite3_column_bytes(m_byId, i);
        sqlite3_reset(m_byId);
    }
    void close()
    {
        // The cached statement is finalized before the connection closes, then cleared, so the
        // destructor later finalizes null, which SQLite ignores.
        sqlite3_finalize(m_byId);
        m_byId = nullptr;
        c.close();
    }
    ~Raw() { sqlite3_finalize(m_byId); }
    sqlite3_stmt *m_byId = nullptr;
};

void benchSize(int size, const QString &dir)
{
    // Each size works in its own directory under dir, e.g. dir/100000/.
    const QString home = dir + QStringLiteral("/%1/").arg(size);
    QDir().mkpath(home);
    const QString master = home + QStringLiteral("master.mdb");
    // The generated master is kept and reused by later runs; only the working copy is replaced.
    if (!QFile::exists(master)) {
        std::fprintf(stderr, "generating %d films...\n", size);
        generate(master, size);
    }
    const QString work = home + QStringLiteral("Cinefile.mdb");
    // Removes the working file and any Cinefile.BAK beside it, then copies the master back, so
    // each phase that changes the file starts from the same films.
    const auto fresh = [&] {
        QFile::remove(work);
        QFile::remove(home + QStringLiteral("Cinefile.BAK"));
        QFile::copy(master, work);
    };
    fresh();

    // Returns the global state to a known start. Feedback is in test mode so confirmations take
    // queued answers, endProcess does nothing, and the app path points at this size's directory.
    const auto setUpModMain = [&] {
        resetModMain();
        feedback::testing::enable();
        ModMain &g = modMain();
        g.AppPath = home;
        g.endProcess = [] {};
        InitAboutTexts();
    };
    std::unique_ptr<CatalogueSession> sessionOwner;
    std::unique_ptr<FrmMain> w;
    // Building the widgets is not the catalogue's work: each opening gets a
    // new session and window, untimed, and times Form_Load.
    const auto reopen = [&] {
        // The window is released before the session it was built on.
        w.reset();
        sessionOwner.reset();
        setUpModMain();
        sessionOwner = std::make_unique<CatalogueSession>();
        w = std::make_unique<FrmMain>(*sessionOwner);
    };
    // Each repetition, the baseline opens its own connection and reads what the first display
    // needs: the ordered row ids, the four lookup lists and the first film in title order.
    measure("open, first entry", size, [&] { w->Form_Load(); }, [&] {
        Raw r(work);
        r.run("SELECT rowid FROM Main ORDER BY Title, MediaNo");
        r.run("SELECT Category FROM Category");
        r.run("SELECT MediaType FROM MediaType");
        r.run("SELECT Rated FROM Rated");
        r.run("SELECT Actors FROM Actors");
        r.run("SELECT * FROM Main ORDER BY Title, MediaNo LIMIT 1");
    }, reopen);
    // When BENCH_ONLY skips the opening row, no window exists yet. One is built and loaded
    // untimed, because every later row needs it.
    if (!w) {
        reopen();
        w->Form_Load();
    }
    CatalogueSession &session = *sessionOwner;
    // BENCH_DETAIL adds single timings of parts of the loading, with no baseline.
    if (qEnvironmentVariableIsSet("BENCH_DETAIL")) {
        row("  GetActors", size, seconds([&] { session.lookups().GetActors(); }), 0);
        row("  GetCategory", size, seconds([&] { session.lookups().GetCategory(); }), 0);
        row("  SetViewOrder", size, seconds([&] { session.entries().SetViewOrder(QStringLiteral("Title")); }), 0);
        row("  GetOptions", size, seconds([&] { session.options().GetOptions(); }), 0);
    }
    // The window is shown, made active and given a round of events before any click, so later key
    // events reach a visible, focused window.
    w->show();
    QApplication::setActiveWindow(w.get());
    QApplication::processEvents();

    // One raw connection serves the remaining rows until it is closed before the file is replaced.
    Raw raw(work);
    // Each repetition starts from the title view through the preparation, so every timing is a
    // switch away from Title.
    measure("view switch (Category)", size, [&] { w->mnuViewCategory->trigger(); }, [&] {
        raw.run("SELECT rowid FROM Main ORDER BY Category, Title");
        raw.run("SELECT * FROM Main ORDER BY Category, Title LIMIT 1");
    }, [&] { w->mnuViewTitle->trigger(); });
    w->mnuViewTitle->trigger();
    // The views by the film's facts, each beside the same keyset read along its index.
    const struct {
        const char *name;
        QAction *item;
        const char *column;
    } factViews[] = {{"view switch (Year)", w->mnuViewYear, "Year"},
                     {"view switch (Director)", w->mnuViewDirector, "Director"}};
    for (const auto &v : factViews) {
        const QString column = QLatin1String(v.column);
        // The column is one of the two fixed names in factViews, pasted into the SQL as text.
        measure(v.name, size, [&] { v.item->trigger(); }, [&] {
            raw.run(QStringLiteral("SELECT rowid FROM Main ORDER BY %1, Title").arg(column).toUtf8().constData());
            raw.run(QStringLiteral("SELECT * FROM Main ORDER BY %1, Title LIMIT 1").arg(column).toUtf8().constData());
        }, [&] { w->mnuViewTitle->trigger(); });
        w->mnuViewTitle->trigger();
    }

    // Moves, beside reading the same rows by row id in the same order with one
    // prepared statement: a raw row read per move.
    const int moves = 1000;
    // Uses the window's own keys and present position, so the baseline reads the same films in the
    // same order. The clamp holds the position at the ends: with 10 keys at position 9, a step of
    // +1 stays on key 9.
    const auto rawMoves = [&](int step) {
        const QList<qint64> &keys = session.entries().mainRecordset().keys();
        qsizetype at = session.entries().mainRecordset().position();
        for (int i = 0; i < moves; ++i) {
            at = std::clamp<qsizetype>(at + step, 0, keys.size() - 1);
            raw.row(keys[at]);
        }
    };
    measure("Next x1000", size, [&] { for (int i = 0; i < moves; ++i) w->CmdNext->click(); }, [&] { rawMoves(1); });
    measure("Previous x1000", size, [&] { for (int i = 0; i < moves; ++i) w->CmdPrev->click(); },
            [&] { rawMoves(-1); });
    measure("First + Last x100", size, [&] {
        for (int i = 0; i < 100; ++i) {
            w->CmdFirst->click();
            w->CmdLast->click();
        }
    }, [&] {
        // First and last are one-row reads in title order and in its reverse.
        for (int i = 0; i < 100; ++i) {
            raw.run("SELECT * FROM Main ORDER BY Title, MediaNo LIMIT 1");
            raw.run("SELECT * FROM Main ORDER BY Title DESC, MediaNo DESC LIMIT 1");
        }
    });
    // Back to the first film, so later rows start from a known place.
    w->CmdFirst->click();

    // Parented to the window, which deletes it.
    auto *search = new FrmSearch(session, w.get());
    const auto goTo = [&](const char *text) {
        // true selects the mode timed by the go-to row; the criteria row below passes false.
        search->SetSearchType(true);
        search->CmbField->setCurrentText(QStringLiteral("TITLE"));
        search->txtSearchString->setText(QString::fromUtf8(text));
        search->CmdSearch_Click();
    };
    // The preparation returns to the first film, so each go-to search moves from the same place.
    measure("go-to search (TITLE 'ri')", size, [&] { goTo("ri"); },
            [&] { raw.run("SELECT rowid FROM Main WHERE Title LIKE 'ri%' ORDER BY Title, MediaNo LIMIT 1"); },
            [&] { w->CmdFirst->click(); });
    // 'Mz' as the upper bound lets titles starting with M in: "Midnight" sorts below "Mz", while
    // anything from "N" onwards falls outside.
    measure("criteria search (TITLE G-M)", size, [&] {
        search->SetSearchType(false);
        search->CmbField->setCurrentText(QStringLiteral("TITLE"));
        search->txtFrom->setText(QStringLiteral("G"));
        search->txtTo->setText(QStringLiteral("M"));
        search->CmdSearch_Click();
    }, [&] { raw.run("SELECT rowid FROM Main WHERE Title BETWEEN 'G' AND 'Mz' ORDER BY Title"); }, [&] {
        if (session.entries().CriteriaMode())
            w->CmdSearch->click(); // leaves criteria mode
    });
    // After the last repetition the window may still be in criteria mode; this click takes it out
    // before the rows that follow.
    if (session.entries().CriteriaMode())
        w->CmdSearch->click();

    // processEvents lets the browse window fill and paint inside the timing. The preparation hides
    // it, so each click starts from a hidden window.
    measure("browse fill", size, [&] { w->CmdBrowse_Click(); QApplication::processEvents(); },
            [&] { raw.run("SELECT * FROM Main ORDER BY Title, MediaNo"); }, [&] {
                if (w->browseWindow())
                    w->browseWindow()->hide();
            });
    if (w->browseWindow())
        w->browseWindow()->hide();

    auto *counts = new FrmCounts(session, w.get());
    // The row label and the baseline SQL come from tallies[t], while ours runs
    // FrmCounts::Tally(t), so this list's order decides which label goes with which tally. E.g. t
    // = 0 gives "SELECT Title, Count([Title]) AS Tally FROM Main GROUP BY Title".
    const char *tallies[] = {"Title", "Actor1", "Actor2", "Category"};
    for (int t = 0; t < 4; ++t) {
        const QByteArray sql = QByteArray("SELECT ") + tallies[t] + ", Count([" + tallies[t] + "]) AS Tally FROM Main GROUP BY " + tallies[t];
        // qPrintable's buffer lives until the end of this statement, which is long enough because
        // measure prints its row before returning.
        measure(qPrintable(QStringLiteral("counts tally %1").arg(QLatin1String(tallies[t]))), size,
                [&] { counts->runTally(FrmCounts::Tally(t)); }, [&] { raw.run(sql.constData()); });
    }
    // A click on a column of the title tally; the baseline has the database
    // group and order the same.
    counts->runTally(FrmCounts::Title);
    // Column 2 is set against ordering by the count, and column 1 against ordering by title.
    measure("counts re-sort (Count)", size, [&] { counts->Grid1_Click(2); },
            [&] { raw.run("SELECT Title, Count([Title]) AS Tally FROM Main GROUP BY Title ORDER BY Tally DESC"); });
    measure("counts re-sort (Title)", size, [&] { counts->Grid1_Click(1); },
            [&] { raw.run("SELECT Title, Count([Title]) AS Tally FROM Main GROUP BY Title ORDER BY Title DESC"); });

    w->CmdFirst->click();
    // Counts edits so each repetition saves a different title and there is always a change to
    // write. The baseline sets film 7's title to 'Bench raw7' through SQL concatenation.
    int edits = 0;
    measure("save an edit", size, [&] {
        w->txtTitle->setText(QStringLiteral("Bench edit %1").arg(++edits));
        w->CmdUpdate->click();
    }, [&] { raw.run("UPDATE Main SET Title = 'Bench raw' || rowid WHERE rowid = 7"); });

    // Enters add mode before the timing; inside the loop, each click with a title set is what is
    // timed.
    w->CmdAdd->click();
    measure("insert (add mode) x100", size, [&] {
        for (int i = 0; i < 100; ++i) {
            w->txtTitle->setText(QStringLiteral("Bench %1").arg(i));
            w->CmdAdd->click();
        }
    }, [&] {
        // Each baseline insert writes the same MediaNo and title; only the row id differs.
        for (int i = 0; i < 100; ++i)
            raw.run("INSERT INTO Main (MediaNo, Title) VALUES ('999999', 'Bench raw')");
    });
    w->LeaveAddMode(true);

    measure("delete one x100", size, [&] {
        for (int i = 0; i < 100; ++i) {
            // One Yes is queued before each click to answer that deletion's confirmation.
            feedback::testing::answerNext(feedback::Answer::Yes);
            w->CmdDelete->click();
        }
    }, [&] {
        // Removes the highest row id each time, which is the most recently inserted film, such as
        // those the insert rows just added.
        for (int i = 0; i < 100; ++i)
            raw.run("DELETE FROM Main WHERE rowid = (SELECT max(rowid) FROM Main)");
    });

    // Typing into an actor box and opening its list with 150,000 actors;
    // each time just after the list is filled, when nothing is cached yet.
    if (wanted("actor box")) {
        QStringList more;
        {
            // 146,000 names added straight through SQLite, on top of the 4000 generated, make the
            // 150,000 of the labels. Each name ends in " x" and its index, so none repeats.
            raw.run("BEGIN");
            Gen ga;
            sqlite3_stmt *st = nullptr;
            sqlite3_prepare_v2(raw.h, "INSERT INTO Actors VALUES (?)", -1, &st, nullptr);
            for (int i = 0; i < 146000; ++i) {
                const QByteArray name = QByteArray(ga.of(kFirst)) + ' ' + ga.of(kLast) + " x" + QByteArray::number(i);
                sqlite3_bind_text(st, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
                sqlite3_step(st);
                sqlite3_reset(st);
            }
            sqlite3_finalize(st);
            raw.run("COMMIT");
        }
        // Reloads the lookup lists so the actor box has the new names before any timing.
        session.lookups().GetActors();
        QApplication::processEvents();
        QComboBox *box = w->CmbActor1;
        box->setFocus();
        QApplication::processEvents();
        measure("actor box: type a key (150k)", size, [&] {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_M, Qt::NoModifier, QStringLiteral("M"));
            // The key is sent to the box's line edit when it is editable, otherwise to the box
            // itself, as a press followed by a release.
            QApplication::sendEvent(box->lineEdit() ? static_cast<QWidget *>(box->lineEdit()) : box, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_M, Qt::NoModifier, QStringLiteral("M"));
            QApplication::sendEvent(box->lineEdit() ? static_cast<QWidget *>(box->lineEdit()) : box, &release);
            QApplication::processEvents();
        }, [&] { raw.run("SELECT Actors FROM Actors WHERE Actors LIKE 'M%' ORDER BY Actors LIMIT 20"); }, [&] {
            if (box->lineEdit())
                box->lineEdit()->clear();
            session.lookups().GetActors();
            QApplication::processEvents();
        });
        measure("actor box: open list (150k)", size, [&] {
            box->showPopup();
            QApplication::processEvents();
        }, [&] { raw.run("SELECT Actors FROM Actors ORDER BY Actors LIMIT 40"); }, [&] {
            // Closes the list and reloads the actors, so each opening starts from a freshly filled
            // list.
            box->hidePopup();
            session.lookups().GetActors();
            QApplication::processEvents();
        });
        // Leaves the popup closed and the first film shown for the rows after.
        box->hidePopup();
        w->CmdFirst->click();
    }

    // The report preview: Print to Screen of the full report until its first
    // page is shown, then the peak memory after paging through 100 pages.
    if (wanted("preview") && !qEnvironmentVariableIsSet("BENCH_NO_PREVIEW")) {
        reports::ReportEngine engine(session.connection(), w.get());
        engine.ReportFileName = QStringLiteral(REELQUIST_TEMPLATES "/Cinefile1.Rpt");
        engine.Destination = reports::OutputTo::Window;
        engine.SortFields[0] = QStringLiteral("+{Main.Title}");
        engine.Formulas[0] = QStringLiteral("TxtTitle = 'View by Title'");
        QPointer<reports::ReportPreview> shown;
        // The hook records each preview and shows it. The QPointer becomes null if the preview is
        // deleted, which the checks below rely on.
        reports::hooks().showPreview = [&](reports::ReportPreview *p) {
            shown = p;
            p->show();
        };
        double peakMb = 0;
        int pagesSeen = 0;
        std::vector<double> first, base, paging;
        for (int i = 0; i < repetitions(); ++i) {
            QApplication::processEvents();
            // The peak restarts before each repetition, and the largest peak over all repetitions
            // is kept.
            resetPeak();
            first.push_back(seconds([&] {
                engine.PrintReport();
                if (shown)
                    shown->grab(); // painted: the first page is on the screen
            }));
            // The first-page baseline reads the first 60 films in report order.
            base.push_back(seconds([&] { raw.run("SELECT * FROM Main ORDER BY Title, rowid LIMIT 60"); }));
            paging.push_back(seconds([&] {
                // Up to 100 next-page steps, each one painted; the loop stops if the preview is
                // gone.
                for (int p = 0; p < 100 && shown; ++p) {
                    shown->actNext->trigger();
                    QApplication::processEvents();
                    shown->grab();
                }
            }));
            if (shown)
                pagesSeen = shown->currentPage();
            peakMb = std::max(peakMb, statusKb("VmHWM:") / 1024.0);
            // Deleting through the QPointer's data does nothing once it is null, so the next
            // repetition starts with no preview open.
            delete shown.data();
            QApplication::processEvents();
        }
        printRow("preview: first page", size, first, base);
        // Paging has no baseline, so its ratio is 0.00, and the peak printed is the largest over
        // the repetitions.
        printRow(qPrintable(QStringLiteral("preview: 100 pages (to %1)").arg(pagesSeen)), size, paging, {}, peakMb);
        // Restored here because the hook captures locals of this block.
        reports::restoreDefaultHooks();
    }

    // Reports: every page rendered to a PDF file; per page, beside reading the
    // same rows in report order.
    if (size <= 100000 && wanted("report ") && !qEnvironmentVariableIsSet("BENCH_NO_PDF")) {
        for (const char *tmpl : {"Cinefile2.Rpt", "Cinefile1.Rpt"}) {
            reports::RunSettings settings;
            settings.templatePath = QStringLiteral(REELQUIST_TEMPLATES) + QLatin1Char('/') + QLatin1String(tmpl);
            settings.sortFields = {QStringLiteral("+{Main.Title}")};
            settings.formulas = {QStringLiteral("TxtTitle = 'View by Title'")};
            reports::RenderResult result;
            std::vector<double> ours, base, oursPage, basePage;
            for (int i = 0; i < repetitions(); ++i) {
                ours.push_back(seconds([&] {
                    const reports::PreparedReport r = reports::prepareReport(session.connection(), settings);
                    result = reports::renderToPdf(r, home + QStringLiteral("bench.pdf"));
                }));
                base.push_back(seconds([&] { raw.run("SELECT * FROM Main ORDER BY Title"); }));
                // At least 1, so a report with no pages does not divide by zero; e.g. 2.0 s for
                // 400 pages gives 5 ms a page.
                const int pages = std::max(1, result.pages);
                oursPage.push_back(ours.back() / pages);
                basePage.push_back(base.back() / pages);
            }
            // The page count in the label is that of the last repetition.
            printRow(qPrintable(QStringLiteral("report %1, %2 pages").arg(QLatin1String(tmpl)).arg(result.pages)),
                     size, ours, base);
            printRow("  per page", size, oursPage, basePage);
        }
        QFile::remove(home + QStringLiteral("bench.pdf"));
    }

    // The raw connection closes before fresh replaces the file; the session then reopens the new
    // copy.
    raw.close();
    fresh();
    session.InitializeDatabase();
    const QString baseCopy = home + QStringLiteral("base.mdb");
    // There is no preparation for ours. The baseline's preparation removes the copy, because
    // VACUUM INTO needs a target that does not exist or is empty.
    measure("Repair/Compact", size, [&] {
        feedback::testing::answerNext(feedback::Answer::Yes);
        session.commands().RepairDatabase(true);
    }, [&] {
        Raw r(work);
        r.run(("VACUUM INTO '" + baseCopy.toUtf8() + "'").constData());
    }, {}, [&] { QFile::remove(baseCopy); });
    QFile::remove(baseCopy);

    // Two Yes answers are queued for the two confirmations of deleting everything.
    measure("Delete All Records", size, [&] {
        feedback::testing::answerNext(feedback::Answer::Yes);
        feedback::testing::answerNext(feedback::Answer::Yes);
        w->DeleteAllRecords();
    }, [&] {
        Raw r(work);
        r.run("BEGIN");
        r.run("DELETE FROM Main");
        r.run("COMMIT");
        r.run(("VACUUM INTO '" + baseCopy.toUtf8() + "'").constData());
    }, [&] {
        // Before each of our runs, the file is replaced with a full one and reopened, and the
        // window's record count is set from the reopened recordset.
        session.connection().close();
        fresh();
        session.InitializeDatabase();
        session.entries().setRecordCount(session.entries().mainRecordset().recordCount());
    }, [&] {
        // Closes the session's connection before replacing the file, and removes the last VACUUM
        // INTO copy.
        session.connection().close();
        fresh();
        QFile::remove(baseCopy);
    });
    QFile::remove(baseCopy);
    // The window goes first, then its session, then the global state, then the working file.
    w.reset();
    sessionOwner.reset();
    resetModMain();
    QFile::remove(work);
}

// Bringing a catalogue of the first layout up to date (step 2: Main rebuilt
// with its identity), beside the same rebuild typed into SQLite: the table
// made anew, the rows copied in one INSERT ... SELECT, the indexes made, in
// one transaction. Ours also keeps the copy of the file first (written and
// synced) and reports its progress.
void benchUpgrade(int size, const QString &dir)
{
    const QString home = dir + QStringLiteral("/%1/").arg(size);
    QDir().mkpath(home);
    // A separate master in the first layout, kept between runs like the main one.
    const QString master = home + QStringLiteral("master-first-layout.mdb");
    if (!QFile::exists(master)) {
        std::fprintf(stderr, "generating %d films in the first layout...\n", size);
        generate(master, size, true);
    }
    const QString work = home + QStringLiteral("upgrade.mdb");
    // Removes every file in the size's directory whose name starts with "upgrade", so anything
    // left from an upgrade run goes as well, then copies the master in.
    const auto fresh = [&] {
        QDir d(home);
        for (const QString &f : d.entryList({QStringLiteral("upgrade*")}, QDir::Files))
            d.remove(f);
        QFile::copy(master, work);
    };
    // Counts progress callbacks over all timed upgrades; the total is averaged below.
    qint64 reports = 0;
    measure("upgrade to version 2", size, [&] {
        db::Connection c;
        c.open(work);
        // A result other than version 2 means nothing was upgraded, and the timing then is not of
        // an upgrade.
        const db::upgrade::Result r = db::upgrade::run(c, [&](qint64, qint64) { ++reports; });
        if (r.to != 2)
            std::fprintf(stderr, "the upgrade did not run\n");
    }, [&] {
        Raw r(work);
        const QString t = QStringLiteral(" TEXT COLLATE UNOCASE");
        // For column names A and B, the CREATE below gets "A TEXT COLLATE UNOCASE, B TEXT COLLATE
        // UNOCASE", while nine holds "A, B" for the copy.
        const QString nine = db::mainColumnNames().join(QStringLiteral(", "));
        r.c.setStatementTimeLimit(0); // as the upgrade runs
        r.run("BEGIN");
        r.run(QStringLiteral("CREATE TABLE Main2 (%1, FilmId INTEGER PRIMARY KEY AUTOINCREMENT)")
                  .arg(db::mainColumnNames().join(t + QStringLiteral(", ")) + t)
                  .toUtf8()
                  .constData());
        // The old row ids become FilmId values, copied in row id order.
        r.run(QStringLiteral("INSERT INTO Main2 (%1, FilmId) SELECT %1, rowid FROM Main ORDER BY rowid")
                  .arg(nine)
                  .toUtf8()
                  .constData());
        r.run("DROP TABLE Main");
        r.run("ALTER TABLE Main2 RENAME TO Main");
        // Runs the five schema statements that come after its first one, once the rename is done.
        for (const QString &s : db::sql::schema().mid(1, 5))
            r.run(s.toUtf8().constData());
        // The same version number that the check on our result expects.
        r.run("PRAGMA user_version = 2");
        r.run("COMMIT");
    }, fresh, fresh);
    // E.g. 50 reports over 5 repetitions print 10. If BENCH_ONLY skips the row, this prints 0.
    std::fprintf(stderr, "progress reports per upgrade: %lld\n", qlonglong(reports / std::max(1, repetitions())));
    QDir d(home);
    for (const QString &f : d.entryList({QStringLiteral("upgrade*")}, QDir::Files))
        d.remove(f);
}

void benchAccess(const QString &fixture, const QString &dir)
{
    const QString home = dir + QStringLiteral("/access/");
    // Starts from an empty directory on each run.
    QDir(home).removeRecursively();
    QDir().mkpath(home);
    // The largest fixture holds no catalogue: the conversion reads it whole and
    // then refuses it, which is the reading side of a conversion.
    QFile::copy(fixture, home + QStringLiteral("Cinefile.mdb"));
    // Only a DbError is caught, since refusing the file is how the conversion ends here.
    const double ours = seconds([&] {
        try {
            db::convertAccessCatalogue(home + QStringLiteral("Cinefile.mdb"));
        } catch (const db::DbError &) {
        }
    });
    // The baseline exports one table of the fixture with the mdb-export command and waits up to 60
    // seconds.
    const double base = seconds([&] {
        QProcess p;
        p.start(QStringLiteral("mdb-export"), {fixture, QStringLiteral("Orders")});
        p.waitForFinished(60000);
    });
    // Size 0, because the fixture is not a generated catalogue.
    row("Access fixture read (nwind)", 0, ours, base);
}

// The Loans window opening (its list read and laid into its model, sorted
// overdue first, and shown) with `out` films on loan among `size`, beside
// stepping the same statement in SQLite and reading every column.
void benchLoans(int size, int out, const QString &dir)
{
    const QString home = dir + QStringLiteral("/loans-%1/").arg(size);
    QDir().mkpath(home);
    const QString master = home + QStringLiteral("master.mdb");
    // The loans master is made once from the films master of the same size, which is generated if
    // absent. It is upgraded so that films carry the FilmId that the lending statement binds.
    if (!QFile::exists(master)) {
        const QString films = dir + QStringLiteral("/%1/master.mdb").arg(size);
        if (!QFile::exists(films)) {
            std::fprintf(stderr, "generating %d films...\n", size);
            QDir().mkpath(QFileInfo(films).path());
            generate(films, size);
        }
        QFile::copy(films, master);
        db::Connection c;
        c.open(master);
        db::upgrade::run(c);
        // Every (size / out)-th film out, lent over the last 60 days, one in
        // three due already; some returned loans as history.
        db::Transaction t(c);
        QSqlQuery ids = c.prepare(QStringLiteral("SELECT FilmId FROM Main ORDER BY FilmId"));
        ids.exec();
        Gen g;
        const QDate today = QDate::currentDate();
        qint64 n = 0, lent = 0;
        // With size 100,000 and out 10,000, the 1st, 11th, 21st and so on film in FilmId order are
        // lent, stopping after 10,000 loans.
        while (ids.next() && lent < out) {
            if (n++ % (size / out))
                continue;
            // Lent between 0 and 59 days ago.
            const QDate on = today.addDays(-g.pick(60));
            // One chance in three of a due date 1 to 20 days past; otherwise due today or up to 29
            // days ahead. All dates are relative to the day the master was made.
            const QVariant due = g.pick(3) == 0 ? QVariant(today.addDays(-1 - g.pick(20)).toString(Qt::ISODate))
                                                : QVariant(today.addDays(g.pick(30)).toString(Qt::ISODate));
            const QString who = QStringLiteral("%1 %2").arg(QLatin1String(g.of(kFirst)), QLatin1String(g.of(kLast)));
            c.execute(db::sql::kLend, {ids.value(0), who, on.toString(Qt::ISODate), due});
            // Adds the borrower's name only if it is not already there; the name is bound twice.
            c.execute(QStringLiteral("INSERT INTO Borrowers (Name) SELECT ? WHERE NOT EXISTS (SELECT 1 FROM "
                                     "Borrowers WHERE Name = ?)"),
                      {who, who});
            ++lent;
        }
        ids.finish();
        t.commit();
    }
    const QString work = home + QStringLiteral("Cinefile.mdb");
    QFile::remove(work);
    QFile::copy(master, work);
    resetModMain();
    feedback::testing::enable();
    modMain().AppPath = home;
    modMain().endProcess = [] {};
    InitAboutTexts();
    auto session = std::make_unique<CatalogueSession>();
    auto w = std::make_unique<FrmMain>(*session);
    w->Form_Load();
    Raw raw(work);
    measure("Loans window (open loans)", size, [&] {
        w->mnuLoansList->trigger();
        QApplication::processEvents();
    }, [&] { raw.run(db::sql::loanList(false).toUtf8().constData()); }, [&] {
        // Hides the window before each repetition, so every trigger opens it from hidden.
        if (w->loansWindow())
            w->loansWindow()->hide();
    });
    // The count is the loans window's model rows after the last repetition.
    std::printf("  (%lld films on loan)\n", static_cast<long long>(w->loansWindow()->model()->rowCount()));
    raw.close();
    w.reset();
    session.reset();
    resetModMain();
    QFile::remove(work);
}

} // namespace

int main(int argc, char *argv[])
{
    // Set before QApplication is built, so no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    // Falls back to a fixed directory under /tmp when the variable is unset.
    const QString dir = qEnvironmentVariable("REELQUIST_BENCH_DIR", QStringLiteral("/tmp/reelquist-bench"));
    // --generate makes a size's master only if it is absent, and times nothing.
    if (args.size() == 2 && args[0] == QLatin1String("--generate")) {
        const QString master = dir + QStringLiteral("/%1/master.mdb").arg(args[1].toInt());
        QDir().mkpath(QFileInfo(master).path());
        if (!QFile::exists(master))
            generate(master, args[1].toInt());
        return 0;
    }
    if (args.size() == 2 && args[0] == QLatin1String("--size")) {
        benchSize(args[1].toInt(), dir);
        return 0;
    }
    // Block-scope declarations let main call these runners by name; each returns main's exit code.
    int benchCsv(int size, const QString &dir); // bench_csv.cpp
    if (args.size() == 2 && args[0] == QLatin1String("--csv"))
        return benchCsv(args[1].toInt(), dir);
    int benchCsvMatches(int size, const QString &dir); // bench_csv.cpp
    if (args.size() == 2 && args[0] == QLatin1String("--csv-matches"))
        return benchCsvMatches(args[1].toInt(), dir);
    int benchCovers(int size, const QString &dir); // bench_covers.cpp
    if (args.size() == 2 && args[0] == QLatin1String("--covers"))
        return benchCovers(args[1].toInt(), dir);
    if (args.size() == 2 && args[0] == QLatin1String("--upgrade")) {
        // Only these runners print a header of their own; --size prints none, because the parent
        // process prints it.
        header();
        benchUpgrade(args[1].toInt(), dir);
        return 0;
    }
    if (args.size() == 2 && args[0] == QLatin1String("--loans")) {
        header();
        benchLoans(args[1].toInt(), 10000, dir);
        return 0;
    }
    if (args.size() == 2 && args[0] == QLatin1String("--access")) {
        benchAccess(args[1], dir);
        return 0;
    }
    // Default sizes; any other arguments are taken as sizes, e.g. "bench 5000 20000" runs those
    // two. Text that is not a number becomes 0 through toInt.
    QList<int> sizes{10000, 100000, 1000000};
    if (!args.isEmpty()) {
        sizes.clear();
        for (const QString &a : args)
            sizes << a.toInt();
    }
    // One header for all sizes; each child started with --size prints only its rows, and they are
    // forwarded here.
    header();
    // Each size in a process of its own, so its peak memory is its own.
    for (int size : sizes) {
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--size"), QString::number(size)});
        // Waits with no time limit, so sizes run one after another.
        p.waitForFinished(-1);
    }
    const QString fixture = QStringLiteral(REELQUIST_ACCESS_FIXTURE);
    // The Access row runs only where the fixture file exists, also in a child process of its own.
    if (QFile::exists(fixture)) {
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--access"), fixture});
        p.waitForFinished(-1);
    }
    return 0;
}
