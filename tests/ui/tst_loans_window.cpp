// Lending in the windows, driven with the keyboard: the line under the
// fields, the Lend and Return windows, the Loans window going to a film, the
// borrowers' editor, the locks of add mode and the menu bar's access keys.
#include "support/Films.h"
#include "support/TestSupport.h"

#include "reports/ReportEngine.h"
#include "reports/ReportPreview.h"
#include "reports/ReportRenderer.h"
#include "reports/ReportText.h"
#include "session/CatalogueSession.h"
#include "ui/loans/LoanWindows.h"
#include "ui/main/FrmMain.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

using namespace testsupport;
namespace fbt = feedback::testing;

namespace {

const QDate kToday(2026, 12, 20);

// Runs fn on the modal window the next command opens, once it is up.
template <typename W, typename Fn> void onModal(Fn fn)
{
    QTimer::singleShot(0, [fn] {
        auto *w = qobject_cast<W *>(QApplication::activeModalWidget());
        QVERIFY(w);
        fn(w);
    });
}

void enter(QWidget *w)
{
    QTest::keyClick(w, Qt::Key_Return);
}

} // namespace

class TstLoansWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<Fixture> fx;
    FrmMain *w = nullptr;

    void open()
    {
        fx = openCatalogue(films::threeClassics());
        w = fx->main();
        fbt::reset();
    }
    void lendShown(const QString &borrower, const QDate &lent, const QDate &due = {})
    {
        onModal<FrmLend>([=](FrmLend *d) {
            d->dtLent->setDate(lent);
            if (due.isValid()) {
                QTest::keyClick(d->chkDue, Qt::Key_Space);
                d->dtDue->setDate(due);
            }
            QTest::keyClicks(d->CmbBorrower, borrower);
            enter(d->CmbBorrower); // Enter lends
        });
        w->mnuLoansLend->trigger();
    }
    QString title() const { return w->txtTitle->text(); }

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        Loans::todayHook = [] { return kToday; };
    }
    void cleanup()
    {
        fx.reset();
        w = nullptr;
    }

    void theLineFollowsEveryMoveAndTheCommandsFollowTheLine()
    {
        open();
        QCOMPARE(title(), QString("Alien"));
        QCOMPARE(w->lblLoan->text(), QString());
        QCOMPARE(w->lblLoan->accessibleName(), QString("Loan"));
        QVERIFY(w->mnuLoansLend->isEnabled());
        QVERIFY(!w->mnuLoansReturn->isEnabled());
        lendShown("Ann Example", QDate(2026, 12, 3), QDate(2026, 12, 17));
        QCOMPARE(w->lblLoan->text(), QString("Lent to Ann Example on 3 December 2026, due 17 December 2026, overdue"));
        QVERIFY(!w->mnuLoansLend->isEnabled());
        QVERIFY(w->mnuLoansReturn->isEnabled());
        w->activateWindow();
        w->txtTitle->setFocus();
        QVERIFY(QTest::qWaitForWindowActive(w));
        QTest::keyClick(w->txtTitle, Qt::Key_PageDown); // the next entry
        QCOMPARE(title(), QString("Brazil"));
        QCOMPARE(w->lblLoan->text(), QString());
        w->CmdFirst->click();
        QVERIFY(w->lblLoan->text().startsWith("Lent to Ann Example"));
        // Return, on the day asked (today to begin with).
        onModal<FrmReturn>([](FrmReturn *d) {
            QCOMPARE(d->dtReturned->date(), kToday);
            enter(d->dtReturned);
        });
        w->mnuLoansReturn->trigger();
        QCOMPARE(w->lblLoan->text(), QString());
        QCOMPARE(fx->scalar("SELECT Returned FROM Loans").toString(), QString("2026-12-20"));
        // Add mode locks the whole menu, as it locks the others.
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        w->CmdAdd->click();
        QVERIFY(!w->mnuLoans->menuAction()->isEnabled());
        QCOMPARE(w->lblLoan->text(), QString());
        QTest::keyClick(w->txtMediaNo, Qt::Key_Escape);
        QCOMPARE(w->lblMsgBar1->text(), QString("Add Mode Canceled"));
        QVERIFY(w->mnuLoans->menuAction()->isEnabled());
        QCOMPARE(title(), QString("Alien"));
        QVERIFY(w->mnuLoansLend->isEnabled());
    }

    void theLoansWindowPutsOverdueFirstAndGoesToAFilmWithEnter()
    {
        open();
        lendShown("Ann", QDate(2026, 12, 1), QDate(2027, 1, 10)); // Alien, not yet due
        w->CmdNext->click();
        lendShown("Bob", QDate(2026, 12, 1), QDate(2026, 12, 19)); // Brazil, overdue
        w->mnuLoansList->trigger();
        FrmLoans *list = w->loansWindow();
        QVERIFY(list && list->isVisible());
        LoansModel *m = list->model();
        QCOMPARE(m->rowCount(), 2);
        QCOMPARE(m->loan(0).title, QString("Brazil"));
        QVERIFY(m->data(m->index(0, LoansModel::Due)).toString().endsWith("(overdue)"));
        QCOMPARE(list->lblCount->text(), QString("2 films out, 1 overdue"));
        // Sortable by any column.
        m->sort(LoansModel::Title, Qt::AscendingOrder);
        QCOMPARE(m->loan(0).title, QString("Alien"));
        // Enter goes to the film, as the browse window does.
        list->Grid1->setFocus();
        list->Grid1->selectRow(0);
        enter(list->Grid1);
        QCOMPARE(title(), QString("Alien"));
        QVERIFY(!list->isVisible());
        QVERIFY(w->CmdBookmark->isEnabled()); // back to where it was
        // Return from the list (it opens again overdue first); the history shows it when asked.
        w->mnuLoansList->trigger();
        QCOMPARE(m->loan(0).title, QString("Brazil"));
        list->Grid1->selectRow(0);
        onModal<FrmReturn>([](FrmReturn *d) { enter(d->dtReturned); });
        list->CmdReturn->click();
        QCOMPARE(m->rowCount(), 1);
        QCOMPARE(m->loan(0).title, QString("Alien"));
        QVERIFY(w->lblLoan->text().startsWith("Lent to Ann on 1 December 2026"));
        QTest::keyClick(list->chkHistory, Qt::Key_Space);
        QCOMPARE(m->rowCount(), 2);
        QCOMPARE(m->loan(1).returned, kToday);
    }

    void filmsOnLoanPrintsTheListThroughTheReportEngine()
    {
        open();
        lendShown("Ann Example", QDate(2026, 12, 1)); // Alien, no day due
        w->CmdNext->click();
        lendShown("Bob", QDate(2000, 1, 1), QDate(2000, 1, 15)); // Brazil, long overdue
        w->mnuLoansList->trigger();
        std::optional<reports::PreparedReport> shown;
        reports::hooks().showPreview = [&shown](reports::ReportPreview *preview) {
            shown = preview->report();
            preview->deleteLater();
        };
        w->loansWindow()->CmdPrint->click();
        reports::restoreDefaultHooks();
        QVERIFY(shown);
        QCOMPARE(w->lblMsgBar1->text(), QString("Report Processed"));
        QTemporaryDir dir;
        const QString pdf = dir.filePath("loans.pdf");
        reports::renderToPdf(*shown, pdf);
        const QString text = reporttext::pdfText(pdf);
        QVERIFY2(text.contains("Films on Loan") && text.contains("Page 1") && text.contains("My Film Collection"),
                 qPrintable(text));
        QCOMPARE(reporttext::orderIn(text, {"Alien", "Brazil"}), QStringList({"Brazil", "Alien"}));
        QVERIFY(text.contains("overdue"));
        QVERIFY(text.contains("Ann Example"));
    }

    void deletingALentFilmAsksAboutItsHistory()
    {
        open();
        lendShown("Ann", QDate(2026, 12, 1));
        fbt::answerNext(feedback::Answer::Yes); // Delete Current Record.
        fbt::answerNext(feedback::Answer::No);  // ... and its history?
        w->CmdDelete->click();
        QCOMPARE(fbt::boxes().size(), 2);
        QVERIFY2(fbt::lastBox().text.contains("Deleting it also deletes its lending history (1 loan)"),
                 qPrintable(fbt::lastBox().text));
        QCOMPARE(w->lblMsgBar1->text(), QString("Delete Canceled"));
        QCOMPARE(fx->scalar("SELECT count(*) FROM Loans").toInt(), 1);
        fbt::answerNext(feedback::Answer::Yes);
        fbt::answerNext(feedback::Answer::Yes);
        w->CmdDelete->click();
        QCOMPARE(w->lblMsgBar1->text(), QString("Record Deleted"));
        QCOMPARE(fx->scalar("SELECT count(*) FROM Loans").toInt(), 0);
    }

    void theBorrowersEditorAddsAndRefusesToDeleteABorrowerWithFilmsOut()
    {
        open();
        lendShown("Ann", QDate(2026, 12, 1));
        onModal<FrmBorrowers>([](FrmBorrowers *d) {
            QCOMPARE(d->lblMsgBar1->text(), QString("1  Borrower "));
            enter(d->CmbBorrower); // Add
            QCOMPARE(d->CmdAdd->text(), QString("&Insert"));
            QTest::keyClicks(d->CmbBorrower, "Bob");
            QTest::keyClicks(d->txtNote, "0123 456789");
            enter(d->CmbBorrower); // Insert
            QCOMPARE(d->lblMsgBar1->text(), QString("2  Borrowers "));
            d->CmbBorrower->setCurrentIndex(0); // Ann
            fbt::answerNext(feedback::Answer::Yes);
            d->CmdDelete->click();
            QVERIFY(fbt::lastBox().text.contains("Ann has a film on loan, so Ann cannot be deleted"));
            QCOMPARE(d->CmbBorrower->count(), 2);
            QTest::keyClick(d, Qt::Key_Escape);
        });
        w->mnuBorrowers->trigger();
        QCOMPARE(w->lblMsgBar1->text(), QString("Closed Borrowers Form"));
        QCOMPARE(fx->scalar("SELECT Note FROM Borrowers WHERE Name = 'Bob'").toString(), QString("0123 456789"));
    }

    void accessKeysDoNotClash()
    {
        open();
        const auto keyOf = [](const QString &caption) {
            const qsizetype at = caption.indexOf('&');
            return at < 0 ? QChar() : caption.at(at + 1).toLower();
        };
        // The menu bar's, the buttons' and the captions' keys all act on the main window.
        QStringList bar;
        QString keys;
        for (QAction *a : w->menuBar()->actions()) {
            bar << a->text().remove('&');
            keys += keyOf(a->text());
        }
        for (QPushButton *b : w->findChildren<QPushButton *>())
            if (b->window() == w)
                keys += keyOf(b->text());
        for (QLabel *l : w->findChildren<QLabel *>())
            if (l->window() == w)
                keys += keyOf(l->text());
        keys.remove(QChar());
        QCOMPARE(bar.indexOf("Loans"), bar.indexOf("Counts") + 1);
        for (QChar k : keys)
            QVERIFY2(keys.count(k) == 1, qPrintable(QString("Alt+") + k));
        for (QMenu *m : {w->mnuLoans, w->mnuLookupTables}) {
            QString inMenu;
            for (QAction *a : m->actions())
                if (!a->isSeparator())
                    inMenu += keyOf(a->text());
            for (QChar k : inMenu)
                QCOMPARE(inMenu.count(k), 1);
        }
    }
};

QTEST_MAIN(TstLoansWindow)
#include "tst_loans_window.moc"
