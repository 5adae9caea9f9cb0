// Imports that know films: the headers other programs and film sites write,
// their years, running times and dates, rows matched to the films of the
// catalogue (added, written into, or left out), through the catalogue, the
// session and the catalogue tool.
#include "support/TestSupport.h"

#include "db/Connection.h"
#include "db/CsvMatching.h"
#include "db/CsvTransfer.h"
#include "db/MainTable.h"
#include "session/CatalogueSession.h"
#include "session/Entries.h"
#include "session/LongCommands.h"

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

using namespace testsupport;
using db::csv::Matches;
using db::Col;

namespace {

const QString kData = QStringLiteral(REELQUIST_SOURCE_DIR "/tests/db/data/");

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

db::csv::ImportSummary importInto(const QString &catalogue, const QString &csv, Matches matches, bool trial = false)
{
    db::Connection c;
    c.open(catalogue);
    db::csv::ImportPlan plan = db::csv::planImport(csv);
    plan.matches = matches;
    return db::csv::importFile(c, plan, {}, trial);
}

// The catalogue's films in title and year order, one line each: the columns asked for, a Null as nothing.
QStringList filmsOf(const QString &catalogue, const QStringList &columns)
{
    QStringList out;
    for (const QVariantList &row :
         rowsOf(catalogue, "SELECT " + columns.join(", ") + " FROM Main ORDER BY Title, Year, MediaNo")) {
        QStringList cells;
        for (const QVariant &v : row)
            cells << (v.isNull() ? QString() : v.toString());
        out << cells.join('|');
    }
    return out;
}

// A film laid from "MediaNo|Title|Year|Rating".
db::Film laid(const QString &line)
{
    const QStringList f = line.split('|');
    db::Film film = testsupport::film(f.value(0), f.value(1));
    film[Col::Year] = f.value(2);
    film[Col::Rating] = f.value(3);
    film[Col::Director] = QString();
    return film;
}

int runTool(const QStringList &args, QString *out)
{
    QProcess p;
    p.start(QStringLiteral(REELQUIST_CATALOGUE_TOOL), args);
    p.waitForFinished(60000);
    *out = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

} // namespace

class TstCsvMatching : public QObject {
    Q_OBJECT

private slots:
    void factsAreReadAsOtherProgramsWriteThem_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("read");
        QTest::newRow("year") << "year" << "1933" << "1933";
        QTest::newRow("year of a date") << "year" << "1933-03-02" << "1933";
        QTest::newRow("year of a written date") << "year" << "2 Mar 1933" << "1933";
        QTest::newRow("year a spreadsheet wrote") << "year" << "1933.0" << "1933";
        QTest::newRow("year of a day-first date") << "year" << "02/03/1933" << "1933";
        QTest::newRow("no year in a number") << "year" << "19330" << "";
        QTest::newRow("no year in words") << "year" << "soon" << "";
        QTest::newRow("minutes") << "minutes" << "142" << "142";
        QTest::newRow("minutes written") << "minutes" << " 142 min " << "142";
        QTest::newRow("minutes a spreadsheet wrote") << "minutes" << "142.0" << "142";
        QTest::newRow("hours and minutes") << "minutes" << "2h 22m" << "142";
        QTest::newRow("hours and minutes in words") << "minutes" << "2 hr 22 min" << "142";
        QTest::newRow("hours alone") << "minutes" << "2 hours" << "120";
        QTest::newRow("a clock") << "minutes" << "2:22" << "142";
        QTest::newRow("a clock with seconds") << "minutes" << "1:42:40" << "103";
        QTest::newRow("schema.org") << "minutes" << "PT2H22M" << "142";
        QTest::newRow("no minutes in words") << "minutes" << "long" << "";
        QTest::newRow("no minutes past a day and a half") << "minutes" << "99999" << "";
        QTest::newRow("date") << "date" << "2024-03-02" << "2024-03-02";
        QTest::newRow("date and time") << "date" << "2024-03-02 21:15:00" << "2024-03-02";
        QTest::newRow("date with slashes, year first") << "date" << "2024/3/2" << "2024-03-02";
        QTest::newRow("date with dots") << "date" << "02.03.2024" << "2024-03-02";
        QTest::newRow("day past 12 first") << "date" << "25/03/2024" << "2024-03-25";
        QTest::newRow("day past 12 second") << "date" << "03/25/2024" << "2024-03-25";
        QTest::newRow("date in words") << "date" << "2 March 2024" << "2024-03-02";
        QTest::newRow("date in words, month first") << "date" << "Mar 2, 2024" << "2024-03-02";
        QTest::newRow("no such day") << "date" << "2024-02-30" << "";
        QTest::newRow("no date") << "date" << "yesterday" << "";
    }
    void factsAreReadAsOtherProgramsWriteThem()
    {
        QFETCH(QString, kind);
        QFETCH(QString, text);
        QFETCH(QString, read);
        QString got;
        if (kind == "year") {
            if (const auto y = db::csv::yearOf(text))
                got = QString::number(*y);
        } else if (kind == "minutes") {
            if (const auto m = db::csv::minutesOf(text))
                got = QString::number(*m);
        } else {
            got = db::csv::dateOf(text).toString(Qt::ISODate);
        }
        QCOMPARE(got, read);
    }

    // Names as other programs and sites write them, in any case, with blanks
    // and a byte-order mark; the first column that asks for a field gets it.
    void headersOfOtherProgramsFindTheFacts_data()
    {
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<QStringList>("targets");
        QTest::newRow("Letterboxd diary")
            << QByteArray("Date,Name,Year,Letterboxd URI,Rating,Rewatch,Tags,Watched Date")
            << QStringList{"", "Title", "Year", "", "Rating", "", "", "Seen"};
        QTest::newRow("IMDb ratings")
            << QByteArray("Const,Your Rating,Date Rated,Title,Original Title,URL,Title Type,IMDb Rating,"
                          "Runtime (mins),Year,Genres,Num Votes,Release Date,Directors")
            << QStringList{"", "Rating", "", "Title", "", "", "", "", "RunningTime", "Year", "Category", "", "", "Director"};
        QTest::newRow("others, case, blanks and a byte-order mark")
            << QByteArray("\xEF\xBB\xBF MOVIE , released ,director,LENGTH,date watched,UPC")
            << QStringList{"Title", "Year", "Director", "RunningTime", "Seen", "Barcode"};
        QTest::newRow("release date, EAN, runtime")
            << QByteArray("Title;Release Date;Runtime;EAN;Seen")
            << QStringList{"Title", "Year", "RunningTime", "Barcode", "Seen"};
    }
    void headersOfOtherProgramsFindTheFacts()
    {
        QFETCH(QByteArray, header);
        QFETCH(QStringList, targets);
        QTemporaryDir dir;
        writeFile(dir.filePath("in.csv"), header + "\r\n");
        const db::csv::ImportPlan plan = db::csv::planImport(dir.filePath("in.csv"));
        QStringList got;
        for (const db::csv::ColumnPlan &c : plan.columns)
            got << db::csv::targetName(c.target);
        QCOMPARE(got, targets);
    }

    // The facts as a file writes them are stored as the program keeps them;
    // what is none of them is left empty, and the summary says so.
    void factsAreStoredAsTheProgramKeepsThem()
    {
        Fixture fx;
        fx.lay();
        const QString csv = fx.dir() + "/in.csv";
        writeFile(csv, "Title,Released,Length,Date Watched,UPC,Directed by\n"
                       "Alien,25 May 1979,1:57,2024/3/2,0 12345-67890 5,\"Ridley Scott; Another\"\n"
                       "Brazil,soon,long,last week,n/a,\n");
        const db::csv::ImportSummary s = importInto(fx.catalogue(), csv, Matches::Add);
        QCOMPARE(filmsOf(fx.catalogue(), {"Title", "Year", "RunningTime", "Seen", "Barcode", "Director"}),
                 QStringList({"Alien|1979|117|2024-03-02|012345678905|Ridley Scott", "Brazil|||||"}));
        QCOMPARE(fx.scalar("SELECT count(*) FROM Main WHERE Year IS NULL AND RunningTime IS NULL AND Seen IS NULL "
                           "AND Barcode IS NULL AND Director IS NULL")
                     .toInt(),
                 1);
        const QString said = db::csv::describe(s).join('\n');
        for (const char *line : {"1 value of Year was not a year and left empty (line 3: soon).",
                                 "1 value of Running Time was not a running time in minutes and left empty (line 3: long).",
                                 "1 value of Seen was not a date and left empty (line 3: last week).",
                                 "1 value of Barcode was not a barcode's digits and left empty (line 3: n/a)."})
            QVERIFY2(said.contains(QLatin1String(line)), qPrintable(said));
    }

    // By media number where the file has one, else by title and year (case
    // and accents aside); remakes stay apart; a film without a year takes the
    // row's; a row without a year and several films of its title is left out.
    void rowsMatchByNumberElseTitleAndYear_data()
    {
        QTest::addColumn<QStringList>("catalogue"); // MediaNo|Title|Year|Rating
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("matches");
        QTest::addColumn<QStringList>("after");     // MediaNo|Title|Year|Rating|Director
        QTest::addColumn<QList<qint64>>("counts");  // imported, matched, updated, left out as ambiguous
        using C = QList<qint64>;
        QTest::newRow("remakes stay two, the same film once")
            << QStringList{} << QByteArray("Title,Year,Rating\nKing Kong,1933,4\nKing Kong,2005,3\nKING KONG,1933,5\n")
            << "update" << QStringList{"000001|King Kong|1933|*****|", "000002|King Kong|2005|***|"} << C{2, 1, 1, 0};
        QTest::newRow("a film without a year takes the row's")
            << QStringList{"000001|KING KONG||**"} << QByteArray("Title,Year\nKing Kong,1933\nKing Kong,2005\n")
            << "update" << QStringList{"000001|KING KONG|1933|**|", "000002|King Kong|2005||"} << C{1, 1, 1, 0};
        QTest::newRow("case and accents aside, the stored title stays")
            << QStringList{"000001|Amelie|2001|*"} << QByteArray("Name,Year,Rating\nAMÉLIE,2001,5\n")
            << "update" << QStringList{"000001|Amelie|2001|*****|"} << C{0, 1, 1, 0};
        QTest::newRow("no year, several films: left out")
            << QStringList{"000001|King Kong|1933|", "000002|King Kong|2005|"} << QByteArray("Title,Rating\nKing Kong,4\n")
            << "update" << QStringList{"000001|King Kong|1933||", "000002|King Kong|2005||"} << C{0, 0, 0, 1};
        QTest::newRow("no year, one film")
            << QStringList{"000001|King Kong|1933|"} << QByteArray("Title,Rating\nKing Kong,4\n")
            << "update" << QStringList{"000001|King Kong|1933|****|"} << C{0, 1, 1, 0};
        QTest::newRow("by media number, never by title then")
            << QStringList{"000007|Alien|1979|*"}
            << QByteArray("Media No.,Title,Rating\n7,Alien: Director's Cut,5\n000008,Alien,2\n") << "update"
            << QStringList{"000008|Alien||**|", "000007|Alien: Director's Cut|1979|*****|"} << C{1, 1, 1, 0};
        QTest::newRow("empty values leave the stored ones")
            << QStringList{"000001|Casablanca|1942|***"}
            << QByteArray("Title,Year,Rating,Director\nCasablanca,1942,,\"Michael Curtiz, Another\"\n") << "update"
            << QStringList{"000001|Casablanca|1942|***|Michael Curtiz"} << C{0, 1, 1, 0};
        QTest::newRow("skip") << QStringList{"000001|Casablanca|1942|***"}
                              << QByteArray("Title,Year,Rating\nCasablanca,1942,5\nBrazil,1985,4\nBrazil,1985,1\n")
                              << "skip" << QStringList{"000002|Brazil|1985|****|", "000001|Casablanca|1942|***|"}
                              << C{1, 2, 0, 0};
        QTest::newRow("add") << QStringList{"000001|Casablanca|1942|***"}
                             << QByteArray("Title,Year,Rating\nCasablanca,1942,5\n") << "add"
                             << QStringList{"000001|Casablanca|1942|***|", "000002|Casablanca|1942|*****|"}
                             << C{1, 1, 0, 0};
    }
    void rowsMatchByNumberElseTitleAndYear()
    {
        QFETCH(QStringList, catalogue);
        QFETCH(QByteArray, file);
        QFETCH(QString, matches);
        QFETCH(QStringList, after);
        QFETCH(QList<qint64>, counts);
        Fixture fx;
        QList<db::Film> films;
        for (const QString &line : catalogue)
            films << laid(line);
        fx.lay(films);
        const QString csv = fx.dir() + "/in.csv";
        writeFile(csv, file);
        const db::csv::ImportSummary trial = importInto(fx.catalogue(), csv, *db::csv::matchesFromWord(matches), true);
        const db::csv::ImportSummary s = importInto(fx.catalogue(), csv, *db::csv::matchesFromWord(matches));
        QCOMPARE(QList<qint64>({s.imported, s.matched, s.updated, s.ambiguous.count}), counts);
        // The trial counts the same, and says how many match.
        QCOMPARE(QList<qint64>({trial.imported, trial.matched, trial.updated, trial.ambiguous.count}), counts);
        const QString said = db::csv::describe(trial).join('\n');
        if (counts[1])
            QVERIFY2(said.contains(counts[1] == 1 ? QStringLiteral("1 row matches a film")
                                                  : QStringLiteral("%1 rows match films").arg(counts[1])),
                     qPrintable(said));
        QCOMPARE(filmsOf(fx.catalogue(), {"MediaNo", "Title", "Year", "Rating", "Director"}).join('\n'),
                 after.join('\n'));
    }

    // Letterboxd's ratings, then watched, then diary, each updating the films
    // that match: one entry per film, with its year, rating and last viewing;
    // the films typed in before keep their numbers and other fields.
    void letterboxdExportsInTurnLeaveOneEntryPerFilm()
    {
        Fixture fx;
        db::Film casablanca = laid("000001|casablanca||");
        casablanca[Col::Category] = "Romance";
        casablanca[Col::Seen] = "2025-01-01"; // seen since the diary was written
        fx.lay({casablanca, laid("000002|Amelie||")});
        db::csv::ImportSummary s;
        for (const char *file : {"ratings.csv", "watched.csv", "diary.csv"})
            s = importInto(fx.catalogue(), kData + "letterboxd/" + file, Matches::Update);
        QCOMPARE(filmsOf(fx.catalogue(), {"MediaNo", "Title", "Year", "Rating", "Seen", "Category"}),
                 QStringList({"000002|Amelie|2001|*****|2022-02-13|Drama",
                              "000001|casablanca|1942|****½|2025-01-01|Romance",
                              "000005|Crouching Tiger, Hidden Dragon|2000|****||",
                              "000003|King Kong|1933|****½|2024-03-02|",
                              "000004|King Kong|2005|***|2021-06-09|",
                              "000006|Metropolis|1927|½|2023-07-04|",
                              "000007|The Third Man|1949||2022-11-11|"}));
        // The diary's seven rows all name films the catalogue has; its columns are told.
        QCOMPARE(s.rows, 7);
        QCOMPARE(s.matched, 7);
        QCOMPARE(s.imported, 0);
        const QString said = db::csv::describe(s).join('\n');
        QVERIFY2(said.contains("Columns used: Name \u2192 Title, Year, Rating, Watched Date \u2192 Seen."), qPrintable(said));
        QVERIFY2(said.contains("Columns left out: Date, Letterboxd URI, Rewatch, Tags."), qPrintable(said));
    }

    // IMDb's ratings export fills the year, the first director, the running
    // time and the stars (out of 10) of the films it matches; remakes stay two.
    void anImdbExportFillsTheFacts()
    {
        Fixture fx;
        fx.lay();
        importInto(fx.catalogue(), kData + "letterboxd/ratings.csv", Matches::Update);
        const db::csv::ImportPlan plan = db::csv::planImport(kData + "imdb-ratings.csv");
        QCOMPARE(plan.columns[plan.columnOf(db::csv::Target::Rating)].ratingOutOf, 10);
        const db::csv::ImportSummary s = importInto(fx.catalogue(), kData + "imdb-ratings.csv", Matches::Update);
        QCOMPARE(s.imported, 1); // The Third Man, which was not rated on Letterboxd
        QCOMPARE(s.matched, 6);
        QCOMPARE(filmsOf(fx.catalogue(), {"Title", "Year", "Rating", "Director", "RunningTime", "Category"}),
                 QStringList({"Amélie|2001|*****|Jean-Pierre Jeunet|122|Comedy",
                              "Casablanca|1942|****½|Michael Curtiz|102|Drama",
                              "Crouching Tiger, Hidden Dragon|2000|***½|Ang Lee|120|Action",
                              "King Kong|1933|****|Merian C. Cooper|100|Adventure",
                              "King Kong|2005|***|Peter Jackson|187|Action",
                              "Metropolis|1927|½|Fritz Lang|153|Drama",
                              "The Third Man|1949|****½|Carol Reed|104|Film-Noir"}));
    }

    // The session's import writes into the films that match, says how many,
    // and shows the first film it wrote into when it added none.
    void theSessionShowsTheFirstFilmItUpdated()
    {
        Fixture fx;
        fx.lay({laid("000001|Alien|1979|*"), laid("000002|Brazil|1985|*")});
        session().InitializeDatabase();
        session().entries().setRecordCount(session().entries().mainRecordset().recordCount());
        const QString csv = fx.dir() + "/in.csv";
        writeFile(csv, "Title,Year,Rating,Director\nBrazil,1985,5,Terry Gilliam\n");
        QSignalSpy messages(&session(), &CatalogueSession::message);
        db::csv::ImportPlan plan = db::csv::planImport(csv);
        plan.matches = Matches::Update;
        const auto summary = session().commands().ImportCsv(plan, false);
        QVERIFY(summary && !summary->cancelled);
        QCOMPARE(summary->updated, 1);
        QCOMPARE(messages.last().at(0).toString(), QString("1 entry updated"));
        const auto shown = session().entries().currentEntry();
        QCOMPARE(shown[size_t(Col::Title)].toString(), QString("Brazil"));
        QCOMPARE(shown[size_t(Col::Director)].toString(), QString("Terry Gilliam"));
        QCOMPARE(session().entries().RecordCount(), 2);
    }

    // --matches update|skip|add, add when left out; a wrong word is refused plainly.
    void theCatalogueToolTakesTheChoice()
    {
        Fixture fx;
        fx.lay({laid("000001|Casablanca|1942|*")});
        const QString csv = fx.dir() + "/in.csv";
        writeFile(csv, "Title,Year,Rating\nCasablanca,1942,5\nBrazil,1985,4\n");
        QString said;
        QCOMPARE(runTool({"--import-csv", fx.catalogue(), csv, "--matches", "sometimes"}, &said), 2);
        QVERIFY2(said.contains("--matches takes add, update or skip, not 'sometimes'"), qPrintable(said));
        QCOMPARE(fx.scalar("SELECT count(*) FROM Main").toInt(), 1);
        QCOMPARE(runTool({"--import-csv", fx.catalogue(), csv, "--matches", "skip"}, &said), 0);
        QVERIFY2(said.contains("1 row matches a film in the catalogue and is left out."), qPrintable(said));
        QCOMPARE(runTool({"--matches=update", "--import-csv", fx.catalogue(), csv}, &said), 0);
        QVERIFY2(said.contains("2 rows match films in the catalogue: 1 entry updated, 1 already as the file has it."), qPrintable(said));
        QCOMPARE(filmsOf(fx.catalogue(), {"Title", "Rating"}), QStringList({"Brazil|****", "Casablanca|*****"}));
        QCOMPARE(runTool({"--import-csv", fx.catalogue(), csv}, &said), 0);
        QCOMPARE(fx.scalar("SELECT count(*) FROM Main").toInt(), 4);
        QCOMPARE(runTool({"--help"}, &said), 0);
        QVERIFY2(said.contains("--matches add|update|skip"), qPrintable(said));
    }
};

QTEST_MAIN(TstCsvMatching)
#include "tst_csv_matching.moc"
