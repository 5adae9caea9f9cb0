// reelquist-bench --covers SIZE: covers at a chosen size. The catalogue of
// that size (generated as the other rows' is) gets a cover for every film,
// made here: 64 different pictures of 300 by 450 pixels, as a user's posters
// often are, stored as the program stores them (kept as given, thumbnail
// beside). Each row runs ours and a raw SQLite baseline interleaved.
#include "app/Feedback.h"
#include "app/ModMain.h"
#include "db/Connection.h"
#include "db/Covers.h"
#include "db/Upgrade.h"
#include "session/CatalogueSession.h"
#include "ui/find/CoverGrid.h"
#include "ui/find/FrmBrowse.h"
#include "ui/main/CoverBox.h"
#include "ui/main/FrmMain.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListView>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QSqlDriver>
#include <QSqlQuery>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Runs fn once and returns the wall time in seconds from the nanosecond count, so the same helper
// times a single click or a whole batch.
double secondsOf(const std::function<void()> &fn)
{
    QElapsedTimer t;
    t.start();
    fn();
    return t.nsecsElapsed() / 1e9;
}

// Takes the vector by value so sorting leaves the caller's samples in run order. An empty vector
// gives 0; an even count averages the two middle values, e.g. {1, 3, 4, 9} gives 3.5.
double medianOf(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Formats the smallest and largest sample, times scale, to two decimals, e.g. {0.0012, 0.0030}
// with scale 1000 gives "(1.20-3.00)". An empty vector gives an empty array, so the column prints
// blank.
QByteArray range(const std::vector<double> &v, double scale)
{
    if (v.empty())
        return {};
    const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
    return "(" + QByteArray::number(*lo * scale, 'f', 2) + '-' + QByteArray::number(*hi * scale, 'f', 2) + ")";
}

// Reads /proc/self/status and returns the first number after the given label, in kB as that file
// lists it. Returns 0 when the file can't be opened or the label is absent.
long residentKb(const char *field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').first().toLong();
    return 0;
}

void report(const char *op, int size, const std::vector<double> &ours, const std::vector<double> &base)
{
    // Ratios pair run i of ours with run i of the baseline and skip pairs whose baseline took no
    // measurable time, so the ratio spread reflects runs taken side by side.
    std::vector<double> ratios;
    for (size_t i = 0; i < ours.size() && i < base.size(); ++i)
        if (base[i] > 0)
            ratios.push_back(ours[i] / base[i]);
    const double mo = medianOf(ours), mb = medianOf(base);
    // Times print in milliseconds. The headline ratio is median over median, or 0 when the
    // baseline median is 0. The last column is the peak resident size, converted from kB to MB.
    std::printf("%-30s %8d %10.2f %17s %10.2f %17s %6.2f %13s %7.1f\n", op, size, mo * 1000, range(ours, 1000).constData(),
                mb * 1000, range(base, 1000).constData(), mb > 0 ? mo / mb : 0.0, range(ratios, 1).constData(),
                residentKb("VmHWM:") / 1024.0);
    std::fflush(stdout);
}

int reps()
{
    // BENCH_REPS sets the repetitions; unset, unparsable or below 1 falls back to 5. The loop in
    // interleaved calls this on every test, so the variable is read each time.
    const int n = qEnvironmentVariableIntValue("BENCH_REPS");
    return n >= 1 ? n : 5;
}

// Ours and the baseline taking turns going first.
void interleaved(const char *op, int size, const std::function<void()> &ours, const std::function<void()> &base,
                 const std::function<void()> &before = {})
{
    // Even repetitions run ours first and odd ones the baseline first, so warmth left by the
    // previous run favours neither side. before runs only ahead of ours, outside its timing.
    std::vector<double> o, b;
    for (int i = 0; i < reps(); ++i) {
        const auto runOurs = [&] {
            if (before)
                before();
            o.push_back(secondsOf(ours));
        };
        const auto runBase = [&] { b.push_back(secondsOf(base)); };
        if (i % 2) {
            runBase();
            runOurs();
        } else {
            runOurs();
            runBase();
        }
    }
    report(op, size, o, b);
}

// Draws a picture fixed by n. The generator seeded with n + 1 picks the gradient hues and 40
// translucent ellipses, so the same n gives the same drawing and 64 values of n give 64 different
// ones.
QByteArray poster(int n, int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    QRandomGenerator rng(quint32(n) + 1);
    const QColor top = QColor::fromHsv(int(rng.bounded(360)), 200, 120), bottom = QColor::fromHsv(int(rng.bounded(360)), 160, 230);
    QPainter p(&image);
    QLinearGradient g(0, 0, 0, h);
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.fillRect(image.rect(), g);
    for (int i = 0; i < 40; ++i) {
        p.setBrush(QColor::fromHsv(int(rng.bounded(360)), 120, 200, 120));
        p.setPen(Qt::NoPen);
        // Radii are at least 4 pixels; at 300 by 450 they reach 53 across (bounded(50) + 4) and 59
        // down (bounded(56) + 4).
        p.drawEllipse(QPoint(int(rng.bounded(w)), int(rng.bounded(h))), int(rng.bounded(w / 6)) + 4,
                      int(rng.bounded(h / 8)) + 4);
    }
    p.setPen(Qt::white);
    p.setFont(QFont(QStringLiteral("Sans"), w / 12, QFont::Bold));
    // The label sits in the top half, inset 10 pixels, in a font scaled to the width: 25 points at
    // 300 wide.
    p.drawText(image.rect().adjusted(10, 10, -10, -h / 2), Qt::AlignCenter | Qt::TextWordWrap, QStringLiteral("FILM %1").arg(n));
    p.end();
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    // The picture is encoded as JPEG at quality 85 into memory, so callers get bytes just as a
    // file would hold them.
    image.save(&b, "JPEG", 85);
    return bytes;
}

sqlite3 *handleOf(db::Connection &c)
{
    // Takes the sqlite3 pointer out of the Qt driver's handle variant, so plain SQLite calls run
    // on the connection db::Connection opened. The cast holds only for the SQLite driver.
    return *static_cast<sqlite3 *const *>(c.database().driver()->handle().constData());
}

// Reads blobs by film, as the baseline: the bytes only.
struct RawCovers {
    db::Connection c;
    // Three statements prepared once in the constructor, rebound for each film and finalized in
    // the destructor.
    sqlite3_stmt *image = nullptr, *thumb = nullptr, *entry = nullptr;
    // Sum of the byte sizes of every column returned by every read; it is never reset.
    qint64 bytes = 0;
    explicit RawCovers(const QString &path)
    {
        c.open(path);
        sqlite3_prepare_v2(handleOf(c), "SELECT Image FROM Covers WHERE FilmId = ?", -1, &image, nullptr);
        sqlite3_prepare_v2(handleOf(c), "SELECT Thumbnail FROM Covers WHERE FilmId = ?", -1, &thumb, nullptr);
        sqlite3_prepare_v2(handleOf(c), "SELECT * FROM Main WHERE FilmId = ?", -1, &entry, nullptr);
    }
    ~RawCovers()
    {
        sqlite3_finalize(image);
        sqlite3_finalize(thumb);
        sqlite3_finalize(entry);
    }
    void read(sqlite3_stmt *st, qint64 id)
    {
        // Binds the film id, steps once and adds the length of each column of the row found; a
        // film with no row adds nothing. The reset lets the statement be rebound for the next
        // film.
        sqlite3_bind_int64(st, 1, id);
        if (sqlite3_step(st) == SQLITE_ROW)
            for (int i = 0; i < sqlite3_column_count(st); ++i)
                bytes += sqlite3_column_bytes(st, i);
        sqlite3_reset(st);
    }
};

} // namespace

int benchCovers(int size, const QString &dir)
{
    // The first run builds master.mdb in covers-SIZE; every run then measures on a fresh copy.
    // Building into master.mdb.new and renaming only after the commit means an interrupted build
    // leaves no master and is redone.
    const QString home = dir + QStringLiteral("/covers-%1/").arg(size);
    QDir().mkpath(home);
    const QString master = home + QStringLiteral("master.mdb");
    if (!QFile::exists(master)) {
        const QString plain = dir + QStringLiteral("/%1/master.mdb").arg(size);
        if (!QFile::exists(plain)) {
            QProcess p;
            p.setProcessChannelMode(QProcess::ForwardedChannels);
            // Runs this same program with --generate SIZE, its output forwarded, and waits with no
            // time limit; the copy below then reads dir/SIZE/master.mdb.
            p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--generate"), QString::number(size)});
            p.waitForFinished(-1);
        }
        std::fprintf(stderr, "giving %d films their covers...\n", size);
        QFile::copy(plain, master + QStringLiteral(".new"));
        {
            db::Connection c;
            c.open(master + QStringLiteral(".new"));
            db::upgrade::run(c); // a catalogue generated by an older bench
            std::vector<db::covers::Cover> made;
            // The 64 covers are made once and shared. Film id modulo 64 picks one, e.g. film 130
            // gets picture 2.
            for (int i = 0; i < 64; ++i)
                made.push_back(*db::covers::fromBytes(poster(i, 300, 450)).cover);
            // All the cover writes go in one transaction, committed before the rename.
            db::Transaction t(c);
            QSqlQuery ids = c.prepare(QStringLiteral("SELECT FilmId FROM Main"));
            ids.exec();
            QList<qint64> all;
            while (ids.next())
                all << ids.value(0).toLongLong();
            // The ids are collected and the SELECT finished before any cover is written, so no
            // read is still open during the writes.
            ids.finish();
            for (qint64 id : all)
                db::covers::write(c, id, made[size_t(id % 64)]);
            t.commit();
        }
        QFile::rename(master + QStringLiteral(".new"), master);
    }
    const QString work = home + QStringLiteral("Cinefile.mdb");
    // Each run replaces Cinefile.mdb with a copy of the master, so the Update timed later never
    // changes the master.
    QFile::remove(work);
    QFile::copy(master, work);
    std::printf("%-30s %8s %10s %17s %10s %17s %6s %13s %7s\n", "operation", "films", "ours ms", "(spread)", "base ms",
                "(spread)", "ratio", "(spread)", "peak MB");
    std::printf("# catalogue with covers: %.0f MB\n", QFileInfo(work).size() / 1048576.0);

    resetModMain();
    feedback::testing::enable();
    // AppPath points at the work folder, so the main form opens Cinefile.mdb there; endProcess is
    // replaced with a lambda that does nothing.
    modMain().AppPath = home;
    modMain().endProcess = [] {};
    CatalogueSession session;
    FrmMain w(session);
    w.Form_Load();
    w.show();
    QApplication::processEvents();
    // The baseline opens its own connection to the same work file.
    RawCovers raw(work);

    // Moving: every move shows its film's cover, decoded for it alone.
    const int moves = 1000;
    // The time of each single click across all repetitions of ours, 1,000 per repetition, sorted
    // afterwards for the percentiles.
    std::vector<double> single;
    const auto rawMoves = [&] {
        const QList<qint64> &keys = session.entries().mainRecordset().keys();
        // The recordset position is read when the lambda runs, and each step is clamped to the
        // last key, so in a catalogue with fewer than 1,000 films the last film is read again.
        // Each move reads the film's row and its full image.
        qsizetype at = session.entries().mainRecordset().position();
        for (int i = 0; i < moves; ++i) {
            at = std::min<qsizetype>(at + 1, keys.size() - 1);
            raw.read(raw.entry, keys[at]);
            raw.read(raw.image, keys[at]);
        }
    };
    interleaved("covers: Next x1000", size,
                [&] {
                    for (int i = 0; i < moves; ++i)
                        single.push_back(secondsOf([&] { w.CmdNext->click(); }));
                },
                rawMoves, [&] { w.CmdFirst->click(); });
    std::sort(single.begin(), single.end());
    // The index size * 99 / 100 gives the 99th percentile, e.g. 5,000 samples give index 4950.
    std::printf("# one move with its cover: median %.2f ms, 99th %.2f ms, slowest %.2f ms\n",
                single[single.size() / 2] * 1000, single[single.size() * 99 / 100] * 1000, single.back() * 1000);

    // Setting a cover: a large photograph, scaled on the way in, and Update.
    const QString big = home + QStringLiteral("big.jpg");
    {
        // Ours takes the 2000 by 3000 picture as a file, scaling it on the way in. The baseline
        // gets the same picture already made into a Cover, so its time holds only the database
        // write.
        QFile f(big);
        f.open(QIODevice::WriteOnly);
        f.write(poster(99, 2000, 3000));
    }
    const db::covers::Cover prepared = *db::covers::fromBytes(poster(99, 2000, 3000)).cover;
    w.CmdFirst->click();
    // keys().value(0) yields 0 on an empty catalogue instead of failing.
    const qint64 firstId = session.entries().mainRecordset().keys().value(0);
    interleaved("covers: set a cover", size,
                [&] {
                    w.imgCover->takeFile(big);
                    w.CmdUpdate_Click();
                },
                [&] {
                    sqlite3 *h = handleOf(raw.c);
                    // The baseline writes image and thumbnail with one INSERT OR REPLACE between
                    // BEGIN IMMEDIATE and COMMIT. SQLITE_STATIC works because prepared outlives
                    // the statement.
                    sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
                    sqlite3_stmt *st = nullptr;
                    sqlite3_prepare_v2(h, "INSERT OR REPLACE INTO Covers (FilmId, Format, Image, Thumbnail) VALUES (?, ?, ?, ?)",
                                       -1, &st, nullptr);
                    sqlite3_bind_int64(st, 1, firstId);
                    sqlite3_bind_text(st, 2, "jpeg", -1, SQLITE_STATIC);
                    sqlite3_bind_blob(st, 3, prepared.image.constData(), int(prepared.image.size()), SQLITE_STATIC);
                    sqlite3_bind_blob(st, 4, prepared.thumbnail.constData(), int(prepared.thumbnail.size()), SQLITE_STATIC);
                    sqlite3_step(st);
                    sqlite3_finalize(st);
                    sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
                });

    // The cover grid: the first screen, and scrolling through 1,000 films.
    session.options().setBrowseAsCovers(true);
    FrmBrowse *b = nullptr;
    int shown = 0;
    // Pumps events in 5 ms slices until the grid model has nothing pending and has read at least
    // one thumbnail. It gives up after 30 seconds, so a stalled grid can't hang the run.
    const auto waitSettled = [&](CoverGridModel *m) {
        QElapsedTimer t;
        t.start();
        do
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        while ((m->pendingCount() > 0 || m->readCount() == 0) && t.elapsed() < 30000);
    };
    interleaved("covers: grid first screen", size,
                [&] {
                    w.CmdBrowse->click();
                    b = w.browseWindow();
                    b->resize(1000, 700);
                    b->show();
                    waitSettled(b->coverModel());
                    // Records how many thumbnails the first screen needed; the baseline then reads
                    // that many (at least one), so both sides fetch the same amount.
                    shown = b->coverModel()->readCount();
                },
                [&] {
                    const QList<qint64> &keys = session.entries().mainRecordset().keys();
                    for (int i = 0; i < std::max(shown, 1); ++i)
                        raw.read(raw.thumb, keys.value(i));
                },
                [&] {
                    // Closes any grid left from the previous repetition, so each timed click opens
                    // the grid anew.
                    if (auto *old = w.browseWindow())
                        old->close();
                    QApplication::processEvents();
                });
    std::printf("# first screen: %d thumbnails read\n", shown);

    // The time of each scroll step across all repetitions, each including its event processing.
    std::vector<double> blocked;
    interleaved("covers: grid scroll 1000 films", size,
                [&] {
                    b = w.browseWindow();
                    QListView *list = b->lstCovers;
                    list->scrollToTop();
                    waitSettled(b->coverModel());
                    const int step = list->verticalScrollBar()->singleStep() * 4; // one line of covers
                    // The target is row 999, or the last row in a smaller catalogue; scrolling
                    // stops once that row reaches the viewport.
                    const QModelIndex target = b->coverModel()->index(std::min(999, b->coverModel()->rowCount() - 1));
                    while (!list->visualRect(target).intersects(list->viewport()->rect())) {
                        blocked.push_back(secondsOf([&] {
                            list->verticalScrollBar()->setValue(list->verticalScrollBar()->value() + step);
                            QApplication::processEvents();
                        }));
                    }
                    waitSettled(b->coverModel());
                },
                [&] {
                    const QList<qint64> &keys = session.entries().mainRecordset().keys();
                    for (int i = 0; i < 1000; ++i)
                        raw.read(raw.thumb, keys.value(i));
                });
    std::sort(blocked.begin(), blocked.end());
    if (!blocked.empty())
        std::printf("# one scroll step: median %.2f ms, slowest %.2f ms (%zu steps); resident now %.0f MB\n",
                    blocked[blocked.size() / 2] * 1000, blocked.back() * 1000, blocked.size(),
                    residentKb("VmRSS:") / 1024.0);
    // Ends the session once every row is printed.
    session.EndProgram();
    return 0;
}
