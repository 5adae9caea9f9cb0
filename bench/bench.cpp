// reelquist-bench: times what the windows do on catalogues of 10,000,
// 100,000 and 1,000,000 films, each beside a raw SQLite baseline doing the
// same work in the same run. See bench/README.md.
#include "app/Feedback.h"
#include "app/ModMain.h"
#include "db/AccessImport.h"
#include "db/CatalogueSchema.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "ui/find/FrmBrowse.h"
#include "ui/find/FrmCounts.h"
#include "ui/find/FrmSearch.h"
#include "session/CatalogueSession.h"
#include "ui/main/FrmMain.h"
#include "reports/ReportRenderer.h"

#include <sqlite3.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlDriver>
#include <QSqlQuery>

#include <cstdio>
#include <functional>
#include <random>

namespace {

double seconds(const std::function<void()> &fn)
{
    QElapsedTimer t;
    t.start();
    fn();
    return t.nsecsElapsed() / 1e9;
}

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

void row(const char *op, int size, double ours, double base)
{
    std::printf("%-28s %9d %10.4f %10.4f %7.2f %8.1f\n", op, size, ours, base, base > 0 ? ours / base : 0.0,
                peakKb() / 1024.0);
    std::fflush(stdout);
}

// ---- the catalogue generator -------------------------------------------------

struct Gen {
    std::mt19937 rng{20261212};
    int pick(int n) { return int(rng() % unsigned(n)); }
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

void generate(const QString &path, int n)
{
    Gen g;
    db::createCatalogue(path);
    db::Connection c;
    c.open(path);
    // Thousands of actors: first name, last name and a number of films.
    QStringList actors;
    for (int i = 0; i < 4000; ++i)
        actors << QStringLiteral("%1 %2%3").arg(QLatin1String(g.of(kFirst)), QString::fromUtf8(g.of(kLast)),
                                                i < 1440 ? QString() : QStringLiteral(" %1").arg(i));
    c.beginTransaction();
    for (const QString &a : actors)
        c.execute(QStringLiteral("INSERT INTO Actors VALUES (?)"), {a});
    QSqlQuery q = c.prepare(QStringLiteral("INSERT INTO Main VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    const QString stars = QStringLiteral("*****");
    for (int i = 1; i <= n; ++i) {
        QString title = QString::fromUtf8(g.of(kWords));
        while (title.size() < 8 + g.pick(14))
            title += QLatin1Char(' ') + QString::fromUtf8(g.of(kWords));
        title = title.left(30);
        QString description;
        const int words = 5 + g.pick(40);
        for (int w = 0; w < words; ++w)
            description += QString::fromUtf8(g.of(kWords)).toLower() + QLatin1Char(' ');
        const auto maybeNull = [&](const QString &v) { return g.pick(50) == 0 ? QVariant() : QVariant(v); };
        q.bindValue(0, QString::number(i).rightJustified(6, QLatin1Char('0')));
        q.bindValue(1, QLatin1String(g.of(kTypes)));
        q.bindValue(2, stars.left(1 + g.pick(5)));
        q.bindValue(3, title);
        q.bindValue(4, maybeNull(QLatin1String(g.of(kCategories))));
        q.bindValue(5, maybeNull(QLatin1String(g.of(kRated))));
        q.bindValue(6, actors[g.pick(int(actors.size()))]);
        q.bindValue(7, maybeNull(actors[g.pick(int(actors.size()))]));
        q.bindValue(8, maybeNull(description.trimmed().left(275)));
        if (!q.exec())
            throw db::DbError(db::ErrUnspecified, QStringLiteral("generating failed"));
    }
    c.commit();
}

// ---- the raw baseline ------------------------------------------------------------

struct Raw {
    db::Connection c; // the same file, the same collation, no layer above it
    sqlite3 *h = nullptr;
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
        for (int i = 0; i < texts.size(); ++i)
            sqlite3_bind_text(st, i + 1, texts[i].constData(), int(texts[i].size()), SQLITE_TRANSIENT);
        qint64 rows = 0;
        qint64 bytes = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            ++rows;
            for (int i = 0; i < sqlite3_column_count(st); ++i)
                bytes += sqlite3_column_bytes(st, i);
        }
        m_bytes += bytes; // keeps the reads from being optimised away
        sqlite3_finalize(st);
        return rows;
    }
};

void benchSize(int size, const QString &dir)
{
    const QString home = dir + QStringLiteral("/%1/").arg(size);
    QDir().mkpath(home);
    const QString master = home + QStringLiteral("master.mdb");
    if (!QFile::exists(master)) {
        std::fprintf(stderr, "generating %d films...\n", size);
        generate(master, size);
    }
    const QString work = home + QStringLiteral("Cinefile.mdb");
    const auto fresh = [&] {
        QFile::remove(work);
        QFile::remove(home + QStringLiteral("Cinefile.BAK"));
        QFile::copy(master, work);
    };
    fresh();

    resetModMain();
    feedback::testing::enable();
    ModMain &g = modMain();
    g.AppPath = home;
    g.endProcess = [] {};
    InitAboutTexts();

    CatalogueSession session;
    auto w = std::make_unique<FrmMain>(session); // building the widgets is not the catalogue's work
    const double openOurs = seconds([&] { w->Form_Load(); });
    double openBase;
    {
        openBase = seconds([&] {
            Raw r(work);
            r.run("SELECT rowid FROM Main ORDER BY Title, MediaNo");
            r.run("SELECT Category FROM Category");
            r.run("SELECT MediaType FROM MediaType");
            r.run("SELECT Rated FROM Rated");
            r.run("SELECT Actors FROM Actors");
            r.run("SELECT * FROM Main ORDER BY Title, MediaNo LIMIT 1");
        });
    }
    row("open, first entry", size, openOurs, openBase);
    if (qEnvironmentVariableIsSet("BENCH_DETAIL")) {
        row("  GetActors", size, seconds([&] { session.GetActors(); }), 0);
        row("  GetCategory", size, seconds([&] { session.GetCategory(); }), 0);
        row("  SetViewOrder", size, seconds([&] { session.SetViewOrder(QStringLiteral("Title")); }), 0);
        row("  GetOptions", size, seconds([&] { session.GetOptions(); }), 0);
    }
    w->show();
    QApplication::setActiveWindow(w.get());
    QApplication::processEvents();

    Raw raw(work);
    row("view switch (Category)", size, seconds([&] { w->mnuViewCategory->trigger(); }),
        seconds([&] { raw.run("SELECT rowid FROM Main ORDER BY Category, Title"); raw.run("SELECT * FROM Main ORDER BY Category, Title LIMIT 1"); }));
    w->mnuViewTitle->trigger();

    const int moves = 1000;
    row("Next x1000", size, seconds([&] { for (int i = 0; i < moves; ++i) w->CmdNext->click(); }), seconds([&] {
        for (int i = 1; i <= moves; ++i)
            raw.run("SELECT * FROM Main WHERE rowid = ?", {QByteArray::number(i)});
    }));
    row("Previous x1000", size, seconds([&] { for (int i = 0; i < moves; ++i) w->CmdPrev->click(); }), seconds([&] {
        for (int i = 1; i <= moves; ++i)
            raw.run("SELECT * FROM Main WHERE rowid = ?", {QByteArray::number(i)});
    }));
    row("First + Last", size, seconds([&] { w->CmdFirst->click(); w->CmdLast->click(); }), seconds([&] {
        raw.run("SELECT * FROM Main ORDER BY Title, MediaNo LIMIT 1");
        raw.run("SELECT * FROM Main ORDER BY Title DESC, MediaNo DESC LIMIT 1");
    }));

    auto *search = new FrmSearch(session, w.get());
    const auto goTo = [&](const char *text) {
        search->SetSearchType(true);
        search->CmbField->setCurrentText(QStringLiteral("TITLE"));
        search->txtSearchString->setText(QString::fromUtf8(text));
        search->CmdSearch_Click();
    };
    row("go-to search (TITLE 'ri')", size, seconds([&] { goTo("ri"); }),
        seconds([&] { raw.run("SELECT rowid FROM Main WHERE Title LIKE 'ri%' ORDER BY Title, MediaNo LIMIT 1"); }));
    row("criteria search (TITLE G-M)", size, seconds([&] {
        search->SetSearchType(false);
        search->CmbField->setCurrentText(QStringLiteral("TITLE"));
        search->txtFrom->setText(QStringLiteral("G"));
        search->txtTo->setText(QStringLiteral("M"));
        search->CmdSearch_Click();
    }), seconds([&] { raw.run("SELECT rowid FROM Main WHERE Title BETWEEN 'G' AND 'Mz' ORDER BY Title"); }));
    w->CmdSearch->click(); // reset

    row("browse fill", size, seconds([&] { w->CmdBrowse_Click(); QApplication::processEvents(); }),
        seconds([&] { raw.run("SELECT * FROM Main ORDER BY Title, MediaNo"); }));
    if (w->browseWindow())
        w->browseWindow()->hide();

    auto *counts = new FrmCounts(session, w.get());
    const char *tallies[] = {"Title", "Actor1", "Actor2", "Category"};
    for (int t = 0; t < 4; ++t) {
        const QByteArray sql = QByteArray("SELECT ") + tallies[t] + ", Count([" + tallies[t] + "]) AS Tally FROM Main GROUP BY " + tallies[t];
        row(qPrintable(QStringLiteral("counts tally %1").arg(QLatin1String(tallies[t]))), size,
            seconds([&] { counts->runTally(FrmCounts::Tally(t)); }), seconds([&] { raw.run(sql.constData()); }));
    }

    w->CmdFirst->click();
    row("save an edit", size, seconds([&] {
        w->txtTitle->setText(w->txtTitle->text() + QStringLiteral("!"));
        w->CmdUpdate->click();
    }), seconds([&] { raw.run("UPDATE Main SET Title = Title || '!' WHERE rowid = 7"); }));

    w->CmdAdd->click();
    row("insert (add mode) x100", size, seconds([&] {
        for (int i = 0; i < 100; ++i) {
            w->txtTitle->setText(QStringLiteral("Bench %1").arg(i));
            w->CmdAdd->click();
        }
    }), seconds([&] {
        for (int i = 0; i < 100; ++i)
            raw.run("INSERT INTO Main (MediaNo, Title) VALUES ('999999', 'Bench raw')");
    }));
    w->LeaveAddMode(true);

    row("delete one x100", size, seconds([&] {
        for (int i = 0; i < 100; ++i) {
            feedback::testing::answerNext(feedback::Answer::Yes);
            w->CmdDelete->click();
        }
    }), seconds([&] {
        for (int i = 0; i < 100; ++i)
            raw.run("DELETE FROM Main WHERE rowid = (SELECT max(rowid) FROM Main)");
    }));

    // Reports: every page rendered to a PDF file; per page, beside reading the
    // same rows in report order.
    if (size <= 100000) {
        for (const char *tmpl : {"Cinefile2.Rpt", "Cinefile1.Rpt"}) {
            reports::RunSettings settings;
            settings.templatePath = QStringLiteral(REELQUIST_TEMPLATES) + QLatin1Char('/') + QLatin1String(tmpl);
            settings.sortFields = {QStringLiteral("+{Main.Title}")};
            settings.formulas = {QStringLiteral("TxtTitle = 'View by Title'")};
            reports::RenderResult result;
            const double ours = seconds([&] {
                const reports::PreparedReport r = reports::prepareReport(session.CatalogueConnection, settings);
                result = reports::renderToPdf(r, home + QStringLiteral("bench.pdf"));
            });
            const double base = seconds([&] { raw.run("SELECT * FROM Main ORDER BY Title"); });
            const int pages = std::max(1, result.pages);
            row(qPrintable(QStringLiteral("report %1, %2 pages").arg(QLatin1String(tmpl)).arg(pages)), size, ours, base);
            row("  per page (ms)", size, ours * 1000 / pages, base * 1000 / pages);
        }
        QFile::remove(home + QStringLiteral("bench.pdf"));
    }

    raw.c.close();
    fresh();
    session.InitializeDatabase();
    row("Repair/Compact", size, seconds([&] {
        feedback::testing::answerNext(feedback::Answer::Yes);
        session.RepairDatabase(true);
    }), seconds([&] {
        Raw r(work);
        QFile::remove(home + QStringLiteral("base.mdb"));
        r.run(("VACUUM INTO '" + (home + QStringLiteral("base.mdb")).toUtf8() + "'").constData());
    }));
    QFile::remove(home + QStringLiteral("base.mdb"));

    fresh();
    session.InitializeDatabase();
    session.setRecordCount(session.MainRecordset.recordCount());
    const double delOurs = seconds([&] {
        feedback::testing::answerNext(feedback::Answer::Yes);
        feedback::testing::answerNext(feedback::Answer::Yes);
        w->DeleteAllRecords();
    });
    session.CatalogueConnection.close();
    fresh();
    const double delBase = seconds([&] {
        Raw r(work);
        r.run("BEGIN");
        r.run("DELETE FROM Main");
        r.run("COMMIT");
        QFile::remove(home + QStringLiteral("base.mdb"));
        r.run(("VACUUM INTO '" + (home + QStringLiteral("base.mdb")).toUtf8() + "'").constData());
    });
    QFile::remove(home + QStringLiteral("base.mdb"));
    row("Delete All Records", size, delOurs, delBase);
    w.reset();
    resetModMain();
    QFile::remove(work);
}

void benchAccess(const QString &fixture, const QString &dir)
{
    const QString home = dir + QStringLiteral("/access/");
    QDir(home).removeRecursively();
    QDir().mkpath(home);
    // The largest fixture holds no catalogue: the conversion reads it whole and
    // then refuses it, which is the reading side of a conversion.
    QFile::copy(fixture, home + QStringLiteral("Cinefile.mdb"));
    const double ours = seconds([&] {
        try {
            db::convertAccessCatalogue(home + QStringLiteral("Cinefile.mdb"));
        } catch (const db::DbError &) {
        }
    });
    const double base = seconds([&] {
        QProcess p;
        p.start(QStringLiteral("mdb-export"), {fixture, QStringLiteral("Orders")});
        p.waitForFinished(60000);
    });
    row("Access fixture read (nwind)", 0, ours, base);
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const QString dir = qEnvironmentVariable("REELQUIST_BENCH_DIR", QStringLiteral("/tmp/reelquist-bench"));
    if (args.size() == 2 && args[0] == QLatin1String("--size")) {
        benchSize(args[1].toInt(), dir);
        return 0;
    }
    int benchCsv(int size, const QString &dir); // bench_csv.cpp
    if (args.size() == 2 && args[0] == QLatin1String("--csv"))
        return benchCsv(args[1].toInt(), dir);
    if (args.size() == 2 && args[0] == QLatin1String("--access")) {
        benchAccess(args[1], dir);
        return 0;
    }
    QList<int> sizes{10000, 100000, 1000000};
    if (!args.isEmpty()) {
        sizes.clear();
        for (const QString &a : args)
            sizes << a.toInt();
    }
    std::printf("%-28s %9s %10s %10s %7s %8s\n", "operation", "films", "ours s", "base s", "ratio", "peak MB");
    std::fflush(stdout);
    // Each size in a process of its own, so its peak memory is its own.
    for (int size : sizes) {
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--size"), QString::number(size)});
        p.waitForFinished(-1);
    }
    const QString fixture = QStringLiteral(REELQUIST_ACCESS_FIXTURE);
    if (QFile::exists(fixture)) {
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--access"), fixture});
        p.waitForFinished(-1);
    }
    return 0;
}
