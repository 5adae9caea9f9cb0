#pragma once

#include "db/MainTable.h"
#include "db/Range.h"

#include <QList>
#include <QObject>
#include <QStringList>

#include <optional>
#include <vector>

class Entries;
class OptionStore;
class Progress;
class SessionHost;
namespace db { class DbError; }

// Asked before the browse grid replaces the shown entry: the window that holds
// the entry's unsaved edits deals with them (the main window implements it).
class LeavingEntry {
public:
    // False keeps the shown entry.
    virtual bool mayLeaveCurrentEntry() = 0;

protected:
    virtual ~LeavingEntry() = default;
};

// Finding entries: go-to and criteria searches, the browse grid's keys and
// the entry a grid row stands for, and the counts' tallies.
class Finding : public QObject {
    Q_OBJECT
public:
    Finding(SessionHost &host, Entries &entries, const OptionStore &options, Progress &progress,
            QObject *parent = nullptr);

    enum class SearchResult { Found, NotFound, Failed };
    // Goes to the first entry (in view order) whose field begins with the text.
    SearchResult GoToEntry(const QString &field, const QString &text);
    // Restricts the window to the entries whose field lies between from and to.
    SearchResult EnterCriteria(const QString &field, const QString &from, const QString &to);
    // Leaves criteria mode, back to the saved view.
    void ResetSearch();
    // The search window was left without searching.
    void CancelSearch();
    // What a report of the shown entries selects: the criteria's range, or nothing.
    std::optional<db::Range> ReportSelection() const;

    // The row ids of the shown set, in order, for the browse grid; Esc stops early.
    QList<qint64> BrowseKeys();
    // Shows the entry of a browse grid row (its texts in table order);
    // false when the shown entry may not be left (see LeavingEntry).
    bool GoToBrowsedEntry(const QStringList &row);
    void setLeavingEntry(LeavingEntry *guard) { m_leaving = guard; }
    // Shows a film found by its identity (the Loans window), as a browsed
    // entry is shown; false when the shown entry may not be left or the film
    // is not in the shown set (it says why then).
    bool GoToFilm(qint64 filmId);

    struct TallyRow {
        QString value;
        qint64 count;
    };
    // Entries per distinct value of a column of Main (a Null counts as an empty value).
    std::vector<TallyRow> Tally(db::Col column);

signals:
    // A short message for the status line.
    void message(const QString &text);

private:
    SearchResult searchNotFound();
    void searchFailed(const db::DbError &e);

    SessionHost &m_host;
    Entries &m_entries;
    const OptionStore &m_options;
    Progress &m_progress;
    LeavingEntry *m_leaving = nullptr;
};
