#include "session/Entries.h"

#include "app/ErrorText.h"
#include "app/Feedback.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/MediaNumber.h"
#include "db/Statements.h"
#include "session/Steps.h"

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

} // namespace

Entries::Entries(SessionHost &host, QObject *parent) : QObject(parent), m_host(host)
{
    // Connected first, so it runs before any window shows the new entry.
    connect(this, &Entries::currentEntryChanged, this, [this] { m_shownSignature.clear(); });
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
    try {
        if (rs.isOpen() && !rs.isEditing())
            m_shownSignature = rs.signature();
    } catch (const db::DbError &) {
    }
    return values;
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
    skipping([&] {
        rs.moveFirst();
        if (!m_reopenShown.isEmpty() && !rs.findWhere(db::sql::sameEntry(), {m_reopenShown}))
            rs.moveFirst();
    });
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

void Entries::UpdateEntry(const EntryTexts &texts)
{
    m_host.catchUpWithFile();
    db::Recordset &rs = shownRecordset();
    try {
        requireShownEntry(rs);
        // A column whose text is the one shown is left out: it keeps its
        // stored value byte for byte (a Null, or text that is not UTF-8).
        for (const db::Column &c : db::mainColumns()) {
            const QString name = QLatin1String(c.name);
            const QString text = db::storedText(c.id, texts[size_t(c.id)]);
            const QVariant read = rs.value(name);
            if (read.isNull() ? !text.isEmpty() : read.toString() != text)
                rs.setValue(name, text);
        }
        rs.update();
    } catch (const db::DbError &e) {
        rs.cancelUpdate();
        if (!e.isConflict())
            m_host.catchUpWithFile(); // swapped while writing: nothing reached the new file
        throw;
    }
}

void Entries::OverwriteEntry(const EntryTexts &texts)
{
    db::Recordset &rs = shownRecordset();
    rs.rereadRow();
    m_shownSignature = rs.signature(); // the stored entry is now the one written over
    UpdateEntry(texts);
}

void Entries::StoreAsNewEntry(const EntryTexts &texts)
{
    m_host.catchUpWithFile();
    db::Recordset &rs = shownRecordset();
    try {
        rs.addNew();
        for (const db::Column &c : db::mainColumns())
            rs.setValue(QLatin1String(c.name), db::storedText(c.id, texts[size_t(c.id)]));
        rs.update();
    } catch (const db::DbError &) {
        skipping([&] { rs.cancelUpdate(); });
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

void Entries::InsertEntry(const EntryTexts &texts)
{
    m_host.catchUpWithFile();
    db::Recordset &rs = m_main;
    try {
        rs.addNew();
        for (const db::Column &c : db::mainColumns())
            rs.setValue(QLatin1String(c.name), texts[size_t(c.id)]);
        rs.update();
    } catch (const db::DbError &) {
        skipping([&] { rs.cancelUpdate(); });
        throw;
    }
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
        return !rs.eof();
    } catch (const db::DbError &) {
        return false; // a look-up that cannot run warns of nothing
    }
}
