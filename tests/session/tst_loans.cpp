// Lending on the session alone: lending and returning with their dates,
// overdue around midnight and year ends, the line the main window shows,
// borrowers, two copies lending one film, a film deleted with its history,
// Delete All Records and Repair/Compact.
#include "app/Feedback.h"
#include "db/Connection.h"
#include "db/CsvTransfer.h"
#include "db/DbError.h"
#include "db/Statements.h"
#include "session/CatalogueSession.h"
#include "support/Films.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QLocale>
#include <QSignalSpy>
#include <QTest>

using namespace testsupport;
namespace fbt = feedback::testing;

namespace {

QDate d(const char *iso)
{
    return QDate::fromString(QLatin1String(iso), Qt::ISODate);
}

} // namespace

class TstLoans : public QObject {
    Q_OBJECT

    std::unique_ptr<Fixture> fx;

    Loans &open(const QList<db::Film> &films = films::threeClassics())
    {
        fx = std::make_unique<Fixture>();
        fx->lay(films);
        session().InitializeDatabase();
        fbt::reset();
        return session().loans();
    }
    qint64 filmOf(const char *mediaNo)
    {
        return fx->scalar("SELECT FilmId FROM Main WHERE MediaNo = ?", {QLatin1String(mediaNo)}).toLongLong();
    }
    qint64 openLoans() { return fx->scalar("SELECT count(*) FROM Loans WHERE Returned IS NULL").toLongLong(); }

private slots:
    void initTestCase()
    {
        fbt::enable();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    }
    void cleanup()
    {
        fx.reset();
        Loans::todayHook = {};
    }

    void theLineSaysWhoHasTheFilmAndWhetherItIsOverdue_data()
    {
        QTest::addColumn<QDate>("lent");
        QTest::addColumn<QDate>("due");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("line");
        const QString base = "Lent to Ann Example on 3 December 2026";
        QTest::newRow("no date due") << d("2026-12-03") << QDate() << d("2030-01-01") << base;
        QTest::newRow("due later") << d("2026-12-03") << d("2026-12-17") << d("2026-12-16")
                                   << base + ", due 17 December 2026";
        QTest::newRow("due today: not yet overdue") << d("2026-12-03") << d("2026-12-17") << d("2026-12-17")
                                                    << base + ", due 17 December 2026";
        QTest::newRow("the day after: overdue") << d("2026-12-03") << d("2026-12-17") << d("2026-12-18")
                                                << base + ", due 17 December 2026, overdue";
        QTest::newRow("due on New Year's Eve, the first of January") << d("2026-12-03") << d("2026-12-31")
                                                                     << d("2027-01-01")
                                                                     << base + ", due 31 December 2026, overdue";
        QTest::newRow("due on New Year's Eve, that day") << d("2026-12-03") << d("2026-12-31") << d("2026-12-31")
                                                         << base + ", due 31 December 2026";
        QTest::newRow("lent on the day it is due") << d("2026-12-03") << d("2026-12-03") << d("2026-12-03")
                                                   << base + ", due 3 December 2026";
        QTest::newRow("29 February") << d("2028-02-29") << d("2028-03-01") << d("2028-03-02")
                                     << "Lent to Ann Example on 29 February 2028, due 1 March 2028, overdue";
    }
    void theLineSaysWhoHasTheFilmAndWhetherItIsOverdue()
    {
        QFETCH(QDate, lent);
        QFETCH(QDate, due);
        QFETCH(QDate, today);
        QFETCH(QString, line);
        Loans &loans = open();
        const qint64 alien = filmOf("000001");
        QVERIFY(loans.Lend(alien, "  Ann   Example ", lent, due));
        QCOMPARE(Loans::loanLine(loans.openLoan(alien), today), line);
        QCOMPARE(Loans::loanLine(loans.openLoan(filmOf("000002")), today), QString());
    }

    void midnightTurnsADueLoanOverdue()
    {
        // The day is the desktop's: a loan due today is overdue from the first moment of tomorrow.
        Loans &loans = open();
        QDateTime clock(d("2026-12-31"), QTime(23, 59, 59));
        Loans::todayHook = [&clock] { return clock.date(); };
        QVERIFY(loans.Lend(filmOf("000001"), "Ann", d("2026-12-01"), Loans::today()));
        QVERIFY(!loans.openLoan(filmOf("000001"))->overdue(Loans::today()));
        clock = clock.addSecs(1);
        QCOMPARE(Loans::today(), d("2027-01-01"));
        QVERIFY(loans.openLoan(filmOf("000001"))->overdue(Loans::today()));
    }

    void lendAndReturnAreRefusedWithAPlainMessage_data()
    {
        QTest::addColumn<QString>("borrower");
        QTest::addColumn<QDate>("lent");
        QTest::addColumn<QDate>("due");
        QTest::addColumn<QDate>("returned");
        QTest::addColumn<QString>("message");
        QTest::newRow("no name") << "  " << d("2026-12-03") << QDate() << QDate() << "Type the borrower's name";
        QTest::newRow("due before lent") << "Ann" << d("2026-12-03") << d("2026-12-02") << QDate()
                                         << "The date due comes before the date lent";
        QTest::newRow("back before lent") << "Ann" << d("2027-01-01") << QDate() << d("2026-12-31")
                                          << "it cannot come back before that";
    }
    void lendAndReturnAreRefusedWithAPlainMessage()
    {
        QFETCH(QString, borrower);
        QFETCH(QDate, lent);
        QFETCH(QDate, due);
        QFETCH(QDate, returned);
        QFETCH(QString, message);
        Loans &loans = open();
        const qint64 alien = filmOf("000001");
        const bool lentOk = loans.Lend(alien, borrower, lent, due);
        if (returned.isValid()) {
            QVERIFY(lentOk);
            fbt::reset();
            QVERIFY(!loans.Return(alien, returned));
            QVERIFY(loans.openLoan(alien).has_value());
        } else {
            QVERIFY(!lentOk);
            QCOMPARE(openLoans(), 0);
        }
        QCOMPARE(fbt::boxes().size(), 1);
        QVERIFY2(fbt::lastBox().text.contains(message), qPrintable(fbt::lastBox().text));
    }

    void aReturnedLoanIsKeptAsHistoryAndTheFilmCanBeLentAgain()
    {
        Loans &loans = open();
        const qint64 alien = filmOf("000001");
        QSignalSpy changed(&loans, &Loans::loansChanged);
        QVERIFY(loans.Lend(alien, "Ann", d("2026-12-03"), d("2026-12-17")));
        QVERIFY(loans.Return(alien, d("2026-12-20")));
        QVERIFY(!loans.openLoan(alien));
        QVERIFY(loans.Lend(alien, "Bob", d("2026-12-21"), {}));
        QCOMPARE(changed.size(), 3);
        QCOMPARE(loans.LoanList(false).size(), 1);
        const QList<Loan> all = loans.LoanList(true);
        QCOMPARE(all.size(), 2);
        QCOMPARE(loans.loansOfFilm(alien), (std::pair<qint64, qint64>{2, 1}));
        QCOMPARE(all[0].title, QString("Alien"));
        QCOMPARE(all[0].returned, d("2026-12-20"));
        // Both borrowers joined the list.
        QCOMPARE(loans.BorrowerList().size(), 2);
        // Stored as the file keeps dates.
        QCOMPARE(fx->scalar("SELECT Lent || '/' || Due || '/' || Returned FROM Loans WHERE Borrower = 'ann'")
                     .toString(),
                 QString("2026-12-03/2026-12-17/2026-12-20"));
    }

    void twoCopiesLendingOneFilmEndWithOneLoan()
    {
        Loans &loans = open();
        const qint64 alien = filmOf("000001");
        // Another copy lent it after this one showed it on the shelf.
        fx->sql("INSERT INTO Loans (FilmId, Borrower, Lent) VALUES (?, 'Bob', '2026-12-01')", {alien});
        QSignalSpy changed(&loans, &Loans::loansChanged);
        QVERIFY(!loans.Lend(alien, "Ann", d("2026-12-03"), {}));
        QCOMPARE(fbt::boxes().size(), 1);
        QVERIFY2(fbt::lastBox().text.contains("already lent to Bob"), qPrintable(fbt::lastBox().text));
        QCOMPARE(changed.size(), 1); // the window shows the loan that stands
        QCOMPARE(openLoans(), 1);
        QCOMPARE(loans.openLoan(alien)->borrower, QString("Bob"));
        // The file itself refuses a second open loan, whoever writes it.
        QVERIFY(!errorOf([&] {
                     session().connection().execute(db::sql::kLend, {alien, "Carl", "2026-12-04", QVariant()});
                 }).isEmpty());
        QCOMPARE(openLoans(), 1);
    }

    void aFilmDeletedByAnotherProgramIsNotLent()
    {
        Loans &loans = open();
        const qint64 alien = filmOf("000001");
        fx->sql("DELETE FROM Main WHERE FilmId = ?", {alien});
        QVERIFY(!loans.Lend(alien, "Ann", d("2026-12-03"), {}));
        QVERIFY(fbt::lastBox().text.contains("had already deleted this entry"));
        QCOMPARE(fx->scalar("SELECT count(*) FROM Loans").toInt(), 0);
        QCOMPARE(fx->scalar("SELECT count(*) FROM Borrowers").toInt(), 0);
    }

    void aBorrowerWithFilmsOutIsNotDeleted()
    {
        Loans &loans = open();
        QVERIFY(loans.AddBorrower("Ann Example", "0123 456789"));
        QVERIFY(!loans.AddBorrower("ann example"));
        QVERIFY(fbt::lastBox().text.contains("already in the list"));
        QVERIFY(loans.Lend(filmOf("000001"), "ANN EXAMPLE", d("2026-12-03"), {}));
        QVERIFY(loans.Lend(filmOf("000002"), "Ann Example", d("2026-12-03"), {}));
        QCOMPARE(loans.BorrowerList().size(), 1);
        QCOMPARE(loans.BorrowerList()[0].note, QString("0123 456789"));
        fbt::reset();
        QVERIFY(!loans.DeleteBorrower("Ann Example"));
        QVERIFY2(fbt::lastBox().text.contains("Ann Example has 2 films on loan"), qPrintable(fbt::lastBox().text));
        QVERIFY(loans.Return(filmOf("000001"), d("2026-12-04")));
        QVERIFY(loans.Return(filmOf("000002"), d("2026-12-04")));
        QVERIFY(loans.DeleteBorrower("Ann Example"));
        QVERIFY(loans.BorrowerList().isEmpty());
        // The history keeps the name.
        QCOMPARE(loans.LoanList(true).size(), 2);
        QCOMPARE(loans.LoanList(true)[0].borrower, QString("ANN EXAMPLE"));
    }

    void aBorrowerDeletedElsewhereWhileLendingComesBackWithTheLoan()
    {
        Loans &loans = open();
        QVERIFY(loans.AddBorrower("Ann", "by the station"));
        // The lend window offered Ann; meanwhile another copy deleted her.
        fx->sql("DELETE FROM Borrowers WHERE Name = 'Ann'");
        QSignalSpy borrowers(&loans, &Loans::borrowersChanged);
        QVERIFY(loans.Lend(filmOf("000001"), "Ann", d("2026-12-03"), {}));
        QCOMPARE(borrowers.size(), 1);
        QCOMPARE(loans.BorrowerList().size(), 1);
        QCOMPARE(loans.openLoan(filmOf("000001"))->borrower, QString("Ann"));
        // And the other way round: a delete after the loan is refused.
        QVERIFY(!loans.DeleteBorrower("Ann"));
    }

    void deletingAFilmTakesItsLoansInTheSameTransaction()
    {
        Loans &loans = open();
        Entries &e = session().entries();
        e.MoveToEnd(false); // Alien, first in title order
        e.currentEntry();   // as the window shows it
        const qint64 alien = *loans.shownFilm();
        QCOMPARE(alien, filmOf("000001"));
        QVERIFY(loans.Lend(alien, "Ann", d("2026-12-03"), {}));
        QVERIFY(loans.Return(alien, d("2026-12-04")));
        QVERIFY(loans.Lend(alien, "Bob", d("2026-12-05"), {}));
        QVERIFY(loans.Lend(filmOf("000002"), "Bob", d("2026-12-05"), {}));
        // Another program changed the film: nothing is deleted, the loans neither.
        fx->sql("UPDATE Main SET Rating = '*' WHERE FilmId = ?", {alien});
        e.DeleteEntry();
        QCOMPARE(fx->scalar("SELECT count(*) FROM Loans WHERE FilmId = ?", {alien}).toInt(), 2);
        QCOMPARE(fx->scalar("SELECT count(*) FROM Main WHERE FilmId = ?", {alien}).toInt(), 1);
        e.MoveToEnd(false);
        e.currentEntry();
        e.DeleteEntry();
        QCOMPARE(fx->scalar("SELECT count(*) FROM Main WHERE FilmId = ?", {alien}).toInt(), 0);
        QCOMPARE(fx->scalar("SELECT count(*) FROM Loans WHERE FilmId = ?", {alien}).toInt(), 0);
        QCOMPARE(fx->scalar("SELECT count(*) FROM Loans").toInt(), 1); // Brazil's stays
    }

    void loansSurviveRepairAndGoWithDeleteAllRecords()
    {
        Loans &loans = open();
        QVERIFY(loans.Lend(filmOf("000001"), "Ann", d("2026-12-03"), d("2026-12-17")));
        QVERIFY(loans.AddBorrower("Bob", "next door"));
        fbt::answerNext(feedback::Answer::Yes);
        session().commands().RepairDatabase(true);
        QCOMPARE(session().loans().LoanList(false).size(), 1);
        QCOMPARE(session().loans().openLoan(filmOf("000001"))->due, d("2026-12-17"));
        // Every film goes, and with them every loan; the borrowers stay, as the lookup lists do.
        fbt::answerNext(feedback::Answer::Yes);
        fbt::answerNext(feedback::Answer::Yes);
        QVERIFY(session().commands().DeleteAllRecords());
        QCOMPARE(fx->scalar("SELECT count(*) FROM Main").toInt(), 0);
        QCOMPARE(fx->scalar("SELECT count(*) FROM Loans").toInt(), 0);
        QCOMPARE(session().loans().BorrowerList().size(), 2);
    }

    void theSearchFindsTheFilmsLentToABorrower()
    {
        Loans &loans = open();
        QVERIFY(loans.Lend(filmOf("000003"), "Ann Example", d("2026-12-01"), {})); // Casablanca
        QVERIFY(loans.Lend(filmOf("000002"), "Bob", d("2026-12-01"), {}));         // Brazil
        QVERIFY(loans.Lend(filmOf("000001"), "Carl", d("2026-12-01"), {}));        // Alien
        QVERIFY(loans.Return(filmOf("000001"), d("2026-12-02")));                 // no longer out
        Entries &e = session().entries();
        Finding &f = session().finding();
        const auto shown = [&] { return e.currentEntry()[size_t(db::Col::Title)].toString(); };
        // Go to the first film (in view order) lent to a name beginning so; case ignored.
        QCOMPARE(f.GoToEntry("Borrower", "ann"), Finding::SearchResult::Found);
        QCOMPARE(shown(), QString("Casablanca"));
        QCOMPARE(f.GoToEntry("Borrower", "Carl"), Finding::SearchResult::NotFound);
        // Criteria: the films lent to borrowers from A to B, in title order.
        QCOMPARE(f.EnterCriteria("Borrower", "A", "B"), Finding::SearchResult::Found);
        QCOMPARE(e.criteriaRecordset().recordCount(), 2);
        QCOMPARE(shown(), QString("Brazil"));
        e.MoveNext();
        QCOMPARE(shown(), QString("Casablanca"));
        f.ResetSearch();
        QCOMPARE(f.EnterCriteria("Borrower", "C", "C"), Finding::SearchResult::NotFound);
    }

    void csvCarriesTheOpenLoanOutAndBackIn()
    {
        Loans &loans = open();
        QVERIFY(loans.Lend(filmOf("000001"), "Ann, \"the neighbour\"", d("2026-12-03"), d("2026-12-17")));
        QVERIFY(loans.Lend(filmOf("000002"), "Bob", d("2026-12-04"), {}));
        QVERIFY(loans.Return(filmOf("000002"), d("2026-12-05"))); // history is not exported
        const QString csv = fx->dir() + "/films.csv";
        db::csv::exportView(session().connection(), *db::viewForField("MediaNo"), csv);
        QFile f(csv);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = f.readAll().split('\n');
        QVERIFY(lines[0].endsWith(",Borrower,Lent,Due\r"));
        QVERIFY2(lines[1].endsWith(",\"Ann, \"\"the neighbour\"\"\",2026-12-03,2026-12-17\r"), lines[1].constData());
        QVERIFY(lines[2].endsWith(",,,\r"));
        f.close();

        // Into an empty catalogue: the same loan, the borrower in the list.
        Fixture other;
        other.lay();
        db::Connection c;
        c.open(other.catalogue());
        const db::csv::ImportPlan plan = db::csv::planImport(csv);
        QVERIFY(plan.ownLayout);
        QCOMPARE(plan.columnOf(db::csv::Target::Borrower), db::kMainColumnCount);
        const db::csv::ImportSummary s = db::csv::importFile(c, plan);
        QCOMPARE(s.imported, 3);
        QCOMPARE(s.loans, 1);
        QCOMPARE(rowsOf(c, "SELECT m.MediaNo, l.Borrower, l.Lent, l.Due, l.Returned FROM Loans l JOIN Main m USING "
                           "(FilmId)"),
                 (QList<QVariantList>{{"000001", "Ann, \"the neighbour\"", "2026-12-03", "2026-12-17", QVariant()}}));
        QCOMPARE(rowsOf(c, "SELECT Name FROM Borrowers"), (QList<QVariantList>{{"Ann, \"the neighbour\""}}));
    }

    void aCsvImportMapsTheUsualLoanNames_data()
    {
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QVariantList>("loan");
        QTest::newRow("Borrower, Lent, Due") << "Title,Borrower,Lent,Due" << "Alien,Ann,2026-12-03,2026-12-17"
                                             << QVariantList{"Ann", "2026-12-03", "2026-12-17"};
        QTest::newRow("Loaned To, Loan Date") << "Title;Loaned To;Loan Date" << "Alien;Ann;2026-12-03"
                                              << QVariantList{"Ann", "2026-12-03", QVariant()};
        QTest::newRow("a spreadsheet's dates") << "Title,Borrower,Lent,Due" << "Alien,Ann,03/12/2026,17/12/2026"
                                               << QVariantList{"Ann", "2026-12-03", "2026-12-17"};
        QTest::newRow("no borrower: on the shelf") << "Title,Borrower,Lent" << "Alien,,2026-12-03" << QVariantList{};
    }
    void aCsvImportMapsTheUsualLoanNames()
    {
        QFETCH(QString, header);
        QFETCH(QString, row);
        QFETCH(QVariantList, loan);
        open({});
        const QString csv = fx->dir() + "/other.csv";
        QFile f(csv);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write((header + "\r\n" + row + "\r\n").toUtf8());
        f.close();
        const db::csv::ImportPlan plan = db::csv::planImport(csv);
        const db::csv::ImportSummary s = db::csv::importFile(session().connection(), plan);
        QCOMPARE(s.imported, 1);
        QCOMPARE(rowsOf(session().connection(), "SELECT Borrower, Lent, Due FROM Loans"),
                 loan.isEmpty() ? QList<QVariantList>{} : QList<QVariantList>{loan});
    }
};

QTEST_MAIN(TstLoans)
#include "tst_loans.moc"
