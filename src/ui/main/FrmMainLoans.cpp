// The main window's lending: the line under the fields, the Loans menu and
// its windows, and the question before a film with loans is deleted.
#include "ui/main/FrmMain.h"

#include "app/Feedback.h"
#include "session/CatalogueSession.h"
#include "ui/loans/LoanWindows.h"
#include "ui/main/ReportCommands.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>

using feedback::Answer;
using feedback::Buttons;
using feedback::Icon;

void FrmMain::buildLoanMenu()
{
    // After Counts. Every letter of its name is taken on the main window (Last,
    // Options, Add, Next, Search), so it has no access key of its own: F10 or
    // Alt, then the arrow keys, reach it. Its items' keys (L, R, O) are its own.
    mnuLoans = menuBar()->addMenu(QStringLiteral("Loans"));
    mnuLoans->setObjectName(QStringLiteral("mnuLoans"));
    const auto item = [this](const char *name, const QString &caption) {
        QAction *a = mnuLoans->addAction(caption);
        a->setObjectName(QLatin1String(name));
        return a;
    };
    mnuLoansLend = item("mnuLoansLend", QStringLiteral("&Lend This Film..."));
    mnuLoansReturn = item("mnuLoansReturn", QStringLiteral("&Return This Film"));
    mnuLoans->addSeparator();
    mnuLoansList = item("mnuLoansList", QStringLiteral("L&oans..."));
    // The borrowers' list stands with the other lists.
    mnuLookupTables->addSeparator();
    mnuBorrowers = mnuLookupTables->addAction(QStringLiteral("&Borrowers"));
    mnuBorrowers->setObjectName(QStringLiteral("mnuBorrowers"));
}

void FrmMain::connectLoans()
{
    connect(mnuLoansLend, &QAction::triggered, this, &FrmMain::mnuLoansLend_Click);
    connect(mnuLoansReturn, &QAction::triggered, this, &FrmMain::mnuLoansReturn_Click);
    connect(mnuLoansList, &QAction::triggered, this, &FrmMain::mnuLoansList_Click);
    connect(mnuBorrowers, &QAction::triggered, this, &FrmMain::mnuBorrowers_Click);
    // The line follows every entry shown (ShowCurrentRecord), every loan made
    // or ended here, and a reopened file.
    connect(&m_session.loans(), &Loans::loansChanged, this, &FrmMain::ShowLoanLine);
    connect(&m_session, &CatalogueSession::catalogueReopened, this, &FrmMain::ShowLoanLine);
    ShowLoanLine();
}

void FrmMain::ShowLoanLine()
{
    Loans &loans = m_session.loans();
    const std::optional<qint64> film = loans.shownFilm();
    const std::optional<Loan> loan = film ? loans.openLoan(*film) : std::nullopt;
    lblLoan->setText(Loans::loanLine(loan, Loans::today()));
    lblLoan->setToolTip(lblLoan->text());
    mnuLoansLend->setEnabled(film && !loan);
    mnuLoansReturn->setEnabled(loan.has_value());
}

void FrmMain::mnuLoansLend_Click()
{
    const std::optional<qint64> film = m_session.loans().shownFilm();
    if (!film) {
        feedback::beep();
        return;
    }
    // Typed edits are offered for saving first, as before every command that leaves the entry.
    if (RecordChanged && !OfferToSave())
        return;
    lblMsgBar1->setText(QStringLiteral("Lend Mode"));
    FrmLend lend(m_session, *film, txtTitle->text(), this);
    if (lend.exec() != QDialog::Accepted && lblMsgBar1->text() == QLatin1String("Lend Mode"))
        lblMsgBar1->setText(QStringLiteral("Lend Canceled"));
}

void FrmMain::mnuLoansReturn_Click()
{
    const std::optional<qint64> film = m_session.loans().shownFilm();
    const std::optional<Loan> loan = film ? m_session.loans().openLoan(*film) : std::nullopt;
    if (!loan) {
        feedback::beep();
        ShowLoanLine();
        return;
    }
    FrmReturn ask(m_session, *film, Loans::loanLine(loan, Loans::today()), this);
    ask.exec();
}

void FrmMain::mnuLoansList_Click()
{
    if (!m_frmLoans) {
        m_frmLoans = new FrmLoans(m_session, this);
        m_frmLoans->setAttribute(Qt::WA_DeleteOnClose);
        connect(m_frmLoans, &FrmLoans::printRequested, this,
                [this] { m_reports->PrintLoans(m_frmLoans && m_frmLoans->chkHistory->isChecked()); });
    }
    m_frmLoans->fill();
    m_frmLoans->show();
    m_frmLoans->raise();
    m_frmLoans->activateWindow();
}

FrmLoans *FrmMain::loansWindow() const
{
    return m_frmLoans;
}

void FrmMain::mnuBorrowers_Click()
{
    lblMsgBar1->setText(QStringLiteral("Opening Borrowers Form..."));
    FrmBorrowers editor(m_session, this);
    editor.exec();
    lblMsgBar1->setText(QStringLiteral("Closed Borrowers Form"));
}

bool FrmMain::mayDeleteLoanHistory()
{
    Loans &loans = m_session.loans();
    const std::optional<qint64> film = loans.shownFilm();
    if (!film)
        return true;
    const auto [all, open] = loans.loansOfFilm(*film);
    if (all == 0)
        return true;
    const std::optional<Loan> out = open ? loans.openLoan(*film) : std::nullopt;
    const QString what = out ? QStringLiteral("This film is on loan (%1).").arg(Loans::loanLine(out, Loans::today()))
                             : QStringLiteral("This film has been lent before.");
    return feedback::msgBox(QStringLiteral("%1 Deleting it also deletes its lending history (%2).\r\n\r\n"
                                           "Delete the film and its lending history?")
                                .arg(what, all == 1 ? QStringLiteral("1 loan") : QStringLiteral("%1 loans").arg(all)),
                            Buttons::YesNo, Icon::Question, QStringLiteral("Delete"))
           == Answer::Yes;
}
