// The catalogue in other SQLite tools: a plain SQLite connection, with and
// without the loadable extension that carries the catalogue's text comparison.
#include "support/TestSupport.h"

#include "db/Connection.h"
#include "db/MainTable.h"

#include <sqlite3.h>

#include <QSqlQuery>
#include <QtTest>

using namespace testsupport;

namespace {

// A connection as another program opens the file: no help from the program.
struct Plain {
    sqlite3 *h = nullptr;
    explicit Plain(const QString &path)
    {
        sqlite3_open_v2(path.toUtf8().constData(), &h, SQLITE_OPEN_READWRITE, nullptr);
    }
    ~Plain() { sqlite3_close(h); }

    QString load()
    {
        sqlite3_enable_load_extension(h, 1);
        char *error = nullptr;
        if (sqlite3_load_extension(h, REELQUIST_SQLITE_EXTENSION_PATH, nullptr, &error) == SQLITE_OK)
            return {};
        const QString text = QString::fromUtf8(error ? error : "unknown failure");
        sqlite3_free(error);
        return text;
    }

    // Runs a statement to its end; the first column of each row, or the engine's error.
    QStringList run(const QString &sql, const QStringList &params = {}, QString *error = nullptr)
    {
        sqlite3_stmt *st = nullptr;
        QStringList out;
        if (sqlite3_prepare_v2(h, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK) {
            if (error)
                *error = QString::fromUtf8(sqlite3_errmsg(h));
            return out;
        }
        for (int i = 0; i < params.size(); ++i)
            sqlite3_bind_text16(st, i + 1, params[i].utf16(), int(params[i].size() * 2), SQLITE_TRANSIENT);
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW)
            out << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
        if (rc != SQLITE_DONE && error)
            *error = QString::fromUtf8(sqlite3_errmsg(h));
        sqlite3_finalize(st);
        return out;
    }
};

// Every row of a view, all columns joined, as the program reads it.
QStringList viewRows(const QString &file, const db::View &view)
{
    QStringList out;
    // The nine columns, as the view's statement names them with "*" (each file gives its own identities).
    const QString nine = QString::fromLatin1(view.sql).replace(QLatin1String("*"), db::mainColumnNames().join(", "));
    for (const QVariantList &row : rowsOf(file, nine)) {
        QStringList cells;
        for (const QVariant &v : row)
            cells << (v.isNull() ? QStringLiteral("<null>") : v.toString());
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

QList<db::Film> tricky()
{
    return {film("000001", "Überfall", "Crime", "Zoë Ölund", "al"),
            film("000002", "uberfall", "crime", "Zoe Olund", "Al"),
            film("000003", "Vertigo", "Thriller", "Ángel", "Bo"),
            film("000004", "Tango", "DRAMA", "angel", "bo"),
            film("000005", "ALIEN", "Horror", "Émile", "Cy"),
            film("000006", "Amélie", "Romance", "Emile", "cy")};
}

} // namespace

class TstSqliteExtension : public QObject {
    Q_OBJECT

private slots:
    void withoutTheExtensionNoIndexedTextIsWritten_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::newRow("insert") << "INSERT INTO Main (MediaNo, Title) VALUES ('000009', 'Alien')";
        QTest::newRow("update an indexed column") << "UPDATE Main SET Title = 'Zulu' WHERE MediaNo = '000001'";
        QTest::newRow("delete") << "DELETE FROM Main WHERE rowid = 1";
        QTest::newRow("sort") << "SELECT Title FROM Main ORDER BY Title";
        QTest::newRow("new lookup value") << "INSERT INTO Actors VALUES ('Zoë')";
    }
    void withoutTheExtensionNoIndexedTextIsWritten()
    {
        QFETCH(QString, sql);
        Fixture fx;
        fx.lay(tricky());
        {
            Plain p(fx.catalogue());
            QString error;
            p.run(sql, {}, &error);
            QVERIFY2(error.contains("no such collation sequence: UNOCASE"), qPrintable(error));
            // Reading the rows as they lie still works.
            QCOMPARE(p.run("SELECT Title FROM Main").size(), tricky().size());
        }
        QCOMPARE(fx.scalar("SELECT count(*) FROM Main").toInt(), tricky().size());
        QCOMPARE(fx.scalar("PRAGMA integrity_check").toString(), QString("ok"));
    }

    void withTheExtensionAnotherToolSortsSearchesAndWritesAsTheProgramDoes()
    {
        Fixture fx;
        fx.lay(tricky(), {"Zoë Ölund", "Ángel"});
        const QString file = fx.catalogue();
        {
            Plain p(file);
            QCOMPARE(p.load(), QString());
            // Reads, sorts and compares as the program does.
            QString error;
            QCOMPARE(p.run("SELECT Title FROM Main ORDER BY Title, MediaNo", {}, &error),
                     QStringList({"ALIEN", "Amélie", "Tango", "uberfall", "Überfall", "Vertigo"}));
            QCOMPARE(error, QString());
            QCOMPARE(p.run("SELECT MediaNo FROM Main WHERE Title LIKE ? ORDER BY MediaNo", {"ÜBER%"}),
                     QStringList({"000001"}));
            QCOMPARE(p.run("SELECT MediaNo FROM Main WHERE Title LIKE ? ORDER BY MediaNo", {"%FALL"}),
                     QStringList({"000001", "000002"}));
            QCOMPARE(p.run("SELECT MediaNo FROM Main WHERE Category = ? ORDER BY MediaNo", {"CRIME"}),
                     QStringList({"000001", "000002"}));
            // Writes: inserts among the existing entries, an edit of an indexed column, deletes.
            const QStringList inserts[] = {
                {"000007", "ÜBERFALL", "crime", "ZOË ÖLUND", "Åsa"},
                {"000008", "Ångström", "Science Fiction", "asa", "Ösa"},
                {"000009", "alien", "horror", "émile", "ÉMILE"},
                {"000010", "Zorro", "Western", "Óscar", "oscar"},
            };
            for (const QStringList &r : inserts) {
                p.run("INSERT INTO Main (MediaNo, Title, Category, Actor1, Actor2) VALUES (?, ?, ?, ?, ?)", r, &error);
                QCOMPARE(error, QString());
            }
            p.run("UPDATE Main SET Title = ?, Actor1 = ? WHERE MediaNo = '000003'", {"vertigo II", "Ärger"}, &error);
            p.run("DELETE FROM Main WHERE MediaNo IN ('000004', '000010')", {}, &error);
            p.run("INSERT INTO Actors VALUES (?)", {"Åsa"}, &error);
            QCOMPARE(error, QString());
        }

        // The program finds the file sound, its indexes in its own order.
        QCOMPARE(fx.scalar("PRAGMA integrity_check").toString(), QString("ok"));
        // And every view reads exactly as in a catalogue only the program wrote.
        QList<db::Film> same;
        for (const QVariantList &r : rowsOf(file, "SELECT * FROM Main ORDER BY rowid")) {
            QStringList c;
            for (const QVariant &v : r)
                c << v.toString();
            same.append({c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], c[8]});
        }
        QCOMPARE(same.size(), 8);
        const QString ours = fx.dir() + "/Ours.mdb";
        db::createCatalogue(ours, same);
        for (const db::View &v : db::views())
            QCOMPARE(viewRows(file, v), viewRows(ours, v));
        // The new entries went in among the old ones, not after them.
        QStringList titles;
        for (const QString &r : viewRows(file, *db::viewForField("Title")))
            titles << r.section('|', 3, 3);
        QCOMPARE(titles, QStringList({"ALIEN", "alien", "Amélie", "Ångström", "uberfall", "Überfall", "ÜBERFALL",
                                      "vertigo II"}));
    }
};

QTEST_MAIN(TstSqliteExtension)
#include "tst_sqlite_extension.moc"
