#include "session/Entries.h"

#include "app/ErrorText.h"
#include "app/Feedback.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/MediaNumber.h"
#include "db/Statements.h"
#include "session/Steps.h"

#include <QCryptographicHash>
#include <QSqlQuery>

using feedback::Buttons;
using feedback::Icon;
using steps::skipping;
using steps::statement;

namespace {

const QString kNoCurrentRecord = QStringLiteral("No Current Record!");

// Next and Previous report a missing row and go on with their next step.
void stepError(const db::DbError &e)
{
    if (e.isNoCurrentRow())
        feedback::msgBox(kNoCurrentRecord, Buttons::OkOnly, Icon::Critical, QStringLiteral("ERROR"));
}

QString countText(qint64 n)
{
    return QString::number(n) + (n == 1 ? QStringLiteral(" Movie ") : QStringLiteral(" Movies "));
}

// Whether a stored value is another than the one shown (a Null is not an empty text here).
bool differs(const QVariant &shown, const QVariant &stored)
{
    if (shown.isNull() || stored.isNull())
        return shown.isNull() != stored.isNull();
    return shown.toString() != stored.toString();
}

// A value as a question names it: on one line, not too long to read.
QString quotedValue(const QString &text)
{
    if (text.isEmpty())
        return QStringLiteral("(empty)");
    QString line = text.simplified();
    if (line.size() > 60)
        line = line.left(57) + QStringLiteral("...");
    return QLatin1Char('"') + line + QLatin1Char('"');
}

bool sameCover(const std::optional<db::covers::Cover> &a, const std::optional<db::covers::Cover> &b)
{
    if (!a || !b)
        return !a && !b;
    return a->image == b->image;
}

QString coverState(const std::optional<db::covers::Cover> &c)
{
    return c ? QStringLiteral("a cover") : QStringLiteral("no cover");
}

QString sameFieldsQuestion(const QList<FieldConflict> &conflicts, bool coverConflict,
                           const std::optional<db::covers::Cover> &mine,
                           const std::optional<db::covers::Cover> &theirs)
{
    const qsizetype count = conflicts.size() + (coverConflict ? 1 : 0);
    QString text = count == 1
        ? QStringLiteral("Another program changed this entry after it was shown here, and changed a field you "
                         "changed too:\r\n")
        : QStringLiteral("Another program changed this entry after it was shown here, and changed fields you "
                         "changed too:\r\n");
    for (const FieldConflict &f : conflicts)
        text += QStringLiteral("\r\n%1\r\n    yours: %2\r\n    stored: %3")
                    .arg(QLatin1String(db::column(f.column).caption), quotedValue(f.mine), quotedValue(f.theirs));
    if (coverConflict)
        text += QStringLiteral("\r\nCover\r\n    yours: %1\r\n    stored: %2")
                    .arg(mine ? QStringLiteral("the cover you set") : QStringLiteral("no cover (you removed it)"),
                         theirs ? QStringLiteral("another cover") : coverState(theirs));
    text += QStringLiteral("\r\n\r\nWrite Mine: store what you typed over what is stored.\r\n"
                           "Keep Stored: keep what is stored; your other changes are saved, and what you "
                           "typed in %1 stays on screen, not saved, until you click Update.")
                .arg(count == 1 ? QStringLiteral("that field") : QStringLiteral("those fields"));
    return text;
}

const QString kDeletedQuestion = QStringLiteral(
    "Another program deleted this entry after it was shown here, so your changes were not saved.\r\n\r\n"
    "Yes: store what is shown as a new entry.\r\n"
    "No: drop your changes and see the catalogue as it is now.\r\n"
    "Cancel: keep what you typed on screen; nothing is written.");

} // namespace

Entries::Entries(SessionHost &host, QObject *parent) : QObject(parent), m_host(host)
{
    // A film's cover and loans go with it (the file runs no triggers of its own).
    m_main.dependents = {db::sql::kWithAFilm, db::sql::kWithEveryFilm};
    // Connected first, so it runs before any window shows the new entry.
    connect(this, &Entries::currentEntryChanged, this, [this] {
        m_shownSignature.clear();
        m_hasShown = false;
        if (!m_keepCoverEdit)
            dropCoverEdit();
    });
}

Entries::~Entries() = default;

// ---- State --------------------------------------------------------------------

void Entries::setBookmarkEnabled(bool on)
{
    m_bookmarkEnabled = on;
    emit bookmarkEnabledChanged(on);
}

EntryValues Entries::currentEntry() const
{
    // Each value is its column's, or none (Null, no current row, a closed record set).
    const db::Recordset &rs = m_criteria.active ? m_criteriaSet : m_main;
    EntryValues values;
    for (const db::Column &c : db::mainColumns()) {
        try {
            values[size_t(c.id)] = rs.value(QLatin1String(c.name));
        } catch (const db::DbError &) {
        }
    }
    m_shownSignature.clear();
    m_hasShown = false;
    try {
        if (rs.isOpen() && !rs.isEditing())
            m_shownSignature = rs.signature();
    } catch (const db::DbError &) {
    }
    m_shownCover.reset();
    if (!m_shownSignature.isEmpty()) {
        // Kept as shown: a save writes what the user changed against it.
        m_shownValues = values;
        m_shownKey = entryKey(rs);
        m_hasShown = true;
        // Only the shown entry's cover is read, never those of rows read ahead.
        try {
            m_shownCover = db::covers::read(m_host.connection(), m_shownKey);
        } catch (const db::DbError &) {
        }
    }
    return values;
}

void Entries::setCover(const db::covers::Cover &cover)
{
    m_coverEdited = true;
    m_coverEdit = cover;
}

void Entries::removeCover()
{
    m_coverEdited = true;
    m_coverEdit.reset();
}

void Entries::dropCoverEdit()
{
    m_coverEdited = false;
    m_coverEdit.reset();
}

qint64 Entries::insertedKey()
{
    QSqlQuery q = m_host.connection().prepare(db::sql::kLastInsertedId);
    if (!q.exec() || !q.next())
        db::throwQueryError(q, QStringLiteral("The new entry could not be found"));
    return q.value(0).toLongLong();
}

qint64 Entries::entryKey(const db::Recordset &rs)
{
    return rs.keys().value(rs.position(), -1);
}

void Entries::noteShownEntry(db::Recordset &rs)
{
    if (!m_hasShown)
        currentEntry();
    if (m_hasShown)
        return;
    rs.value(QStringLiteral("MediaNo")); // no entry at all: "no current row"
    throw db::DbError(db::ErrRowDeleted, QStringLiteral("The entry shown is no longer in the catalogue; "
                                                        "nothing was written."));
}

void Entries::requireShownEntry(db::Recordset &rs) const
{
    // After the catalogue was reopened the record set may stand elsewhere
    // than on the entry shown; it is never taken for it.
    if (m_shownSignature.isEmpty())
        return;
    QByteArray now;
    try {
        now = rs.signature();
    } catch (const db::DbError &e) {
        if (!e.isNoCurrentRow())
            throw;
    }
    if (now != m_shownSignature)
        throw db::DbError(db::ErrRowDeleted, QStringLiteral("The entry shown is no longer in the catalogue; "
                                                            "nothing was written."));
}

void Entries::backToSavedPosition()
{
    skipping([&] { m_main.setBookmark(m_savedPosition); });
}

void Entries::holdBookmark(const db::Bookmark &mark)
{
    if (!m_bookmarkHeld) {
        m_bookmarkPosition = mark;
        m_bookmarkHeld = true;
    }
}

// ---- Other programs on the same catalogue ----------------------------------------

void Entries::noteOthersVersion()
{
    m_othersVersion = m_host.connection().othersVersion();
}

void Entries::CatchUp()
{
    if (m_host.catchUpWithFile())
        return;
    const qint64 version = m_host.connection().othersVersion();
    if (version < 0 || version == m_othersVersion)
        return;
    m_othersVersion = version;
    if (m_inAddMode)
        return; // the count runs on its own there and the set is unordered
    // Another program wrote: the set shown and the count follow it.
    db::Recordset &rs = shownRecordset();
    skipping([&] {
        if (rs.isOpen())
            rs.catchUp();
    });
    if (m_criteria.active) {
        skipping([&] { ShowCriteriaCount(); });
    } else {
        skipping([&] { m_recordCount = m_main.recordCount(); });
        ShowRecordCount();
    }
}

// ---- The catalogue file ------------------------------------------------------------

void Entries::closeCatalogue()
{
    for (db::Recordset *rs : {&m_main, &m_criteriaSet}) {
        try {
            rs->close();
        } catch (...) {
        }
    }
}

void Entries::noteOpenForReopen()
{
    m_reopenShown = m_shownSignature;
    m_reopenView = m_inAddMode ? m_savedViewField : m_main.viewField;
    // Positions of the old file mean nothing in the new one.
    m_savedPosition = {};
    m_bookmarkPosition = {};
}

void Entries::reopenCatalogue()
{
    db::Connection &c = m_host.connection();
    noteOthersVersion();
    if (m_inAddMode) {
        m_main.open(c, db::sql::kAllEntries, db::CursorType::Keyset, db::LockType::Optimistic);
    } else if (const db::View *v = db::viewForFieldAnyCase(m_reopenView)) {
        m_main.open(c, QLatin1String(v->sql), db::CursorType::Keyset, db::LockType::Optimistic);
        m_main.viewField = m_reopenView;
    }
    if (m_criteria.active)
        m_criteriaSet.open(c, db::sql::criteria(m_criteria.field), db::CursorType::Keyset, db::LockType::Optimistic,
                           {m_criteria.from, m_criteria.to});
    // Back to the entry shown, found by its values; where it is gone, the first one.
    db::Recordset &rs = shownRecordset();
    bool found = false;
    skipping([&] {
        rs.moveFirst();
        found = !m_reopenShown.isEmpty() && rs.findWhere(db::sql::sameEntry(), {m_reopenShown});
        if (!found)
            rs.moveFirst();
    });
    // The entry shown keeps its place in the new file only when it is found there.
    if (m_hasShown)
        m_shownKey = found ? entryKey(rs) : -1;
    if (!m_inAddMode) {
        skipping([&] { m_recordCount = m_main.recordCount(); });
        if (m_criteria.active)
            skipping([&] { ShowCriteriaCount(); });
        else
            ShowRecordCount();
    }
}

// ---- Views ----------------------------------------------------------------------

void Entries::openInTitleOrder()
{
    const db::View *title = db::viewForField(QStringLiteral("Title"));
    m_main.open(m_host.connection(), QLatin1String(title->sql), db::CursorType::Keyset, db::LockType::Optimistic);
    m_main.viewField = QLatin1String(title->field);
    emit viewChanged(m_main.viewField);
    try {
        m_main.moveFirst();
    } catch (const db::DbError &e) {
        if (!e.isNoCurrentRow())
            throw;
    }
}

void Entries::SetViewOrder(const QString &field)
{
    m_host.catchUpWithFile();
    feedback::BusyPointer busy;
    m_main.close();
    try {
        if (const db::View *v = db::viewForField(field)) {
            emit viewChanged(field);
            m_main.open(m_host.connection(), QLatin1String(v->sql), db::CursorType::Keyset, db::LockType::Optimistic);
            m_main.viewField = field;
        }
    } catch (...) {
        emit currentEntryChanged();
        throw;
    }
    emit currentEntryChanged();
}

void Entries::SaveViewOrder()
{
    m_savedViewField = m_main.viewField;
}

void Entries::RestoreViewOrder()
{
    SetViewOrder(m_savedViewField);
}

// ---- Moving -----------------------------------------------------------------------

void Entries::MoveToEnd(bool last)
{
    CatchUp();
    db::Recordset &rs = shownRecordset();
    try {
        last ? rs.moveLast() : rs.moveFirst();
    } catch (const db::DbError &e) {
        if (e.isNoCurrentRow()) {
            feedback::beep();
            feedback::msgBox(kNoCurrentRecord, Buttons::OkOnly, Icon::Critical, QStringLiteral("ERROR"));
            return;
        }
        feedback::msgBox(QStringLiteral("Undetermined error occured!\r\nError = \"%1\"").arg(e.description()),
                         Buttons::OkOnly, Icon::Critical, QStringLiteral("ERROR"));
    }
    emit currentEntryChanged();
    feedback::beep(); // also when already there
    emit message(last ? QStringLiteral("Last Record") : QStringLiteral("First Record"));
}

void Entries::MoveNext()
{
    CatchUp();
    db::Recordset &rs = shownRecordset();
    const auto onError = stepError;
    bool atEnd = false;
    statement([&] { atEnd = rs.eof(); }, onError);
    if (atEnd) {
        statement([&] { rs.moveLast(); }, onError);
        emit message(QStringLiteral("Last Record"));
    } else {
        statement([&] { rs.moveNext(); }, onError);
        bool passed = false;
        statement([&] { passed = rs.eof(); }, onError);
        if (passed) {
            feedback::beep();
            statement([&] { rs.moveLast(); }, onError);
            emit message(QStringLiteral("Last Record"));
        } else {
            emit message(QStringLiteral("Next Record"));
        }
    }
    emit currentEntryChanged();
}

void Entries::MovePrevious()
{
    CatchUp();
    db::Recordset &rs = shownRecordset();
    const auto onError = stepError;
    const auto backToFirst = [&] {
        feedback::beep();
        statement([&] { rs.moveNext(); }, onError);
        emit currentEntryChanged();
        emit message(QStringLiteral("First Record"));
    };
    bool atStart = false;
    statement([&] { atStart = rs.bof(); }, onError);
    if (atStart) {
        backToFirst();
        return;
    }
    statement([&] { rs.movePrevious(); }, onError);
    emit currentEntryChanged();
    bool passed = false;
    statement([&] { passed = rs.bof(); }, onError);
    if (passed)
        backToFirst();
    else
        emit message(QStringLiteral("Previous Record"));
}

void Entries::GoToBookmark()
{
    CatchUp();
    // Every step runs; a bookmark whose entry is gone simply lands nowhere.
    skipping([&] { m_main.setBookmark(m_bookmarkPosition); });
    emit currentEntryChanged();
    setBookmarkEnabled(false);
    m_bookmarkHeld = false;
}

// ---- Criteria mode ------------------------------------------------------------------

bool Entries::openCriteria(const QString &field, const QString &from, const QString &upTo)
{
    m_criteriaSet.close();
    m_criteriaSet.open(m_host.connection(), db::sql::criteria(field), db::CursorType::Keyset,
                       db::LockType::Optimistic, {from, upTo});
    if (m_criteriaSet.bof() && m_criteriaSet.eof())
        return false;
    m_criteriaSet.moveFirst();
    return true;
}

void Entries::ShowCriteriaCount()
{
    emit countTextChanged(QString::number(m_criteriaSet.recordCount()) + QStringLiteral(" records "));
}

void Entries::enterCriteriaMode(const Criteria &criteria)
{
    m_criteria = criteria;
    m_criteria.active = true;
    if (m_bookmarkEnabled)
        m_bookmarkHeld = true;
    emit viewChanged(criteria.field);
    setBookmarkEnabled(false);
    emit criteriaChanged(true);
    emit currentEntryChanged();
}

void Entries::leaveCriteriaMode(bool bookmarkOption)
{
    m_criteria = {};
    try {
        RestoreViewOrder();
    } catch (const db::DbError &e) {
        // The view could not be opened again: the fields stay empty, and the user is told why.
        feedback::msgBox(errortext::procedure(e, errortext::inForm(QStringLiteral("CmdSearch_Click"))),
                         Buttons::OkOnly, Icon::Critical);
    }
    if (bookmarkOption) {
        // An entry that is gone leaves the first one of the view.
        backToSavedPosition();
    }
    emit currentEntryChanged();
    ShowRecordCount();
    emit criteriaChanged(false);
    if (bookmarkOption && m_bookmarkHeld) {
        setBookmarkEnabled(true);
        m_bookmarkHeld = false;
    }
    m_criteriaSet.close();
}

// ---- Entries ------------------------------------------------------------------------

Entries::Attempt Entries::mergeAndWrite(const EntryTexts &texts, Resolve resolve, const QByteArray &asked)
{
    db::Connection &c = m_host.connection();
    Attempt a;
    // Read and written in one write transaction: nothing comes between.
    db::Transaction t(c);
    EntryValues stored;
    a.gone = m_shownKey < 0;
    if (!a.gone) {
        QSqlQuery q = c.prepare(db::sql::storedEntry());
        q.addBindValue(m_shownKey);
        if (!q.exec())
            db::throwQueryError(q, QStringLiteral("The entry could not be read"));
        if (q.next()) {
            for (size_t i = 0; i < stored.size(); ++i)
                stored[i] = q.value(int(i));
            a.storedSignature = q.value(int(stored.size())).toByteArray();
        } else {
            a.gone = true;
        }
    }
    // A film's identity is never given again: the row found is the film shown,
    // whatever another program changed in it, its media number included.
    if (a.gone)
        return a;
    const bool othersWrote = a.storedSignature != m_shownSignature;
    QStringList columns;
    QVariantList values;
    for (const db::Column &col : db::mainColumns()) {
        const size_t i = size_t(col.id);
        const QString mine = db::storedText(col.id, texts[i]);
        const QVariant &shown = m_shownValues[i];
        // A column whose text is the one shown is left out: it keeps its
        // stored value byte for byte (a Null, or text that is not UTF-8).
        const bool changedHere = shown.isNull() ? !mine.isEmpty() : shown.toString() != mine;
        const bool changedThere = othersWrote && differs(shown, stored[i]);
        if (changedThere && !changedHere)
            a.othersChanged = true;
        if (!changedHere)
            continue;
        if (changedThere) {
            if (stored[i].toString() == mine)
                continue; // both made the same change
            a.conflicts.append({col.id, mine, stored[i].toString()});
            if (resolve != Resolve::MineWins)
                continue;
        }
        columns.append(QLatin1String(col.name));
        values.append(db::storedValue(col.id, texts[i]));
    }
    // The cover, as the fields: what changed here against the cover shown,
    // over the cover as stored now.
    std::optional<db::covers::Cover> storedCover;
    bool writeCover = false;
    {
        try {
            storedCover = db::covers::read(c, m_shownKey);
        } catch (const db::DbError &) {
            if (m_coverEdited)
                throw;
        }
        const bool changedThere = !sameCover(storedCover, m_shownCover);
        if (m_coverEdited && !sameCover(storedCover, m_coverEdit)) {
            if (changedThere) {
                a.coverConflict = true;
                writeCover = resolve == Resolve::MineWins;
            } else {
                writeCover = true;
            }
        } else if (changedThere && !m_coverEdited) {
            a.othersChanged = true;
        }
        if (a.coverConflict)
            a.storedSignature += storedCover ? QCryptographicHash::hash(storedCover->image, QCryptographicHash::Sha1)
                                             : QByteArray("no cover");
    }
    // Fields both changed wait for the user, who answers about the entry as stored when asked.
    if (a.hasConflict() && (resolve == Resolve::Ask || a.storedSignature != asked)) {
        m_conflictCover = storedCover;
        return a;
    }
    if (!columns.isEmpty()) {
        QSqlQuery q = c.prepare(db::sql::updateEntryColumns(columns));
        for (const QVariant &v : values)
            q.addBindValue(v);
        q.addBindValue(m_shownKey);
        if (!q.exec())
            db::throwQueryError(q, QStringLiteral("The entry could not be saved"));
    }
    if (writeCover) {
        if (m_coverEdit)
            db::covers::write(c, m_shownKey, *m_coverEdit);
        else
            db::covers::remove(c, m_shownKey);
    }
    t.commit();
    a.written = true;
    // A cover both changed stays on screen unsaved when the stored one was kept.
    if (!a.coverConflict || writeCover)
        dropCoverEdit();
    // The entry as stored now is the one the window stands on.
    db::Recordset &rs = shownRecordset();
    skipping([&] { rs.rereadRow(); });
    currentEntry();
    return a;
}

void Entries::UpdateEntry(const EntryTexts &texts)
{
    m_host.catchUpWithFile();
    db::Recordset &rs = shownRecordset();
    m_conflicts.clear();
    m_coverConflict = false;
    try {
        noteShownEntry(rs);
        const Attempt a = mergeAndWrite(texts, Resolve::Ask, {});
        if (a.gone)
            throw db::DbError(db::ErrRowDeleted, QStringLiteral("Another program deleted this entry after it was "
                                                                "shown here; nothing was written."));
        if (!a.written) {
            m_conflicts = a.conflicts;
            m_coverConflict = a.coverConflict;
            throw db::DbError(db::ErrRowChanged, QStringLiteral("Another program changed the same fields of this "
                                                                "entry after it was shown here; nothing was written."));
        }
    } catch (const db::DbError &e) {
        if (!e.isConflict() && !e.isNoCurrentRow())
            m_host.catchUpWithFile(); // swapped while writing: nothing reached the new file
        throw;
    }
}

SaveResult Entries::SaveEntry(const EntryTexts &texts)
{
    m_host.catchUpWithFile();
    db::Recordset &rs = shownRecordset();
    m_conflicts.clear();
    m_coverConflict = false;
    Resolve resolve = Resolve::Ask;
    QByteArray asked;
    // Asked again as long as another program keeps changing the entry under the answer.
    for (;;) {
        Attempt a;
        try {
            noteShownEntry(rs);
            a = mergeAndWrite(texts, resolve, asked);
        } catch (const db::DbError &e) {
            if (e.isNoCurrentRow())
                throw;
            if (!e.isConflict()) {
                m_host.catchUpWithFile(); // swapped while writing: nothing reached the new file
                throw;
            }
            a.gone = true;
        }
        if (a.written) {
            SaveResult r;
            if (resolve == Resolve::MineWins && a.hasConflict()) {
                r.outcome = SaveResult::Outcome::WroteMine;
            } else if (resolve == Resolve::StoredWins && a.hasConflict()) {
                r.outcome = SaveResult::Outcome::KeptStored;
                for (const FieldConflict &f : a.conflicts)
                    r.typedKept.append(f.column);
                r.coverKept = a.coverConflict;
            } else if (a.othersChanged) {
                r.outcome = SaveResult::Outcome::Merged;
            } else {
                return r; // what the window shows is what is stored
            }
            m_conflicts = a.conflicts;
            m_coverConflict = a.coverConflict;
            m_keepCoverEdit = r.coverKept;
            emit currentEntryChanged(); // the entry as stored now, with both sides' changes
            m_keepCoverEdit = false;
            return r;
        }
        if (a.gone) {
            switch (feedback::msgBox(kDeletedQuestion, Buttons::YesNoCancel, Icon::Exclamation,
                                     QStringLiteral("Update Record"), 2)) {
            case feedback::Answer::Yes:
                StoreAsNewEntry(texts);
                return {SaveResult::Outcome::StoredAsNew, {}};
            case feedback::Answer::No:
                ShowStoredEntry();
                return {SaveResult::Outcome::Dropped, {}};
            default:
                return {SaveResult::Outcome::Cancelled, {}};
            }
        }
        m_conflicts = a.conflicts;
        m_coverConflict = a.coverConflict;
        const feedback::Answer answer =
            feedback::msgBox(sameFieldsQuestion(a.conflicts, a.coverConflict, m_coverEdit, m_conflictCover),
                             Buttons::YesNo, Icon::Exclamation,
                             QStringLiteral("Update Record"), 1,
                             {QStringLiteral("Write Mine"), QStringLiteral("Keep Stored")});
        resolve = answer == feedback::Answer::Yes ? Resolve::MineWins : Resolve::StoredWins;
        asked = a.storedSignature;
    }
}

void Entries::OverwriteEntry(const EntryTexts &texts)
{
    db::Recordset &rs = shownRecordset();
    rs.rereadRow();
    currentEntry(); // the stored entry is now the one written over
    UpdateEntry(texts);
}

void Entries::StoreAsNewEntry(const EntryTexts &texts)
{
    m_host.catchUpWithFile();
    db::Recordset &rs = shownRecordset();
    try {
        db::Transaction t(m_host.connection());
        rs.addNew();
        for (const db::Column &c : db::mainColumns())
            rs.setValue(QLatin1String(c.name), db::storedValue(c.id, texts[size_t(c.id)]));
        rs.update();
        // The cover on screen goes with it: the one set here, or the one the deleted entry had.
        if (const std::optional<db::covers::Cover> cover = coverOnScreen())
            db::covers::write(m_host.connection(), insertedKey(), *cover);
        t.commit();
    } catch (const db::DbError &) {
        skipping([&] { rs.cancelUpdate(); });
        skipping([&] { rs.catchUp(); }); // an entry the set took in may have been rolled back
        throw;
    }
    // The set is read again so the new entry stands in its place in the order.
    skipping([&] { rs.catchUp(); });
    noteOthersVersion();
    if (!m_criteria.active)
        skipping([&] { m_recordCount = m_main.recordCount(); });
    emit currentEntryChanged();
    if (!m_criteria.active)
        ShowRecordCount();
}

void Entries::ShowStoredEntry()
{
    db::Recordset &rs = shownRecordset();
    skipping([&] {
        rs.rereadRow();
        rs.value(QStringLiteral("MediaNo")); // gone: the set catches up below
    });
    bool gone = false;
    try {
        rs.value(QStringLiteral("MediaNo"));
    } catch (const db::DbError &) {
        gone = true;
    }
    if (gone)
        skipping([&] { rs.catchUp(); });
    noteOthersVersion();
    emit currentEntryChanged();
    if (m_criteria.active) {
        skipping([&] { ShowCriteriaCount(); });
    } else {
        skipping([&] { m_recordCount = m_main.recordCount(); });
        ShowRecordCount();
    }
}

std::optional<qint64> Entries::BeginAddMode()
{
    m_host.catchUpWithFile();
    m_warnedMediaNo.clear();
    // A new entry starts without a cover; edits of the entry shown are dropped.
    dropCoverEdit();
    m_shownCover.reset();
    m_savedPosition = {};
    skipping([&] { m_savedPosition = m_main.bookmark(); });
    SaveViewOrder();
    skipping([&] {
        m_main.close();
        m_main.open(m_host.connection(), db::sql::kMaxMediaNo, db::CursorType::ForwardOnly, db::LockType::ReadOnly);
    });
    std::optional<qint64> next;
    skipping([&] {
        // The largest number among the stored texts, read as a number.
        const QVariant max = m_main.value(QStringLiteral("MaxMediaNo"));
        if (max.isNull())
            throw db::DbError(94, QStringLiteral("Invalid use of Null"));
        next = medianumber::numericValue(max.toString()) + 1;
    });
    skipping([&] {
        m_main.close();
        m_main.open(m_host.connection(), db::sql::kAllEntries, db::CursorType::Keyset, db::LockType::Optimistic);
    });
    return next;
}

bool Entries::InsertEntry(const EntryTexts &texts)
{
    m_host.catchUpWithFile();
    db::Connection &c = m_host.connection();
    db::Recordset &rs = m_main;
    const QString number = texts[size_t(db::Col::MediaNo)];
    bool added = false;
    try {
        // Looked up again in the transaction that writes: another copy may
        // have stored the number since it was proposed or looked up here.
        db::Transaction t(c);
        if (number != m_warnedMediaNo) {
            QSqlQuery q = c.prepare(db::sql::kMediaNoExists);
            q.addBindValue(number);
            if (!q.exec())
                db::throwQueryError(q, QStringLiteral("The media number could not be looked up"));
            if (q.next()) {
                m_warnedMediaNo = number; // warned now: the next insert stores it
                return false;
            }
        }
        rs.addNew();
        for (const db::Column &col : db::mainColumns())
            rs.setValue(QLatin1String(col.name), col.since > 1 ? db::storedValue(col.id, texts[size_t(col.id)])
                                                               : QVariant(texts[size_t(col.id)]));
        rs.update();
        added = true;
        if (m_coverEdited && m_coverEdit)
            db::covers::write(c, insertedKey(), *m_coverEdit);
        t.commit();
    } catch (const db::DbError &) {
        skipping([&] { rs.cancelUpdate(); });
        if (added)
            skipping([&] { rs.catchUp(); }); // the entry the set took in was rolled back
        throw;
    }
    m_warnedMediaNo.clear();
    dropCoverEdit(); // the next entry starts without one
    return true;
}

qint64 Entries::NextFreeMediaNo(qint64 inserted)
{
    // Numbers another copy took meanwhile are skipped (read now, not when add mode began).
    qint64 next = inserted + 1;
    try {
        QSqlQuery q = m_host.connection().prepare(db::sql::kMediaNoExists);
        for (int tries = 0; tries < 1000000; ++tries, ++next) {
            q.bindValue(0, medianumber::sixDigitForm(QString::number(next)));
            if (!q.exec())
                break;
            if (!q.next())
                break;
            q.finish();
        }
    } catch (const db::DbError &) {
    }
    return next;
}

void Entries::LeaveAddMode(bool toSavedPosition)
{
    skipping([&] { RestoreViewOrder(); });
    if (toSavedPosition)
        backToSavedPosition();
    emit currentEntryChanged();
}

void Entries::DeleteEntry()
{
    m_host.catchUpWithFile();
    db::Recordset &rs = m_main;
    try {
        try {
            requireShownEntry(rs);
            rs.deleteCurrent();
        } catch (const db::DbError &e) {
            if (e.isNoCurrentRow())
                throw;
            if (e.isConflict()) {
                // Nothing was deleted: what another program did stays, and is shown.
                feedback::msgBox(e.number() == db::ErrRowChanged
                                     ? QStringLiteral("Another program changed this entry after it was shown "
                                                      "here, so it was not deleted.\r\n\r\nThe entry is now "
                                                      "shown as it is stored. Delete it again if you still want "
                                                      "it gone.")
                                     : QStringLiteral("Another program had already deleted this entry."),
                                 Buttons::OkOnly, Icon::Exclamation, QStringLiteral("Delete"));
                ShowStoredEntry();
                emit message(QStringLiteral("Delete failed"));
                return;
            }
            m_host.catchUpWithFile();
            // The entry is still there: say so rather than "Record Deleted".
            feedback::msgBox(QStringLiteral("The entry could not be deleted.\r\n\r\n%1").arg(e.description()),
                             Buttons::OkOnly, Icon::Critical, QStringLiteral("Delete"));
            emit message(QStringLiteral("Delete failed"));
            return;
        }
        rs.moveNext();
        if (rs.eof())
            rs.movePrevious();
        emit message(QStringLiteral("Record Deleted"));
        emit currentEntryChanged();
        UpdateRecordCount(false);
    } catch (const db::DbError &e) {
        if (!e.isNoCurrentRow())
            return;
        feedback::beep();
        feedback::msgBox(QStringLiteral("No Current Record"), Buttons::OkOnly, Icon::Critical, QStringLiteral("ERROR"));
        emit currentEntryChanged();
        emit message(QStringLiteral("No Records"));
        if (m_recordCount == 1)
            UpdateRecordCount(false);
    }
}

void Entries::UpdateRecordCount(bool increase)
{
    m_recordCount += increase ? 1 : -1;
    ShowRecordCount();
}

void Entries::ShowRecordCount()
{
    emit countTextChanged(countText(m_recordCount));
}

void Entries::ShowStoredCount()
{
    // Not the entry count: what the file holds, always "Movies".
    qint64 count = 0;
    skipping([&] { count = m_main.recordCount(); });
    emit countTextChanged(QString::number(count) + QStringLiteral(" Movies "));
}

bool Entries::MediaNoExists(const QString &mediaNo)
{
    m_host.catchUpWithFile();
    try {
        db::Recordset rs;
        rs.open(m_host.connection(), db::sql::kMediaNoExists, db::CursorType::Static, db::LockType::ReadOnly,
                {mediaNo});
        if (rs.eof())
            return false;
        m_warnedMediaNo = mediaNo;
        return true;
    } catch (const db::DbError &) {
        return false; // a look-up that cannot run warns of nothing
    }
}
