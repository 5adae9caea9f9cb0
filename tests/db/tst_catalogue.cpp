// The catalogue file: schema, first-run contents, text comparison and views.
#include "support/TestSupport.h"

#include "db/Collation.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Recordset.h"
#include "db/MainTable.h"

#include <QFile>
#include <QSqlQuery>
#include <QtTest>

using namespace testsupport;

// Checks the catalogue file end to end: the text comparison used for ordering, what a first run
// lays down, that laying never overwrites a file, each view's order and ties, LIKE and = beyond
// ASCII, and the limits the demo list keeps.
class TstCatalogue : public QObject {
    Q_OBJECT

    static QStringList column(db::Connection &c, const QString &sql, const QString &col)
    {
        // Opens a read-only keyset cursor on the given connection and reads one column of every
        // row until eof, so a view's sort can be compared as a plain list of strings.
        db::Recordset rs;
        rs.open(c, sql, db::CursorType::Keyset, db::LockType::ReadOnly);
        QStringList out;
        while (!rs.eof()) {
            out << rs.value(col).toString();
            rs.moveNext();
        }
        return out;
    }

private slots:
    // Each row gives the expected sign of compare(a, b). "Uberfall" and "Überfall" tie on letters
    // and the plain one comes first, while "Überfall" against "Ubergang" is settled at f before g,
    // so Ü sorts as U and not after Z.
    void textCompareIgnoresCaseAndSortsAccentsWithTheirLetter_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("sign");
        QTest::newRow("case") << "casablanca" << "CASABLANCA" << 0;
        QTest::newRow("ascii order") << "Alien" << "brazil" << -1;
        QTest::newRow("umlaut among the U's") << "Überfall" << "Vertigo" << -1;
        QTest::newRow("umlaut after T") << "Tango" << "Überfall" << -1;
        QTest::newRow("accent case") << "ÜBERFALL" << "überfall" << 0;
        QTest::newRow("plain before accented") << "Uberfall" << "Überfall" << -1;
        QTest::newRow("accent is not the next word") << "Überfall" << "Ubergang" << -1;
        QTest::newRow("prefix") << "Alien" << "Aliens" << -1;
        QTest::newRow("empty") << "" << "A" << -1;
    }
    void textCompareIgnoresCaseAndSortsAccentsWithTheirLetter()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, sign);
        // The comparison may return any magnitude, so only its sign is checked.
        const auto sgn = [](int v) { return (v > 0) - (v < 0); };
        QCOMPARE(sgn(db::compareCatalogueText(a, b)), sign);
        // Swapping the arguments must flip the sign, and a tie must stay a tie.
        QCOMPARE(sgn(db::compareCatalogueText(b, a)), -sign);
        // The key must match exactly when the comparison ties: "ÜBERFALL" and "überfall" share a
        // key, "Uberfall" and "Überfall" do not.
        QCOMPARE(db::catalogueTextKey(a) == db::catalogueTextKey(b), sign == 0);
    }

    void firstRunCatalogueHasEveryTableAndTheDesignedOptions()
    {
        Fixture fx;
        // Laying with no films gives the first-run contents.
        fx.lay();
        for (const char *t : {"Main", "Actors", "Category", "Rated", "MediaType", "Options", "ReportTitle"})
            QVERIFY2(fx.scalar("SELECT count(*) FROM sqlite_master WHERE name = ?", {QString(t)}).toInt() == 1, t);
        // The option values are joined in option-name order, so the expected string fixes both the
        // values and their order.
        QCOMPARE(fx.scalar("SELECT group_concat(optValue, ',') FROM (SELECT optValue FROM Options ORDER BY option)")
                     .toString(),
                 QString("0,-1,-1"));
        QCOMPARE(fx.scalar("SELECT count(*) FROM ReportTitle").toInt(), 1);
        QVERIFY(fx.scalar("SELECT count(*) FROM Category").toInt() >= 10);
        QVERIFY(fx.scalar("SELECT count(*) FROM Rated").toInt() >= 5);
        QVERIFY(fx.scalar("SELECT count(*) FROM MediaType").toInt() >= 3);
        QCOMPARE(fx.scalar("SELECT count(*) FROM Main").toInt(), 0);
        // Every view order is read from an index, never sorted on opening.
        db::Connection c;
        c.open(fx.catalogue());
        for (const db::View &v : db::views()) {
            const QString sql(v.sql);
            // Keeps only the view's ordering clause, from its lowercase "order by" on, so the plan
            // shows how Main would be ordered for that view; column 3 of each EXPLAIN QUERY PLAN
            // row is its detail text.
            QSqlQuery q = c.prepare("EXPLAIN QUERY PLAN SELECT rowid FROM Main " + sql.mid(sql.indexOf("order by")));
            QVERIFY(q.exec());
            QString plan;
            while (q.next())
                plan += q.value(3).toString() + ";";
            // A plan that reads an index says USING; a sort done at opening shows as a temporary
            // B-tree.
            QVERIFY2(plan.contains("USING") && !plan.contains("TEMP B-TREE"), qPrintable(plan));
        }
    }

    void laidCatalogueIsNeverReplaced()
    {
        Fixture fx;
        fx.lay({film("000001", "Mine")});
        try {
            // A second lay on the same file must throw DbError; reaching the next line means it
            // did not.
            fx.lay();
            QFAIL("an existing catalogue was replaced");
        } catch (const db::DbError &) {
        }
        // The first film survives and no ".new" file is left beside the catalogue.
        QCOMPARE(fx.scalar("SELECT Title FROM Main").toString(), QString("Mine"));
        QVERIFY(!QFile::exists(fx.catalogue() + ".new"));
    }

    void viewsOrderWithTheirTies()
    {
        Fixture fx;
        // The films are chosen to tie: two titled Alien, Actor1 "al" against "Al" and "Bo" twice,
        // Actor2 "Xi" twice, categories "Crime" and "crime". In the Actor2 order the two Xi films,
        // both Alien, come out 000004 then 000001, so that tie is not settled by MediaNo.
        fx.lay({film("000005", "Überfall", "Crime", "Bo", "Zed"), film("000002", "vertigo", "Thriller", "al", "Yu"),
                film("000004", "Alien", "Horror", "Al", "Xi"), film("000001", "Alien", "Crime", "Cy", "Xi"),
                film("000003", "Tango", "crime", "Bo", "Wu")});
        db::Connection c;
        c.open(fx.catalogue());
        const auto order = [&](const char *field) {
            return column(c, QLatin1String(db::viewForField(QLatin1String(field))->sql), "MediaNo");
        };
        QCOMPARE(order("Title"), QStringList({"000001", "000004", "000003", "000005", "000002"}));
        QCOMPARE(order("MediaNo"), QStringList({"000001", "000002", "000003", "000004", "000005"}));
        // Crime and crime tie, so all three crime films come before Horror.
        QCOMPARE(order("Category"), QStringList({"000001", "000003", "000005", "000004", "000002"}));
        QCOMPARE(order("Actor1"), QStringList({"000004", "000002", "000003", "000005", "000001"}));
        QCOMPARE(order("Actor2"), QStringList({"000003", "000004", "000001", "000002", "000005"}));
    }

    void likeIgnoresCaseBeyondAscii()
    {
        Fixture fx;
        fx.lay({film("000001", "Überfall"), film("000002", "über alles"), film("000003", "Uber"),
                film("000004", "100% Wolf"), film("000005", "100 Wolves")});
        // "ÜBER%" matches Überfall and über alles but not Uber: case folds beyond ASCII while the
        // accent still counts.
        QCOMPARE(fx.scalar("SELECT count(*) FROM Main WHERE Title LIKE ?", {QString("ÜBER%")}).toInt(), 2);
        QCOMPARE(fx.scalar("SELECT count(*) FROM Main WHERE Title LIKE ? ESCAPE '\\'", {QString("100\\%%")}).toInt(), 1);
        // The underscore takes one character: the space in "100 Wolves"; in "100% Wolf" it would
        // take the percent sign and leave a space where W must be.
        QCOMPARE(fx.scalar("SELECT count(*) FROM Main WHERE Title LIKE ?", {QString("100_W%")}).toInt(), 1);
        // Equality ignores case beyond ASCII as well.
        QCOMPARE(fx.scalar("SELECT count(*) FROM Main WHERE Title = ?", {QString("ÜBERFALL")}).toInt(), 1);
    }

    void demoListParses()
    {
        QFile f(QStringLiteral(REELQUIST_SOURCE_DIR "/data/DemoFilms.tsv"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QList<db::Film> films = db::parseFilmTable(f.readAll());
        QVERIFY(films.size() >= 24);
        for (const db::Film &m : films) {
            // Each film must fit the catalogue's field widths: a six-character MediaNo, Title up
            // to 30, Description up to 275, Category up to 15, MediaType and Rating up to 5.
            QCOMPARE(m[db::Col::MediaNo].size(), 6);
            QVERIFY2(m[db::Col::Title].size() <= 30, qPrintable(m[db::Col::Title]));
            QVERIFY(m[db::Col::Description].size() <= 275);
            QVERIFY(m[db::Col::Category].size() <= 15 && m[db::Col::MediaType].size() <= 5 && m[db::Col::Rating].size() <= 5);
            // Every demo film has its year, director and running time.
            QVERIFY2(m[db::Col::Year].size() == 4 && !m[db::Col::Director].isEmpty() && m[db::Col::RunningTime].toInt() > 0,
                     qPrintable(m[db::Col::Title]));
        }
    }
};

QTEST_MAIN(TstCatalogue)
#include "tst_catalogue.moc"
