#pragma once

#include "db/Connection.h"
#include "db/CsvTransfer.h"
#include "db/DbError.h"
#include "db/LookupTables.h"
#include "db/MainTable.h"
#include "db/Recordset.h"

#include <QObject>
#include <QStringList>
#include <QVariant>

#include <array>
#include <functional>
#include <optional>
#include <vector>

// One entry's values in table order; a Null, or no entry at all, is an invalid QVariant.
using EntryValues = std::array<QVariant, db::kMainColumnCount>;
// The texts of an entry as the user typed them, in table order.
using EntryTexts = std::array<QString, db::kMainColumnCount>;

// A criteria search: the main window shows only the entries whose field lies
// between two texts, until the search is reset.
struct Criteria {
    bool active = false;
    QString field;     // the column as the search names it ("TITLE", "ACTOR1", ...)
    QString from, to;  // the bounds searched (the upper one with its "z")
};

// The three option flags kept in table Options, at their design values.
struct Options {
    bool autoAddActor = false;
    bool bookmark = true;
    bool fullReport = true;
};

// The catalogue as the program works on it: the connection and the record
// sets, the current view, add mode, criteria mode, the bookmark, the entry
// count and the options; and every operation on them. It holds no window:
// windows ask it to act and follow its signals, which are delivered at once
// and in order (direct connections), so the windows see each step where the
// catalogue takes it.
//
// Fixed reports (error boxes, questions inside an operation, the beep and the
// busy pointer) go through the feedback facade, as every part of the program does.
class CatalogueSession : public QObject {
    Q_OBJECT
public:
    explicit CatalogueSession(QObject *parent = nullptr);
    ~CatalogueSession() override;

    // The catalogue file: its connection and the record sets on it. Record
    // sets are declared after the connection so they are released first.
    db::Connection CatalogueConnection;
    db::Recordset MainRecordset;
    db::Recordset CriteriaRecordset;
    db::Recordset ActorsRecordset;
    db::Recordset CategoryRecordset;
    db::Recordset RatedRecordset;
    db::Recordset MediaTypeRecordset;
    db::Recordset ReportTitleRecordset;

    // Positions kept across commands.
    db::Bookmark SavedPosition;    // where a search, browse or add mode left from
    bool BookmarkHeld = false;     // a bookmark waits to be offered again after a criteria search
    db::Bookmark BookmarkPosition; // where the Bookmark button goes back to
    QString SavedViewField;
    // Set by Esc on the main window: the browse fill and Delete All Records look for it.
    bool EscPressed = false;
    bool DeleteAllRunning = false;
    bool DeleteAllCancelled = false;

    // ---- State --------------------------------------------------------------
    bool InAddMode() const { return m_inAddMode; }
    void setInAddMode(bool on);
    bool CriteriaMode() const { return m_criteria.active; }
    const Criteria &criteria() const { return m_criteria; }
    // The report's selection formula: the criteria's range, or empty.
    QString ReportSelection() const { return m_reportSelection; }
    void setReportSelection(const QString &formula) { m_reportSelection = formula; }
    qint64 RecordCount() const { return m_recordCount; }
    void setRecordCount(qint64 count);
    const Options &options() const { return m_options; }
    void setAutoAddActor(bool on);
    void setBookmarkOption(bool on);
    void setFullReport(bool on);
    // Whether the Bookmark button is offered.
    bool bookmarkEnabled() const { return m_bookmarkEnabled; }
    void setBookmarkEnabled(bool on);
    // The view field of the main record set ("Title" ...).
    QString viewField() const { return MainRecordset.viewField; }
    // The record set the main window shows and moves through.
    db::Recordset &shownRecordset();
    // The shown entry's values. The entry read here is the one a save or a
    // delete may write to: the window shows what this returns.
    EntryValues currentEntry() const;

    // ---- Other programs on the same catalogue ------------------------------
    // Before a command reads or writes: when another program replaced the
    // catalogue file, opens the new one at the same view and entry (and says
    // so once); when it changed entries, the shown set and the count catch up.
    void CatchUp();

    // ---- Opening and closing ------------------------------------------------
    // Opens the catalogue in title order and reads the lookup lists; a failure is reported.
    void InitializeDatabase();
    void GetCategory();
    void GetMediaType();
    void GetRated();
    void GetActors();
    void GetOptions();
    void SetOptions();
    // Closes every record set and the connection and ends the program.
    void EndProgram();

    // ---- Views ------------------------------------------------------------
    // Reopens the main record set in a view order; throws DbError.
    void SetViewOrder(const QString &field);
    void SaveViewOrder();
    void RestoreViewOrder();

    // ---- Moving -------------------------------------------------------------
    void MoveToEnd(bool last);
    void MoveNext();
    void MovePrevious();
    void GoToBookmark();

    // ---- Entries ------------------------------------------------------------
    // Writes the typed texts into the shown entry, list texts cut to their
    // columns' lengths. Throws DbError; nothing is written then.
    // Only the columns whose text differs from the shown entry's are written,
    // and only while the stored entry is still the one shown: otherwise
    // nothing is written and a DbError with isConflict() tells why.
    void UpdateEntry(const EntryTexts &texts);
    // After a conflict: the stored entry is read again and the typed texts
    // written over it (what is stored then matches the window). Throws DbError.
    void OverwriteEntry(const EntryTexts &texts);
    // After a conflict on an entry another program deleted: the typed texts
    // are stored as a new entry, which is then shown. Throws DbError.
    void StoreAsNewEntry(const EntryTexts &texts);
    // After a conflict: the entry as stored now (or, when it is gone, the one
    // in its place) is shown, with the count brought up to date.
    void ShowStoredEntry();
    // Reopens the catalogue for adding; returns the number after the largest
    // stored media number, or nothing when there is none.
    std::optional<qint64> BeginAddMode();
    // Stores a new entry as typed. Throws DbError; nothing is written then.
    void InsertEntry(const EntryTexts &texts);
    // Back to the saved view, at the saved entry when toSavedPosition.
    void LeaveAddMode(bool toSavedPosition);
    // Deletes the shown entry (the question was asked) and shows the next one.
    void DeleteEntry();
    void UpdateRecordCount(bool increase);
    void ShowRecordCount();
    // Whether an entry has this media number (a look-up that cannot run says no).
    bool MediaNoExists(const QString &mediaNo);

    // ---- Finding ------------------------------------------------------------
    enum class SearchResult { Found, NotFound, Failed };
    // Goes to the first entry (in view order) whose field begins with the text.
    SearchResult GoToEntry(const QString &field, const QString &text);
    // Restricts the window to the entries whose field lies between from and to.
    SearchResult EnterCriteria(const QString &field, const QString &from, const QString &to);
    // Leaves criteria mode, back to the saved view.
    void ResetSearch();
    // The search window was left without searching.
    void CancelSearch();
    // The row ids of the shown set, in order, for the browse grid; Esc stops early.
    QList<qint64> BrowseKeys();
    // Shows the entry of a browse grid row (its nine texts in table order);
    // false when the shown entry may not be left (see leaveCurrentEntry).
    bool GoToBrowsedEntry(const QStringList &row);
    // Asked before the browse grid replaces the shown entry: the window that
    // holds the entry's unsaved edits deals with them, and false keeps it.
    std::function<bool()> leaveCurrentEntry;
    struct TallyRow {
        QString value;
        qint64 count;
    };
    // Entries per distinct value of a column of Main (a Null counts as an empty value).
    std::vector<TallyRow> Tally(db::Col column);

    // ---- Lookup lists -------------------------------------------------------
    // Adds an actor typed for a new entry to the actor list, asking first
    // unless Auto Add Actor is on.
    void AutoAddActor(const QString &name);
    // Opens a lookup list's own record set and returns its values (the actor
    // list stays open from the start).
    QStringList OpenLookup(db::Lookup list);
    void CloseLookup(db::Lookup list);
    // Whether the list holds the text (or the text as its column would store it).
    bool LookupHas(db::Lookup list, const QString &text);
    // Stores a value; throws DbError (nothing stored then).
    void AddLookupValue(db::Lookup list, const QString &value);
    // Finds a value to delete; false when the list does not hold it. Throws DbError.
    bool FindLookupValue(db::Lookup list, const QString &text);
    // Deletes the value: the actor list just the row found, the others every
    // equal row (and the row found first when alsoFoundRow); listIndex is the
    // place in the lists the user picked it at, or -1. Throws DbError.
    void DeleteLookupValue(db::Lookup list, const QString &text, bool alsoFoundRow, int listIndex);

    // ---- Report title -------------------------------------------------------
    // Opens the report title's row; nothing when the table is empty. Throws DbError.
    std::optional<QString> OpenReportTitle();
    // Stores the title; true when it was added as the table's first row. Throws DbError.
    bool StoreReportTitle(const QString &title);
    void CloseReportTitle();

    // ---- Maintenance --------------------------------------------------------
    void RepairDatabase(bool interactive);
    // True when the command ran to its end (not declined, not on an empty catalogue).
    bool DeleteAllRecords();

    // ---- CSV files ----------------------------------------------------------
    // Writes the shown set (the catalogue in view order, or the criteria
    // search's entries) to a CSV file, with progress; Esc stops it and leaves
    // no file. A failure is reported; false then, and when stopped.
    bool ExportCsv(const QString &path, const db::csv::ExportOptions &options = {});
    // Imports a file as planned, with progress and Esc, all rows or none. A
    // trial run stores nothing. After a real import the window shows the first
    // imported entry. A failure is reported; nothing then.
    std::optional<db::csv::ImportSummary> ImportCsv(const db::csv::ImportPlan &plan, bool trial);

    // A short message for the main window's status line.
    void ShowMessage(const QString &text) { emit message(text); }

signals:
    // The shown entry may be another one (or the same one read again).
    void currentEntryChanged();
    // The view order changed; field as given, in any case.
    void viewChanged(const QString &field);
    // Criteria mode was entered or left (also when a search is cancelled).
    void criteriaChanged(bool active);
    void addModeChanged(bool on);
    // The text of the entry count ("12 Movies ", "3 records ").
    void countTextChanged(const QString &text);
    // A short message for the status line.
    void message(const QString &text);
    void bookmarkEnabledChanged(bool on);
    void optionsChanged();
    // The catalogue file was opened again because another program replaced
    // it; the shown entry is the same one where it could be found.
    void catalogueReopened();
    // A lookup list was read afresh (values in no particular order), a value
    // was added, or removed (at listIndex, and every equal one when every).
    void lookupFilled(db::Lookup list, const QStringList &values, bool sorted);
    void lookupValueAdded(db::Lookup list, const QString &value);
    void lookupValueRemoved(db::Lookup list, const QString &value, int listIndex, bool every);
    // A long operation's progress: shown with a maximum, moved, hidden.
    void progressStarted(int maximum);
    void progressChanged(int value);
    void progressFinished();

private:
    db::Recordset &lookupRecordset(db::Lookup list);
    void fillList(db::Lookup list, const char *procedure);
    void setCriteria(const Criteria &criteria);
    db::csv::Progress csvProgress(qint64 total);
    SearchResult searchNotFound();
    void searchFailed(const db::DbError &e);
    void reopenCatalogue();
    // The replaced-file half of CatchUp, for writes: the shown entry stays as read.
    void catchUpWithFile();
    // Throws ErrRowDeleted when the record set no longer stands on the entry shown.
    void requireShownEntry(db::Recordset &rs) const;

    bool m_inAddMode = false;
    Criteria m_criteria;
    QString m_reportSelection;
    qint64 m_recordCount = 0;
    Options m_options;
    bool m_bookmarkEnabled = false;
    mutable QByteArray m_shownSignature; // the entry the window shows, as read
    qint64 m_othersVersion = -1;         // other programs' commits, when last caught up with
};
