#pragma once

#include <QDate>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class Entries;
class SessionHost;

// One loan of a film, open (returned is null) or returned.
struct Loan {
    qint64 loanId = 0;
    qint64 filmId = 0;
    QString mediaNo, title, borrower;
    QDate lent, due, returned; // due and returned are null when there is none
    bool isOpen() const { return returned.isNull(); }
    bool overdue(const QDate &today) const { return isOpen() && due.isValid() && due < today; }
};

struct Borrower {
    QString name, note;
};

// Lending: who has which film, since when, until when, and the borrowers.
// Loans are read from the file when asked (nothing is held open), so every
// window sees what another copy of the program stored meanwhile. Each write
// is one transaction that takes the write lock first, and the file keeps at
// most one open loan per film, so of two copies lending one film at once, the
// second is told who has it and stores nothing.
class Loans : public QObject {
    Q_OBJECT
public:
    Loans(SessionHost &host, Entries &entries, QObject *parent = nullptr);

    // Today, by the desktop's clock; tests put another day in its place.
    static inline std::function<QDate()> todayHook;
    static QDate today();
    // A date as the desktop writes it in full, without the day of the week ("3 December 2026").
    static QString longDate(const QDate &date);
    // The line the main window shows for a loan: "Lent to Ann Example on 3
    // December 2026, due 17 December 2026" (", overdue" when the day due has
    // passed); empty when the film is on the shelf.
    static QString loanLine(const std::optional<Loan> &loan, const QDate &today);

    // The identity of the entry the main window shows; none in add mode or with no entry.
    std::optional<qint64> shownFilm();
    // A film's open loan, if it is out. Never throws: an unreadable file answers none.
    std::optional<Loan> openLoan(qint64 filmId);
    // How many loans a film has had, and how many of them are open.
    std::pair<qint64, qint64> loansOfFilm(qint64 filmId);

    // Lends a film (the borrower joins the list when new). Says why when it
    // cannot: a date due before the date lent, an empty name, the film lent
    // meanwhile or deleted by another program, a file that cannot be written.
    bool Lend(qint64 filmId, const QString &borrower, const QDate &lent, const QDate &due);
    // Ends a film's open loan on a day (not before it was lent); says why when it cannot.
    bool Return(qint64 filmId, const QDate &on);
    // The loans of stored films: the open ones, or every loan. Empty when unreadable.
    QList<Loan> LoanList(bool withHistory);

    // The borrowers, in name order.
    QList<Borrower> BorrowerList();
    // Adds a borrower; false when the name is empty or taken (and says so).
    bool AddBorrower(const QString &name, const QString &note = {});
    // Changes a borrower's note.
    bool SetBorrowerNote(const QString &name, const QString &note);
    // Deletes a borrower, refused while the borrower has films out (and says so).
    bool DeleteBorrower(const QString &name);

signals:
    // A loan began or ended here.
    void loansChanged();
    // The borrowers' list changed here.
    void borrowersChanged();
    // A short message for the status line.
    void message(const QString &text);

private:
    // Runs a write in one transaction; a failure is told with what, and false returned.
    template <typename Fn> bool writing(const QString &what, Fn &&fn);

    SessionHost &m_host;
    Entries &m_entries;
};
