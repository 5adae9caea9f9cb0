#pragma once

#include "db/Covers.h"
#include "db/MainTable.h"
#include "db/Range.h"
#include "db/Recordset.h"
#include "session/SessionPart.h"

#include <QObject>
#include <QString>
#include <QVariant>

#include <array>
#include <optional>

// One entry's values in table order; a Null, or no entry at all, is an invalid QVariant.
using EntryValues = std::array<QVariant, db::kMainColumnCount>;
// The texts of an entry as the user typed them, in table order.
using EntryTexts = std::array<QString, db::kMainColumnCount>;

// A field that both the window and another program changed since the entry
// was shown, to different texts.
struct FieldConflict {
    db::Col column;
    QString mine;   // as typed here (and as it would be stored)
    QString theirs; // as stored now
};

// How a save ended.
struct SaveResult {
    enum class Outcome {
        Written,     // the changes are stored
        Merged,      // stored, together with another program's changes to other fields
        WroteMine,   // both changed one field; the user chose to store what was typed here
        KeptStored,  // both changed one field; what is stored stays, the user's other changes are stored
        StoredAsNew, // another program deleted the entry; the typed one is stored as a new entry
        Dropped,     // another program deleted the entry; the catalogue is shown as it is
        Cancelled,   // nothing written; what was typed stays for another try
    };
    Outcome outcome = Outcome::Written;
    // KeptStored: the fields whose typed text stays on screen, not stored.
    QList<db::Col> typedKept;
    // KeptStored: the cover set or removed here stays on screen, not stored.
    bool coverKept = false;
};

// A criteria search: the main window shows only the entries whose field lies
// between two texts, until the search is reset.
struct Criteria {
    bool active = false;
    QString field;     // the column as the search names it ("TITLE", "ACTOR1", ...)
    QString from, to;  // the bounds searched (the upper one with its "z")
};

// The entries the main window shows: the catalogue in one of its view orders
// (MainRecordset) or a criteria search's entries (CriteriaRecordset), where
// the window stands in them, the saved position and the bookmark, add mode,
// the entry count, and the moves and writes on the entry shown.
class Entries : public QObject, public SessionPart {
    Q_OBJECT
public:
    explicit Entries(SessionHost &host, QObject *parent = nullptr);
    ~Entries() override;

    // ---- State --------------------------------------------------------------
    bool InAddMode() const { return m_inAddMode; }
    // Add mode is the main window's to begin and end; it tells the session here.
    void setInAddMode(bool on) { m_inAddMode = on; }
    bool CriteriaMode() const { return m_criteria.active; }
    const Criteria &criteria() const { return m_criteria; }
    qint64 RecordCount() const { return m_recordCount; }
    void setRecordCount(qint64 count) { m_recordCount = count; }
    // Whether the Bookmark button is offered.
    bool bookmarkEnabled() const { return m_bookmarkEnabled; }
    void setBookmarkEnabled(bool on);
    // The view field of the main record set ("Title" ...).
    QString viewField() const { return m_main.viewField; }
    QString savedViewField() const { return m_savedViewField; }
    // The catalogue in its view order (in add mode: unordered). Read it; the
    // session's parts move it only through this part's methods or as their
    // command says.
    db::Recordset &mainRecordset() { return m_main; }
    const db::Recordset &mainRecordset() const { return m_main; }
    // The criteria search's entries (open in criteria mode).
    const db::Recordset &criteriaRecordset() const { return m_criteriaSet; }
    // The record set the main window shows and moves through.
    db::Recordset &shownRecordset() { return m_criteria.active ? m_criteriaSet : m_main; }
    // The shown entry's values. The entry read here is the one a save or a
    // delete may write to: the window shows what this returns.
    EntryValues currentEntry() const;
    // Tells the windows that the shown entry may be another one (or the same one read again).
    void showCurrentEntry() { emit currentEntryChanged(); }

    // ---- The cover ------------------------------------------------------------
    // The cover is part of the entry: one set or removed here waits, like a
    // typed field, for Update or Insert, which store it with the entry (in
    // one transaction); showing another entry drops it.
    // The shown entry's cover as stored, read with the entry (none when it has none).
    const std::optional<db::covers::Cover> &storedCover() const { return m_shownCover; }
    // What the window shows: the cover set or removed here, or the stored one.
    std::optional<db::covers::Cover> coverOnScreen() const { return m_coverEdited ? m_coverEdit : m_shownCover; }
    bool coverEdited() const { return m_coverEdited; }
    void setCover(const db::covers::Cover &cover);
    void removeCover();
    void dropCoverEdit();

    // ---- Positions kept across commands -------------------------------------
    // Where a search, browse or add mode left from.
    const db::Bookmark &savedPosition() const { return m_savedPosition; }
    void setSavedPosition(const db::Bookmark &mark) { m_savedPosition = mark; }
    // The main record set's position becomes the saved one. Throws DbError.
    void savePosition() { m_savedPosition = m_main.bookmark(); }
    // Back to the saved position; an entry that is gone lands nowhere.
    void backToSavedPosition();
    // A bookmark waits to be offered again after a criteria search.
    bool bookmarkHeld() const { return m_bookmarkHeld; }
    void setBookmarkHeld(bool held) { m_bookmarkHeld = held; }
    // Where the Bookmark button goes back to.
    void setBookmarkPosition(const db::Bookmark &mark) { m_bookmarkPosition = mark; }
    // Holds this position for the Bookmark button unless one is held already.
    void holdBookmark(const db::Bookmark &mark);

    // ---- Other programs on the same catalogue ------------------------------
    // Before a command reads or writes: when another program replaced the
    // catalogue file, opens the new one at the same view and entry (and says
    // so once); when it changed entries, the shown set and the count catch up.
    void CatchUp();
    // The file was opened: others' changes are counted from here.
    void noteOthersVersion();

    // ---- Views ------------------------------------------------------------
    // The catalogue's first view, as it opens: title order, at the first entry. Throws DbError.
    void openInTitleOrder();
    // Reopens the main record set in a view order; throws DbError.
    void SetViewOrder(const QString &field);
    void SaveViewOrder();
    void RestoreViewOrder();

    // ---- Moving -------------------------------------------------------------
    void MoveToEnd(bool last);
    void MoveNext();
    void MovePrevious();
    void GoToBookmark();

    // ---- Criteria mode ------------------------------------------------------
    // Opens the entries whose field lies in the range at the first of them;
    // false when there is none. Throws DbError.
    bool openCriteria(const QString &field, const QString &from, const QString &upTo);
    // The window shows the criteria's entries (opened by openCriteria). Throws DbError.
    void enterCriteriaMode(const Criteria &criteria);
    // Back to the saved view (at the saved entry when bookmarkOption).
    void leaveCriteriaMode(bool bookmarkOption);
    // Tells the windows again whether criteria mode is on (a search window left without searching).
    void announceCriteria() { emit criteriaChanged(m_criteria.active); }
    // The number of the criteria's entries, in the status strip. Throws DbError.
    void ShowCriteriaCount();

    // ---- Entries ------------------------------------------------------------
    // Saves the typed texts into the shown entry (Update, and Yes to "Save
    // Changes?"). What the user changed, measured against the entry as it was
    // shown, is written over the entry as it is stored now, so another
    // program's changes to other fields stay. When both changed one field to
    // different texts, or the other program deleted the entry, the user is
    // asked; the default answer loses nothing. The window shows the stored
    // entry again (currentEntryChanged) unless the outcome is Written or
    // Cancelled. Throws DbError (nothing written) when the catalogue cannot be written.
    SaveResult SaveEntry(const EntryTexts &texts);
    // The same without asking: writes the typed texts as SaveEntry merges
    // them, list texts cut to their columns' lengths. When both changed one
    // field (conflicts() names them) or the entry is gone, nothing is written
    // and a DbError with isConflict() tells why. Throws DbError.
    void UpdateEntry(const EntryTexts &texts);
    // The fields the last save found changed here and there, to different texts.
    const QList<FieldConflict> &conflicts() const { return m_conflicts; }
    // Whether the last save found the cover set or removed here and there, differently.
    bool coverConflict() const { return m_coverConflict; }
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
    // Stores a new entry as typed, unless another program stored its media
    // number since it was proposed or last looked up here: then nothing is
    // written, false is returned, and the caller warns of the duplicate (a
    // second insert of the same number stores it). Throws DbError; nothing is
    // written then.
    bool InsertEntry(const EntryTexts &texts);
    // The number to propose after an insert of `inserted`: the next one no entry has.
    qint64 NextFreeMediaNo(qint64 inserted);
    // Back to the saved view, at the saved entry when toSavedPosition.
    void LeaveAddMode(bool toSavedPosition);
    // Deletes the shown entry (the question was asked) and shows the next one.
    void DeleteEntry();
    void UpdateRecordCount(bool increase);
    void ShowRecordCount();
    // The stored number of entries, as Repair/Compact reports it ("N Movies ").
    void ShowStoredCount();
    // Whether an entry has this media number (a look-up that cannot run says
    // no). A number found is one the user is warned of: an insert stores it.
    bool MediaNoExists(const QString &mediaNo);

    // ---- The catalogue file ---------------------------------------------------
    void closeCatalogue() override;
    void noteOpenForReopen() override;
    void reopenCatalogue() override;

signals:
    // The shown entry may be another one (or the same one read again).
    void currentEntryChanged();
    // The view order changed; field as given, in any case.
    void viewChanged(const QString &field);
    // Criteria mode was entered or left (also when a search is cancelled).
    void criteriaChanged(bool active);
    // The text of the entry count ("12 Movies ", "3 records ").
    void countTextChanged(const QString &text);
    // A short message for the status line.
    void message(const QString &text);
    void bookmarkEnabledChanged(bool on);

private:
    // Throws ErrRowDeleted when the record set no longer stands on the entry shown.
    void requireShownEntry(db::Recordset &rs) const;

    // How a save settles fields both sides changed.
    enum class Resolve { Ask, MineWins, StoredWins };
    struct Attempt {
        bool written = false;
        bool gone = false;          // the entry shown is no longer stored
        bool othersChanged = false; // the other program changed fields this one did not
        QList<FieldConflict> conflicts;
        bool coverConflict = false; // both set or removed the cover, differently
        QByteArray storedSignature; // the stored entry the attempt found
        bool hasConflict() const { return coverConflict || !conflicts.isEmpty(); }
    };
    // Reads the stored entry and, in the same write transaction, writes the
    // typed changes over it when nothing stands in the way (with `resolve`,
    // only while the stored entry is still `asked`). Throws DbError.
    Attempt mergeAndWrite(const EntryTexts &texts, Resolve resolve, const QByteArray &asked);
    // The key of the entry a record set stands on, as the save's checks name it.
    static qint64 entryKey(const db::Recordset &rs);
    // Makes sure the entry shown is noted (a save before anything was shown).
    void noteShownEntry(db::Recordset &rs);
    // The identity of the entry the last insert stored. Throws DbError.
    qint64 insertedKey();

    SessionHost &m_host;
    db::Recordset m_main;        // MainRecordset
    db::Recordset m_criteriaSet; // CriteriaRecordset
    Criteria m_criteria;
    bool m_inAddMode = false;
    qint64 m_recordCount = 0;
    bool m_bookmarkEnabled = false;
    db::Bookmark m_savedPosition;
    bool m_bookmarkHeld = false;
    db::Bookmark m_bookmarkPosition;
    QString m_savedViewField;
    mutable QByteArray m_shownSignature; // the entry the window shows, as read
    // The entry as the window showed it, and its key: a save writes what the
    // user changed against it.
    mutable EntryValues m_shownValues;
    mutable qint64 m_shownKey = -1;
    mutable bool m_hasShown = false;
    QList<FieldConflict> m_conflicts;
    bool m_coverConflict = false;
    mutable std::optional<db::covers::Cover> m_shownCover; // the shown entry's cover, as read
    bool m_coverEdited = false;
    std::optional<db::covers::Cover> m_coverEdit;  // set here (none: removed here)
    bool m_keepCoverEdit = false;                  // the edit outlives the entry shown again
    std::optional<db::covers::Cover> m_conflictCover; // the stored cover a question names
    QString m_warnedMediaNo; // a media number the user was warned is taken
    qint64 m_othersVersion = -1;         // other programs' commits, when last caught up with
    // What was shown when the file was let go, to find it again.
    QByteArray m_reopenShown;
    QString m_reopenView;
};
