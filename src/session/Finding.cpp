/*
 * Carries out the ways of moving between entries: a go-to search on a field's starting text, a
 * criteria search that narrows the shown set to a range, the browse grid's list of row ids, the
 * jump back from a grid row or a film id, and per-value tallies of a column. Most commands first
 * bring the session up to date with the file, through the host or the entries, and save the
 * position they may need to return to. They then move the recordset the entries object shows and
 * ask it to show the current entry. Database errors are caught in each command and become a
 * message box, a NotFound or Failed result, or an empty answer. Moves that replace the shown entry
 * first ask the LeavingEntry guard, when one is set, whether the current entry may be left.
 */
#include "session/Finding.h"

#include "db/MainTable.h"

#include "app/ErrorText.h"
#include "app/Feedback.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Statements.h"
#include "session/Entries.h"
#include "session/OptionStore.h"
#include "session/Progress.h"
#include "session/Steps.h"

#include <QElapsedTimer>
#include <QSqlQuery>

#include <climits>

using feedback::BusyPointer;
using feedback::Buttons;
using feedback::Icon;
using steps::skipping;

Finding::Finding(SessionHost &host, Entries &entries, const OptionStore &options, Progress &progress,
                 QObject *parent)
    : QObject(parent), m_host(host), m_entries(entries), m_options(options), m_progress(progress)
{
}

std::optional<db::Range> Finding::ReportSelection() const
{
    // Only an active criteria search gives a range. The bounds are the ones EnterCriteria stored,
    // so a text field's upper bound already carries the added 'z'.
    const Criteria &c = m_entries.criteria();
    if (!c.active)
        return std::nullopt;
    return db::Range{c.field, c.from, c.to};
}

Finding::SearchResult Finding::GoToEntry(const QString &field, const QString &text)
{
    m_entries.CatchUp();
    BusyPointer busy;
    try {
        db::Recordset &rs = m_entries.mainRecordset();
        // Position and view order are saved before the move so that searchNotFound can go back to
        // the starting entry. The held bookmark is the entry shown before the search.
        m_entries.savePosition();
        m_entries.SaveViewOrder();
        m_entries.holdBookmark(rs.bookmark());
        // FIELD Like 'text%', the text bound as a value: % and _ in it are LIKE's own.
        rs.moveFirst();
        // The borrower field is not searched through find on a column but through a prepared LIKE
        // clause with the text as its only bound value. The name comparison ignores case, so any
        // spelling of the constant's case takes this path.
        const bool lentTo = field.compare(db::sql::kBorrowerField, Qt::CaseInsensitive) == 0;
        // For the text 'Star' both branches look for 'Star%': the first entry from the top, in the
        // current order, whose field begins with Star. A miss in either branch goes to
        // searchNotFound.
        if (lentTo ? !rs.findWhere(db::sql::kLentToLike, {text + QLatin1Char('%')})
                   : !rs.find(field, db::FindOp::Like, text + QLatin1Char('%')))
            return searchNotFound();
        // The Bookmark button is turned on only when the bookmark option is set.
        if (m_options.options().bookmark)
            m_entries.setBookmarkEnabled(true);
        m_entries.showCurrentEntry();
        return SearchResult::Found;
    } catch (const db::DbError &e) {
        // The busy pointer is put back before the error box appears.
        busy.restore();
        searchFailed(e);
        return SearchResult::Failed;
    }
}

// A search that found nothing goes back to where it started.
Finding::SearchResult Finding::searchNotFound()
{
    feedback::beep();
    feedback::msgBox(QStringLiteral("Search not found"));
    // Both callers call savePosition before any path that reaches here, so a saved position always
    // exists.
    m_entries.backToSavedPosition();
    m_entries.showCurrentEntry();
    return SearchResult::NotFound;
}

void Finding::searchFailed(const db::DbError &e)
{
    // A no-current-row error gets its own short message. Any other error shows its number together
    // with its description.
    if (e.isNoCurrentRow())
        feedback::msgBox(QStringLiteral("No Current Record!"), Buttons::OkOnly, Icon::Critical, QStringLiteral("ERROR"));
    else
        feedback::msgBox(errortext::numbered(e.number(), e.description()), Buttons::OkOnly, Icon::Critical);
}

Finding::SearchResult Finding::EnterCriteria(const QString &field, const QString &from, const QString &to)
{
    m_host.catchUpWithFile();
    BusyPointer busy;
    try {
        m_entries.savePosition();
        m_entries.SaveViewOrder();
        // A text's upper bound takes in every text that begins with it; a
        // number's is the number itself (a "z" would make it a text, above every number).
        const db::Column *column = db::columnNamed(field);
        // With 'A' to 'C' on a text field, upTo becomes 'Cz', so 'Casablanca' is in because 'a'
        // sorts before 'z'. On a number column, 10 to 20 stays 20. A field that names no column is
        // treated as text.
        const QString upTo = column && db::isNumber(column->id) ? to : to + QLatin1Char('z');
        // A false answer means the range holds no entry, and the position goes back to where it
        // was.
        if (!m_entries.openCriteria(field, from, upTo))
            return searchNotFound();
        m_entries.ShowCriteriaCount();
        // Criteria mode is entered with the widened bound, which ReportSelection later reads back.
        m_entries.enterCriteriaMode({true, field, from, upTo});
        return SearchResult::Found;
    } catch (const db::DbError &e) {
        busy.restore();
        searchFailed(e);
        return SearchResult::Failed;
    }
}

void Finding::ResetSearch()
{
    // The bookmark option is passed along because it decides whether the Bookmark button stays on
    // after leaving.
    m_entries.leaveCriteriaMode(m_options.options().bookmark);
}

void Finding::CancelSearch()
{
    m_entries.announceCriteria();
    emit message(QStringLiteral("Search Cancelled"));
}

QList<qint64> Finding::BrowseKeys()
{
    m_entries.CatchUp();
    // In criteria mode the shown set is the criteria set; otherwise it is the main set.
    db::Recordset &rs = m_entries.shownRecordset();
    const bool criteria = m_entries.CriteriaMode();
    m_progress.clearCancel();
    db::Bookmark saved;
    // Steps wrapped in skipping are ones the fill carries on past. With no current row, saved
    // stays an empty bookmark.
    skipping([&] { saved = rs.bookmark(); });
    if (!criteria)
        m_entries.setSavedPosition(saved);
    qint64 count = 0;
    // The criteria set counts itself. Outside criteria mode, the count kept by the entries is
    // used.
    skipping([&] { count = criteria ? rs.recordCount() : m_entries.RecordCount(); });
    // The bar takes an int, so the count is clamped. For example, 3,000,000,000 rows start a bar
    // of 2,147,483,647.
    m_progress.start(int(std::min<qint64>(count, INT_MAX)));

    QList<qint64> keys;
    if (rs.isOpen()) {
        const QList<qint64> &all = rs.keys();
        keys.reserve(all.size());
        // Events are let through every few hundred rows and at least every
        // 30 ms, so Esc is seen at once without slowing the fill down.
        QElapsedTimer since;
        since.start();
        for (qsizetype n = 0; n < all.size(); ++n) {
            // Checks fall on rows 0, 256, 512 and so on, or whenever more than 30 ms have passed.
            // A stop from letEventsThrough ends the loop, so keys holds only the rows appended
            // before it.
            if (n % 256 == 0 || since.elapsed() > 30) {
                const bool stop = m_progress.letEventsThrough();
                since.restart();
                if (stop)
                    break;
                m_progress.step(int(std::min<qsizetype>(n, INT_MAX)));
            }
            keys.append(all[n]);
        }
    }
    // The shown set goes back to the row it was on, so filling the grid does not move the shown
    // entry.
    skipping([&] { rs.setBookmark(saved); });
    m_progress.finish();
    return keys;
}

bool Finding::GoToBrowsedEntry(const QStringList &row)
{
    // The guard is asked before anything moves, so a refusal leaves everything as it was.
    if (m_leaving && !m_leaving->mayLeaveCurrentEntry())
        return false;
    m_host.catchUpWithFile();
    BusyPointer busy;
    // A short row gives empty strings, because QStringList::value returns a default for an index
    // out of range.
    const auto cell = [&](db::Col c) { return row.value(int(c)); };
    QVariantList params;
    // The match clause is built from the row's media number and title, with its values added to
    // params. Both branches use the same clause and values.
    const QString match = db::sql::sameNumberAndTitle(cell(db::Col::MediaNo), cell(db::Col::Title), params);
    const auto notFound = [](db::Recordset &rs) {
        feedback::msgBox(QStringLiteral("Something went wrong with the search!"), Buttons::OkOnly,
                         Icon::Exclamation);
        // After the message, the set is left at its first entry, which is then shown.
        skipping([&] { rs.moveFirst(); });
    };
    try {
        // In criteria mode the search is a plain find from the first entry of the criteria set,
        // and no bookmark is held.
        if (m_entries.CriteriaMode()) {
            db::Recordset &rs = m_entries.shownRecordset();
            rs.moveFirst();
            if (!rs.findWhere(match, params))
                notFound(rs);
        } else {
            db::Recordset &rs = m_entries.mainRecordset();
            // Outside criteria mode, the current entry becomes the saved position and the held
            // bookmark before the move, so the Bookmark button can return to it.
            skipping([&] {
                m_entries.savePosition();
                m_entries.holdBookmark(m_entries.savedPosition());
            });
            rs.moveFirst();
            // Straight to the first entry with the row's value of the view field, then on to the entry itself.
            const db::Column *viewColumn =
                db::viewForFieldAnyCase(rs.viewField) ? db::columnNamed(rs.viewField) : nullptr;
            const QString key = viewColumn ? cell(viewColumn->id) : QString();
            if (!key.isEmpty())
                rs.find(rs.viewField, db::FindOp::Equal, key);
            // An eof after the jump means no entry has the key value.
            if (rs.eof() || !rs.findWhere(match, params))
                notFound(rs);
            m_entries.setBookmarkEnabled(true);
        }
    } catch (const db::DbError &) {
        // An empty or closed set: the entry cannot be shown.
    }
    // The entry is shown and true is returned on every path past the guard, even after a not-found
    // message or a database error.
    m_entries.showCurrentEntry();
    return true;
}

bool Finding::GoToFilm(qint64 filmId)
{
    if (m_leaving && !m_leaving->mayLeaveCurrentEntry())
        return false;
    m_host.catchUpWithFile();
    m_entries.CatchUp();
    BusyPointer busy;
    // The bookmark is built directly from the film id, into the main table.
    const db::Bookmark film{QStringLiteral("main"), filmId, true};
    const bool criteria = m_entries.CriteriaMode();
    db::Recordset &rs = m_entries.shownRecordset();
    db::Bookmark before;
    // The current place is read first so that a failed jump can go back to it.
    skipping([&] { before = rs.bookmark(); });
    try {
        // A film outside the criteria range, or no longer stored, makes this throw.
        rs.setBookmark(film);
    } catch (const db::DbError &) {
        skipping([&] { rs.setBookmark(before); });
        busy.restore();
        feedback::msgBox(criteria ? QStringLiteral("This film is not among the entries the search found. Reset the "
                                                   "search to go to it.")
                                  : QStringLiteral("This film is no longer in the catalogue."),
                         Buttons::OkOnly, Icon::Exclamation);
        return false;
    }
    // In criteria mode, or when no entry was shown before, the saved position and bookmark are
    // left as they were.
    if (!criteria && !before.isEmpty()) {
        // As after a browsed entry: the Bookmark button goes back to the entry shown before.
        m_entries.setSavedPosition(before);
        m_entries.holdBookmark(before);
        m_entries.setBookmarkEnabled(true);
    }
    m_entries.showCurrentEntry();
    return true;
}

std::vector<Finding::TallyRow> Finding::Tally(db::Col column)
{
    m_host.catchUpWithFile();
    std::vector<TallyRow> rows;
    try {
        // Each result row is a value and its count. A failed exec returns an empty list without a
        // message.
        QSqlQuery q = m_host.connection().prepare(db::sql::tally(column));
        if (q.exec())
            while (q.next())
                rows.push_back({q.value(0).toString(), q.value(1).toLongLong()}); // Null: an empty name
    } catch (const db::DbError &) {
        // No catalogue open: no rows.
    }
    return rows;
}
