// Catalogue files another program tampered with, opened by the session:
// identities set back are set right before a film is added; files that
// cannot be worked with safely are refused plainly, left as they were, with
// no copy of them left behind, and the program ends with a status that says
// so; an upgrade that does not happen keeps no copy of its own.
#include "support/Foreign.h"
#include "support/TestSupport.h"

#include "app/ModMain.h"
#include "db/Connection.h"
#include "db/Covers.h"
#include "db/DbError.h"
#include "db/Upgrade.h"
#include "session/CatalogueSession.h"

#include <QDir>
#include <QFile>
#include <QtTest>

using namespace testsupport;
using feedback::Answer;
namespace fbt = feedback::testing;

namespace {

QList<db::Film> films(int n)
{
    QList<db::Film> out;
    for (int i = 1; i <= n; ++i)
        out << film(QString::number(i).rightJustified(6, '0'), QString("Film %1").arg(i));
    return out;
}

QByteArray bytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}

QStringList filesIn(const QString &dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// Another program's changes to the file, with the catalogue's text comparison loaded.
void tamper(const QString &file, const QStringList &statements)
{
    Foreign f(file);
    for (const QString &s : statements)
        if (!f.exec(s.toUtf8().constData()))
            qFatal("could not tamper: %s: %s", qPrintable(s), sqlite3_errmsg(f.handle()));
}

// Lays the catalogue of one hostile shape at path.
void layShape(const QString &path, const QString &shape)
{
    if (shape == "not an SQLite file") {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write("MediaNo,Title\r\n000001,Casablanca\r\n");
        return;
    }
    if (shape.startsWith("views named like the catalogue's tables")) {
        layLayout(path, films(3), 3, 3);
        tamper(path, {"CREATE VIEW Covers AS SELECT 1 AS FilmId", "CREATE VIEW Borrowers AS SELECT 'Ann' AS Name",
                      "CREATE VIEW Loans AS SELECT 1 AS FilmId"});
        return;
    }
    db::createCatalogue(path, films(10));
    const QMap<QString, QStringList> shapes{
        {"a file of a newer version", {"PRAGMA user_version = 99"}},
        {"no table Main", {"ALTER TABLE Main RENAME TO Films"}},
        {"a loan of an identity beyond counting",
         {"INSERT INTO Loans (FilmId, Borrower, Lent) VALUES (1152921504606846976, 'Ann', '2026-01-02')"}},
        // Rebuilt by a tool from its columns, in media-number order, loans and covers left as they were.
        {"a layout 5 file whose Main lost its identity",
         {"INSERT INTO Loans (FilmId, Borrower, Lent) VALUES (2, 'Ann', '2026-01-02')",
          "CREATE TABLE Rebuilt AS SELECT MediaNo, MediaType, Rating, Title, Category, Rated, Actor1, Actor2, "
          "Description, Year, Director, RunningTime, Seen, Barcode FROM Main ORDER BY MediaNo DESC",
          "DROP TABLE Main", "ALTER TABLE Rebuilt RENAME TO Main"}},
        {"an index on an expression over Loans", {"CREATE INDEX Heavy ON Loans (length(Borrower) * 2)"}},
        {"an index of another program on Main", {"CREATE INDEX ByBarcode ON Main (Barcode)"}},
        {"an index on an expression over another program's table",
         {"CREATE TABLE Notes (x TEXT)", "CREATE INDEX NotesByX ON Notes (x || 'y')"}},
        {"an index of the program's made over another way",
         {"DROP INDEX LoansOpen", "CREATE INDEX LoansOpen ON Loans (FilmId, length(Borrower))"}},
    };
    tamper(path, shapes.value(shape));
}

} // namespace

class TstTamperedFiles : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { fbt::enable(); }
    void cleanup() { db::upgrade::pointHook = nullptr; }

    // A new film never takes the identity of a film deleted before, nor its
    // loan or its cover, whatever another program did to the counter.
    void identitiesSetBackAreSetRight_data()
    {
        QTest::addColumn<QString>("left"); // what the deleted film left behind
        QTest::newRow("nothing") << "";
        QTest::newRow("a loan") << "INSERT INTO Loans (FilmId, Borrower, Lent) VALUES (10, 'Ann', '2026-01-02')";
        QTest::newRow("a cover") << "INSERT INTO Covers (FilmId, Format, Image) VALUES (10, 'png', x'89504E47')";
    }
    void identitiesSetBackAreSetRight()
    {
        QFETCH(QString, left);
        Fixture fx;
        fx.lay(films(10));
        QStringList statements;
        if (!left.isEmpty())
            statements << left;
        // Film 10 deleted by a program that knows no loans or covers; the counter set back.
        statements << "DELETE FROM Main WHERE FilmId = 10"
                   << "UPDATE sqlite_sequence SET seq = 3 WHERE name = 'Main'";
        tamper(fx.catalogue(), statements);
        fbt::reset();
        fx.session().InitializeDatabase();
        QCOMPARE(fx.endProgramCalls(), 0);
        QCOMPARE(fbt::boxes().size(), 1);
        QVERIFY2(fbt::boxes().first().text.contains("set back the count of the films' identities"),
                 qPrintable(fbt::boxes().first().text));
        QVERIFY(fbt::boxes().first().text.contains(left.isEmpty()           ? "No film, loan or cover was changed."
                                                   : left.contains("Loans") ? "One loan of films"
                                                                            : "One cover of films"));
        db::Connection &c = fx.session().connection();
        c.execute("INSERT INTO Main (MediaNo, Title) VALUES ('000011', 'Added after')");
        const qint64 added =
            rowsOf(c, "SELECT FilmId FROM Main WHERE MediaNo = '000011'").value(0).value(0).toLongLong();
        QVERIFY2(added > 10, qPrintable(QString("the new film took the identity %1").arg(added)));
        QCOMPARE(
            rowsOf(c, QString("SELECT count(*) FROM Loans WHERE FilmId = %1").arg(added)).value(0).value(0).toInt(), 0);
        QVERIFY(!db::covers::read(c, added));
        // Told once: the next opening finds the counter right.
        c.close();
        fbt::reset();
        fx.session().InitializeDatabase();
        QVERIFY(fbt::boxes().isEmpty());
    }

    // Refused at opening, with the reason; the file is left byte for byte as
    // it was, no copy of it is made, and the program ends with status 1.
    void aFileThatCannotBeWorkedWithIsRefused_data()
    {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<QString>("says");
        QTest::addColumn<bool>("asked"); // whether the user is asked (and answers No)
        QTest::newRow("not an SQLite file") << "not an SQLite file"
                                            << "Unrecognized database format" << false;
        QTest::newRow("newer") << "a file of a newer version"
                               << "made by a newer version" << false;
        QTest::newRow("no Main") << "no table Main"
                                 << "it has no table Main" << false;
        QTest::newRow("identity beyond counting") << "a loan of an identity beyond counting"
                                                  << "far beyond any The Reelquist gives" << false;
        QTest::newRow("lost identities") << "a layout 5 file whose Main lost its identity"
                                         << "lost the column that gives every film its identity" << false;
        QTest::newRow("views in the tables' place")
            << "views named like the catalogue's tables"
            << "view \"Covers\", in the place of the catalogue's table Covers" << true;
        QTest::newRow("index on an expression") << "an index on an expression over Loans"
                                                << "index \"Heavy\" on table Loans" << true;
        QTest::newRow("another program's index on Main") << "an index of another program on Main"
                                                         << "index \"ByBarcode\" on table Main" << true;
        QTest::newRow("index on an expression over another table")
            << "an index on an expression over another program's table"
            << "index \"NotesByX\" on table Notes" << true;
        QTest::newRow("the program's index made over") << "an index of the program's made over another way"
                                                       << "index \"LoansOpen\" on table Loans" << true;
    }
    void aFileThatCannotBeWorkedWithIsRefused()
    {
        QFETCH(QString, shape);
        QFETCH(QString, says);
        QFETCH(bool, asked);
        Fixture fx;
        layShape(fx.catalogue(), shape);
        const QByteArray before = bytes(fx.catalogue());
        fbt::reset();
        if (asked)
            fbt::answerNext(Answer::No);
        fx.session().InitializeDatabase();
        QVERIFY(!fbt::boxes().isEmpty());
        const QString text = fbt::boxes().first().text;
        QVERIFY2(text.contains(says), qPrintable(text));
        if (asked) {
            QCOMPARE(fbt::boxes().first().buttons, feedback::Buttons::YesNo);
            QVERIFY(text.contains("No: close The Reelquist and leave the catalogue as it is."));
            QCOMPARE(fbt::unanswered(), 0);
        }
        QVERIFY(!fx.session().connection().isOpen());
        QCOMPARE(modMain().exitCode, 1);
        QCOMPARE(bytes(fx.catalogue()), before);
        QCOMPARE(filesIn(fx.dir()), QStringList{"Cinefile.mdb"});
    }

    // Answered Yes, what stands in the way is removed (a copy kept first),
    // the upgrade makes the tables, and the next opening asks nothing and
    // copies nothing again.
    void whatStandsInTheWayIsRemovedOnAsking()
    {
        Fixture fx;
        layShape(fx.catalogue(), "views named like the catalogue's tables");
        tamper(fx.catalogue(), {"CREATE INDEX Heavy ON Main (length(Title) * 2)"});
        fbt::reset();
        fbt::answerNext(Answer::Yes);
        fx.session().InitializeDatabase();
        QCOMPARE(fx.endProgramCalls(), 0);
        QVERIFY(fbt::boxes()[1].text.startsWith("They have been removed."));
        QVERIFY(fbt::boxes()[2].text.contains("has been brought up to date"));
        db::Connection &c = fx.session().connection();
        QCOMPARE(rowsOf(c, "SELECT group_concat(type || ' ' || name, ', ') FROM (SELECT type, name FROM sqlite_master "
                           "WHERE name IN ('Covers', 'Borrowers', 'Loans', 'Heavy') ORDER BY name)")
                     .value(0)
                     .value(0)
                     .toString(),
                 QString("table Borrowers, table Covers, table Loans"));
        QCOMPARE(filesIn(fx.dir()),
                 QStringList({"Cinefile (before cleaning).mdb", "Cinefile (before upgrade to 5).mdb", "Cinefile.mdb"}));
        c.close();
        fbt::reset();
        fx.session().InitializeDatabase();
        QVERIFY(fbt::boxes().isEmpty());
        QCOMPARE(filesIn(fx.dir()).size(), 3);
    }

    // An index of the program's that another program made over is made
    // again as the program makes it: one open loan per film holds again.
    void theProgramsOwnIndexIsMadeAgain()
    {
        Fixture fx;
        layShape(fx.catalogue(), "an index of the program's made over another way");
        fbt::reset();
        fbt::answerNext(Answer::Yes);
        fx.session().InitializeDatabase();
        QCOMPARE(fx.endProgramCalls(), 0);
        db::Connection &c = fx.session().connection();
        c.execute("INSERT INTO Loans (FilmId, Borrower, Lent) VALUES (1, 'Ann', '2026-01-02')");
        QVERIFY(errorOf([&] {
                    c.execute("INSERT INTO Loans (FilmId, Borrower, Lent) VALUES (1, 'Bob', '2026-01-03')");
                }).contains("UNIQUE"));
    }

    // An upgrade that does not happen (refused on the way: a full disk, a
    // file that cannot be written) keeps no copy; tried again and again, the
    // file is copied at most once.
    void anUpgradeThatDoesNotHappenKeepsNoCopy()
    {
        Fixture fx;
        layLayout(fx.catalogue(), films(20), 4, 4);
        const QByteArray before = bytes(fx.catalogue());
        db::upgrade::pointHook = [](db::upgrade::Point p) {
            if (p == db::upgrade::Point::StepsRun)
                throw db::DbError(db::ErrUnspecified, "the catalogue file could not be written: the disk is full");
        };
        for (int tries = 1; tries <= 3; ++tries) {
            fbt::reset();
            fx.session().InitializeDatabase();
            QVERIFY(fbt::lastBox().text.contains("could not be brought up to date"));
            QCOMPARE(fx.endProgramCalls(), tries);
            QCOMPARE(modMain().exitCode, 1);
            QCOMPARE(filesIn(fx.dir()), QStringList{"Cinefile.mdb"});
            QCOMPARE(bytes(fx.catalogue()), before);
        }
    }
};

QTEST_MAIN(TstTamperedFiles)
#include "tst_tampered_files.moc"
