/*
 * Stores and reads loans and borrowers in the catalogue file through prepared SQL, and formats the
 * loan line the main window shows. Reads run a query each time and turn a database error into an
 * empty answer. Writes go through writing(), which brings the session up to date with the file,
 * opens a transaction, runs the given step, and commits only when that step returns true, so a
 * refusal or an error stores nothing. Inside each write, the step checks what the file holds now,
 * such as whether the film is stored, whether it has an open loan and whether the borrower exists,
 * before changing anything, and tells the user why when it refuses. After a write, loansChanged or
 * borrowersChanged lets windows reread what is stored.
 */
#include "session/Loans.h"

#include "app/Feedback.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Statements.h"
#include "session/Entries.h"
#include "session/SessionPart.h"

#include <QLocale>
#include <QRegularExpression>
#include <QSqlQuery>

using feedback::Buttons;
using feedback::Icon;

namespace {

// Dates are stored as ISO text, for example 2026-12-03, so text order is date order.
const QString kIso = QStringLiteral("yyyy-MM-dd");

// An invalid date gives a null QString here.
QString stored(const QDate &d)
{
    return d.isValid() ? d.toString(kIso) : QString();
}

QVariant bound(const QDate &d)
{
    // An invalid date binds as a null string variant, that is, as SQL NULL, which is how an absent
    // due date is stored.
    return d.isValid() ? QVariant(d.toString(kIso)) : QVariant(QMetaType(QMetaType::QString));
}

QDate readDate(const QVariant &v)
{
    // A NULL column reads as an invalid QDate, and so does text that is not in the ISO form.
    return v.isNull() ? QDate() : QDate::fromString(v.toString(), kIso);
}

void tell(const QString &text, Icon icon = Icon::Exclamation)
{
    feedback::msgBox(text, Buttons::OkOnly, icon, QStringLiteral("Loans"));
}

// Binds params in order to the statement's placeholders. When exec fails it goes through
// throwQueryError, so callers handle a single DbError path.
QSqlQuery run(db::Connection &c, const QString &sql, const QVariantList &params = {})
{
    QSqlQuery q = c.prepare(sql);
    for (const QVariant &p : params)
        q.addBindValue(p);
    if (!q.exec())
        db::throwQueryError(q, QStringLiteral("The loans could not be read"));
    return q;
}

} // namespace

Loans::Loans(SessionHost &host, Entries &entries, QObject *parent)
    : QObject(parent), m_host(host), m_entries(entries)
{
}

QDate Loans::today()
{
    // The hook wins whenever one is set.
    return todayHook ? todayHook() : QDate::currentDate();
}

QString Loans::longDate(const QDate &date)
{
    // The desktop's long format without the day's name, which the line does not need.
    static const QRegularExpression dayName(QStringLiteral(R"(\s*dddd[,.]?\s*)"));
    // The long format 'dddd, d MMMM yyyy' becomes 'd MMMM yyyy': the day name, with its comma and
    // the spaces around it, is replaced by one space and the result is trimmed.
    QString format = QLocale().dateFormat(QLocale::LongFormat);
    format.replace(dayName, QStringLiteral(" "));
    format = format.trimmed();
    // If nothing is left of the format, a fixed day-month-year format is used.
    return QLocale().toString(date, format.isEmpty() ? QStringLiteral("d MMMM yyyy") : format);
}

QString Loans::loanLine(const std::optional<Loan> &loan, const QDate &today)
{
    if (!loan)
        return {};
    QString line = QStringLiteral("Lent to %1 on %2").arg(loan->borrower, longDate(loan->lent));
    if (loan->due.isValid())
        line += QStringLiteral(", due %1").arg(longDate(loan->due));
    // A loan is overdue only when it is open and its due date is strictly before today, so a loan
    // due today is not overdue.
    if (loan->overdue(today))
        line += QStringLiteral(", overdue");
    return line;
}

std::optional<qint64> Loans::shownFilm()
{
    // Add mode answers none even when the recordset still has a current row.
    if (m_entries.InAddMode())
        return std::nullopt;
    try {
        // Reading the bookmark throws when there is no current row, and that also answers none.
        // Only a bookmark into the main table carries a film id.
        const db::Bookmark mark = m_entries.shownRecordset().bookmark();
        if (mark.table == QLatin1String("main"))
            return mark.key;
    } catch (const db::DbError &) {
    }
    return std::nullopt;
}

std::optional<Loan> Loans::openLoan(qint64 filmId)
{
    try {
        // The columns are read by position: loan id, borrower, date lent, date due.
        QSqlQuery q = run(m_host.connection(), db::sql::kOpenLoanOfFilm, {filmId});
        if (!q.next())
            return std::nullopt;
        Loan l;
        l.loanId = q.value(0).toLongLong();
        l.filmId = filmId;
        l.borrower = q.value(1).toString();
        l.lent = readDate(q.value(2));
        l.due = readDate(q.value(3));
        return l;
    } catch (const db::DbError &) {
        return std::nullopt;
    }
}

std::pair<qint64, qint64> Loans::loansOfFilm(qint64 filmId)
{
    try {
        // Answers the first row's two counts. With no row, or when the query fails, it answers {0,
        // 0}.
        QSqlQuery q = run(m_host.connection(), db::sql::kLoansOfFilm, {filmId});
        if (q.next())
            return {q.value(0).toLongLong(), q.value(1).toLongLong()};
    } catch (const db::DbError &) {
    }
    return {0, 0};
}

template <typename Fn> bool Loans::writing(const QString &what, Fn &&fn)
{
    // The session catches up first so that the checks inside fn see the file as it is now.
    m_host.catchUpWithFile();
    try {
        db::Transaction t(m_host.connection());
        // fn works on the same connection as the transaction, and only a true answer reaches
        // commit.
        if (!fn(m_host.connection()))
            return false; // rolled back: nothing of it stays
        t.commit();
        return true;
    } catch (const db::DbError &e) {
        // An error thrown by fn or by commit is shown after what, separated by a blank line, and
        // false is returned.
        tell(QStringLiteral("%1\r\n\r\n%2").arg(what, e.description()), Icon::Critical);
        return false;
    }
}

bool Loans::Lend(qint64 filmId, const QString &borrower, const QDate &lent, const QDate &due)
{
    // simplified trims the name and collapses inner runs of spaces: '  Ann   Example ' is stored
    // and looked up as 'Ann Example'.
    const QString name = borrower.simplified();
    if (name.isEmpty()) {
        tell(QStringLiteral("Type the borrower's name, or choose one from the list."));
        return false;
    }
    if (!lent.isValid()) {
        tell(QStringLiteral("Give the date the film was lent."));
        return false;
    }
    // A due date on the day lent is allowed, and a missing due date skips this check.
    if (due.isValid() && due < lent) {
        tell(QStringLiteral("The date due comes before the date lent. Choose a later date due, or none."));
        return false;
    }
    bool newBorrower = false;
    const bool lentNow = writing(QStringLiteral("The film could not be lent; nothing was stored."), [&](db::Connection &c) {
        // Inside the transaction the refusals come in order: the film is gone, the film already
        // has an open loan. Only then is a missing borrower added and the loan written.
        if (!run(c, db::sql::kFilmStored, {filmId}).next()) {
            tell(QStringLiteral("Another program had already deleted this entry, so it was not lent."));
            return false;
        }
        QSqlQuery open = run(c, db::sql::kOpenLoanOfFilm, {filmId});
        if (open.next()) {
            // Lent meanwhile, by another copy of the program or another window.
            tell(QStringLiteral("This film is already lent to %1 (since %2), so it was not lent again. Return it "
                                "first to lend it to someone else.")
                     .arg(open.value(1).toString(), longDate(readDate(open.value(2)))));
            return false;
        }
        // The query is finished before further statements run on the connection.
        open.finish();
        if (!run(c, db::sql::kBorrowerNamed, {name}).next()) {
            // New, or deleted from the list since it was offered: the borrower is (again) in the list.
            c.execute(db::sql::kAddBorrower, {name, QVariant(QMetaType(QMetaType::QString))});
            // newBorrower is set inside the transaction but acted on only when the whole write
            // committed.
            newBorrower = true;
        }
        try {
            // The date lent has already been checked as valid. A missing due date binds NULL.
            c.execute(db::sql::kLend, {filmId, name, stored(lent), bound(due)});
        } catch (const db::DbError &) {
            // Another program that does not wait for the write lock lent it
            // meanwhile: the file's one open loan per film refused this one.
            if (const std::optional<Loan> other = openLoan(filmId)) {
                tell(QStringLiteral("This film is already lent to %1 (since %2), so it was not lent again.")
                         .arg(other->borrower, longDate(other->lent)));
                return false;
            }
            // Any other failure is rethrown, so writing reports it and the borrower added above is
            // not committed either.
            throw;
        }
        return true;
    });
    if (newBorrower && lentNow)
        emit borrowersChanged();
    // Also when refused: what is stored now is shown.
    emit loansChanged();
    if (lentNow)
        emit message(QStringLiteral("Lent to %1").arg(name));
    return lentNow;
}

bool Loans::Return(qint64 filmId, const QDate &on)
{
    if (!on.isValid()) {
        tell(QStringLiteral("Give the date the film came back."));
        return false;
    }
    const bool returned = writing(QStringLiteral("The film could not be returned; nothing was stored."),
                                  [&](db::Connection &c) {
        // The open loan's id and date lent are read, and the query is finished before the update.
        QSqlQuery open = run(c, db::sql::kOpenLoanOfFilm, {filmId});
        if (!open.next()) {
            tell(QStringLiteral("This film is not on loan (it may have been returned in another window)."),
                 Icon::Information);
            return false;
        }
        const qint64 loanId = open.value(0).toLongLong();
        const QDate lent = readDate(open.value(2));
        open.finish();
        // Coming back on the day lent is allowed. A loan with no readable date lent skips the
        // check.
        if (lent.isValid() && on < lent) {
            tell(QStringLiteral("The film was lent on %1: it cannot come back before that. Choose a later date.")
                     .arg(longDate(lent)));
            return false;
        }
        // The update names both the loan id and the film id.
        c.execute(db::sql::kReturnLoan, {stored(on), loanId, filmId});
        return true;
    });
    // As in Lend, windows are told to reread whether or not the return was stored.
    emit loansChanged();
    if (returned)
        emit message(QStringLiteral("Film Returned"));
    return returned;
}

QList<Loan> Loans::LoanList(bool withHistory)
{
    m_host.catchUpWithFile();
    QList<Loan> loans;
    try {
        QSqlQuery q = run(m_host.connection(), db::sql::loanList(withHistory));
        q.setForwardOnly(true);
        // The columns are read by position: media number, title, borrower, lent, due, returned,
        // film id, loan id. A NULL returned date makes the loan open.
        while (q.next()) {
            Loan l;
            l.mediaNo = q.value(0).toString();
            l.title = q.value(1).toString();
            l.borrower = q.value(2).toString();
            l.lent = readDate(q.value(3));
            l.due = readDate(q.value(4));
            l.returned = readDate(q.value(5));
            l.filmId = q.value(6).toLongLong();
            l.loanId = q.value(7).toLongLong();
            loans.append(std::move(l));
        }
    } catch (const db::DbError &) {
    }
    return loans;
}

QList<Borrower> Loans::BorrowerList()
{
    m_host.catchUpWithFile();
    QList<Borrower> list;
    try {
        QSqlQuery q = run(m_host.connection(), db::sql::kBorrowers);
        while (q.next())
            list.append({q.value(0).toString(), q.value(1).toString()});
    } catch (const db::DbError &) {
    }
    return list;
}

bool Loans::AddBorrower(const QString &name, const QString &note)
{
    const QString n = name.simplified();
    if (n.isEmpty()) {
        // A name that is empty after simplifying is refused before any write.
        tell(QStringLiteral("Borrower can not be empty!"), Icon::Information);
        return false;
    }
    const bool added = writing(QStringLiteral("The borrower could not be added."), [&](db::Connection &c) {
        // The name check runs inside the same transaction as the insert.
        if (run(c, db::sql::kBorrowerNamed, {n}).next()) {
            tell(QStringLiteral("%1 is already in the list of borrowers.").arg(n), Icon::Information);
            return false;
        }
        // A note that is blank or only whitespace is stored as NULL; any other note is stored
        // trimmed.
        c.execute(db::sql::kAddBorrower, {n, note.trimmed().isEmpty() ? QVariant(QMetaType(QMetaType::QString))
                                                                       : QVariant(note.trimmed())});
        return true;
    });
    if (added)
        emit borrowersChanged();
    return added;
}

bool Loans::SetBorrowerNote(const QString &name, const QString &note)
{
    bool gone = false;
    const bool set = writing(QStringLiteral("The note could not be stored."), [&](db::Connection &c) {
        // The note gets the same NULL-or-trimmed treatment as in AddBorrower.
        QSqlQuery q = c.prepare(db::sql::kSetBorrowerNote);
        q.addBindValue(note.trimmed().isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(note.trimmed()));
        q.addBindValue(name);
        if (!q.exec())
            db::throwQueryError(q, QStringLiteral("The note could not be stored"));
        // Zero rows affected means no borrower has that name any more. Returning false then keeps
        // the transaction uncommitted.
        gone = q.numRowsAffected() == 0;
        return !gone;
    });
    if (gone) {
        // Another copy of the program deleted the borrower meanwhile: the note
        // is not lost without a word; it goes in with the borrower, or stays typed.
        if (feedback::msgBox(QStringLiteral("%1 is no longer in the list of borrowers: another copy of The Reelquist "
                                            "or another program deleted %1 meanwhile, so the note was not stored."
                                            "\r\n\r\nAdd %1 to the list again, with this note?")
                                 .arg(name),
                             Buttons::YesNo, Icon::Question, QStringLiteral("Loans"))
            == feedback::Answer::Yes)
            return AddBorrower(name, note);
        // On No the list is still announced as changed, since a borrower has gone from the file.
        emit borrowersChanged();
        return false;
    }
    if (set)
        emit borrowersChanged();
    return set;
}

bool Loans::DeleteBorrower(const QString &name)
{
    const bool deleted = writing(QStringLiteral("The borrower could not be deleted."), [&](db::Connection &c) {
        QSqlQuery out = run(c, db::sql::kOpenLoansOfBorrower, {name});
        // No row counts as no films out.
        const qint64 films = out.next() ? out.value(0).toLongLong() : 0;
        out.finish();
        // One film gives the singular text; 3 films give '...has 3 films on loan...'.
        if (films > 0) {
            tell(films == 1 ? QStringLiteral("%1 has a film on loan, so %1 cannot be deleted. Return the film first.")
                                  .arg(name)
                            : QStringLiteral("%1 has %2 films on loan, so %1 cannot be deleted. Return the films "
                                             "first.")
                                  .arg(name)
                                  .arg(films));
            return false;
        }
        QSqlQuery del = c.prepare(db::sql::kDeleteBorrower);
        del.addBindValue(name);
        if (!del.exec())
            db::throwQueryError(del, QStringLiteral("The borrower could not be deleted"));
        // Zero rows deleted means the name was already gone.
        if (del.numRowsAffected() == 0) {
            tell(QStringLiteral("%1 is not in the list of borrowers.").arg(name), Icon::Information);
            return false;
        }
        return true;
    });
    // Also when refused: the list shows what is stored now.
    emit borrowersChanged();
    return deleted;
}
