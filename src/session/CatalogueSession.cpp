#include "session/CatalogueSession.h"

#include "app/ErrorText.h"
#include "app/Feedback.h"
#include "app/ModMain.h"
#include "db/MediaNumber.h"
#include "db/AccessImport.h"
#include "db/CsvTransfer.h"
#include "db/DbError.h"
#include "db/Maintenance.h"
#include "db/Statements.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>

#include <climits>
#include <cmath>
#include <optional>

using feedback::Answer;
using feedback::BusyPointer;
using feedback::Buttons;
using feedback::Icon;

namespace {

const QString kNoCurrentRecord = QStringLiteral("No Current Record!");

const QString kCompactFailed = QStringLiteral(
    "An error occured during the Repair/Compact Database process!\r\n"
    "The application will end when the Ok button is clicked.\r\n"
    "Try running the application again to make sure the database is ok.\r\n"
    "If the Reelquist appears to be ok then try to executing the Repair/Compact \r\n"
    "Database process again.\r\n"
    "\r\n"
    "IMPORTANT: If the application cannot find the database go to the\r\n"
    "applications directory and rename Cinefile.BAK to Cinefile.mdb and\r\n"
    "try running The Reelquist application again.");

// A step of a routine that skips what fails and goes on with the next.
template <typename Fn> void skipping(Fn &&fn)
{
    try {
        fn();
    } catch (const db::DbError &) {
    }
}

// Runs one statement of a command; a failure is handed to the command's own
// reaction and the command goes on with its next statement.
template <typename Fn, typename OnError> void statement(Fn &&fn, OnError &&onError)
{
    try {
        fn();
    } catch (const db::DbError &e) {
        onError(e);
    }
}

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

// A quote inside a formula literal is written twice, as the report engine reads it.
QString formulaLiteral(const QString &text)
{
    QString t = text;
    return QLatin1Char('\'') + t.replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
}

// A column's values from the record set's current row to its end; rows with
// a Null or empty value are skipped, so one bad row never cuts a list short.
QStringList readValues(db::Recordset &rs, const QString &column)
{
    QStringList values;
    while (!rs.eof()) {
        const QVariant v = rs.value(column);
        if (!v.isNull() && !v.toString().isEmpty())
            values.append(v.toString());
        rs.moveNext();
    }
    return values;
}

} // namespace

CatalogueSession::CatalogueSession(QObject *parent) : QObject(parent)
{
    // Connected first, so it runs before any window shows the new entry.
    connect(this, &CatalogueSession::currentEntryChanged, this, [this] { m_shownSignature.clear(); });
}

CatalogueSession::~CatalogueSession() = default;

// ---- State --------------------------------------------------------------------

void CatalogueSession::setInAddMode(bool on)
{
    if (m_inAddMode == on)
        return;
    m_inAddMode = on;
    emit addModeChanged(on);
}

void CatalogueSession::setRecordCount(qint64 count)
{
    m_recordCount = count;
}

void CatalogueSession::setAutoAddActor(bool on)
{
    m_options.autoAddActor = on;
    emit optionsChanged();
}

void CatalogueSession::setBookmarkOption(bool on)
{
    m_options.bookmark = on;
    emit optionsChanged();
}

void CatalogueSession::setFullReport(bool on)
{
    m_options.fullReport = on;
    emit optionsChanged();
}

void CatalogueSession::setBookmarkEnabled(bool on)
{
    m_bookmarkEnabled = on;
    emit bookmarkEnabledChanged(on);
}

db::Recordset &CatalogueSession::shownRecordset()
{
    return m_criteria.active ? CriteriaRecordset : MainRecordset;
}

EntryValues CatalogueSession::currentEntry() const
{
    // Each value is its column's, or none (Null, no current row, a closed record set).
    const db::Recordset &rs = m_criteria.active ? CriteriaRecordset : MainRecordset;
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

void CatalogueSession::requireShownEntry(db::Recordset &rs) const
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

// ---- Other programs on the same catalogue ----------------------------------------

void CatalogueSession::catchUpWithFile()
{
    if (CatalogueConnection.fileReplaced())
        reopenCatalogue();
}

void CatalogueSession::CatchUp()
{
    if (CatalogueConnection.fileReplaced()) {
        reopenCatalogue();
        return;
    }
    const qint64 version = CatalogueConnection.othersVersion();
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
        skipping([&] {
            emit countTextChanged(QString::number(rs.recordCount()) + QStringLiteral(" records "));
        });
    } else {
        skipping([&] { m_recordCount = MainRecordset.recordCount(); });
        ShowRecordCount();
    }
}

void CatalogueSession::reopenCatalogue()
{
    BusyPointer busy;
    const QByteArray shown = m_shownSignature;
    const QString view = m_inAddMode ? SavedViewField : MainRecordset.viewField;
    // The lists and the report title open in their windows are opened again too.
    std::vector<db::Lookup> openLists;
    for (db::Lookup list : {db::Lookup::Category, db::Lookup::Rated, db::Lookup::MediaType})
        if (lookupRecordset(list).isOpen())
            openLists.push_back(list);
    const bool titleOpen = ReportTitleRecordset.isOpen();
    for (db::Recordset *rs : {&MainRecordset, &CriteriaRecordset, &ActorsRecordset, &CategoryRecordset,
                              &RatedRecordset, &MediaTypeRecordset, &ReportTitleRecordset})
        skipping([&] { rs->close(); });
    CatalogueConnection.close();
    // Positions of the old file mean nothing in the new one.
    SavedPosition = {};
    BookmarkPosition = {};
    try {
        CatalogueConnection.open(modMain().AppPath + QStringLiteral("Cinefile.mdb"));
        m_othersVersion = CatalogueConnection.othersVersion();
        if (m_inAddMode) {
            MainRecordset.open(CatalogueConnection, db::sql::kAllEntries, db::CursorType::Keyset,
                               db::LockType::Optimistic);
        } else if (const db::View *v = db::viewForFieldAnyCase(view)) {
            MainRecordset.open(CatalogueConnection, QLatin1String(v->sql), db::CursorType::Keyset,
                               db::LockType::Optimistic);
            MainRecordset.viewField = view;
        }
        if (m_criteria.active)
            CriteriaRecordset.open(CatalogueConnection, db::sql::criteria(m_criteria.field), db::CursorType::Keyset,
                                   db::LockType::Optimistic, {m_criteria.from, m_criteria.to});
        skipping([&] {
            ActorsRecordset.open(CatalogueConnection, db::sql::lookupValues(db::Lookup::Actors),
                                 db::CursorType::Dynamic, db::LockType::Optimistic);
        });
        for (db::Lookup list : openLists)
            skipping([&] {
                lookupRecordset(list).open(CatalogueConnection, db::sql::lookupValues(list), db::CursorType::Dynamic,
                                           db::LockType::Optimistic);
            });
        if (titleOpen)
            skipping([&] {
                ReportTitleRecordset.open(CatalogueConnection, db::sql::kReportTitle, db::CursorType::Dynamic,
                                          db::LockType::Optimistic);
            });
        // Back to the entry shown, found by its values; where it is gone, the first one.
        db::Recordset &rs = shownRecordset();
        skipping([&] {
            rs.moveFirst();
            if (!shown.isEmpty() && !rs.findWhere(db::sql::sameEntry(), {shown}))
                rs.moveFirst();
        });
        if (!m_inAddMode) {
            skipping([&] { m_recordCount = MainRecordset.recordCount(); });
            if (m_criteria.active)
                skipping([&] {
                    emit countTextChanged(QString::number(rs.recordCount()) + QStringLiteral(" records "));
                });
            else
                ShowRecordCount();
        }
    } catch (const db::DbError &e) {
        busy.restore();
        feedback::msgBox(QStringLiteral("Another program replaced the catalogue file, and the new file could not "
                                        "be opened.\r\n\r\n%1")
                             .arg(e.description()),
                         Buttons::OkOnly, Icon::Critical);
        emit catalogueReopened();
        return;
    }
    busy.restore();
    feedback::msgBox(QStringLiteral("Another program replaced the catalogue file (for example Repair/Compact or "
                                    "Delete All Records in another window of The Reelquist, or a copy put back "
                                    "from a backup).\r\n\r\nThe catalogue has been opened again, at the same "
                                    "entry where it is still there. Anything you typed is still shown."),
                     Buttons::OkOnly, Icon::Information);
    emit message(QStringLiteral("Catalogue reopened"));
    emit catalogueReopened();
}

// ---- Opening and closing --------------------------------------------------------

void CatalogueSession::InitializeDatabase()
{
    ModMain &g = modMain();
    try {
        const QString path = g.AppPath + QStringLiteral("Cinefile.mdb");
        if (db::isAccessFile(path)) {
            // A catalogue from the old Access program: converted once, its
            // original kept as it was.
            const QString kept = db::convertAccessCatalogue(path);
            feedback::msgBox(QStringLiteral("Your catalogue was an Access database. It has been converted and is "
                                            "ready to use.\r\n\r\nThe original file is kept unchanged as:\r\n%1")
                                 .arg(kept),
                             Buttons::OkOnly, Icon::Information);
        }
        CatalogueConnection.open(path);
        m_othersVersion = CatalogueConnection.othersVersion();
        // A file without table Main, or with a Main that lacks a column, is
        // not a catalogue; it is left untouched. Without the other tables the
        // program runs: their own routines say what is missing.
        QStringList missing;
        bool hasMain = false;
        {
            QSqlQuery q = CatalogueConnection.prepare(db::sql::kMainColumns);
            if (!q.exec())
                db::throwQueryError(q, QStringLiteral("The catalogue could not be read"));
            QStringList present;
            while (q.next())
                present.append(q.value(1).toString());
            hasMain = !present.isEmpty();
            for (const db::Column &c : db::mainColumns())
                if (!present.contains(QLatin1String(c.name), Qt::CaseInsensitive))
                    missing.append(QLatin1String(c.name));
        }
        if (!hasMain || !missing.isEmpty()) {
            CatalogueConnection.close();
            throw db::DbError(db::ErrUnspecified,
                              hasMain ? QStringLiteral("'%1' is not a Reelquist catalogue: its table Main has no "
                                                       "column %2.")
                                            .arg(path, missing.join(QStringLiteral(", ")))
                                      : QStringLiteral("'%1' is not a Reelquist catalogue: it has no table Main.")
                                            .arg(path));
        }
        // Work files a stopped Repair/Compact left behind.
        db::maintenance::removeLeftovers(db::maintenance::Paths::in(g.AppPath));
        // The catalogue opens in title order.
        const db::View *title = db::viewForField(QStringLiteral("Title"));
        MainRecordset.open(CatalogueConnection, QLatin1String(title->sql), db::CursorType::Keyset,
                           db::LockType::Optimistic);
        MainRecordset.viewField = QLatin1String(title->field);
        emit viewChanged(MainRecordset.viewField);
        try {
            MainRecordset.moveFirst();
        } catch (const db::DbError &e) {
            if (!e.isNoCurrentRow())
                throw;
        }
        GetCategory();
        GetMediaType();
        GetRated();
        GetActors();
    } catch (const db::DbError &e) {
        feedback::msgBox(errortext::procedure(e, errortext::inForm(QStringLiteral("InitializeDatabase"))),
                         Buttons::OkOnly, Icon::Critical);
    }
}

void CatalogueSession::fillList(db::Lookup list, const char *procedure)
{
    db::Recordset &rs = lookupRecordset(list);
    try {
        emit lookupFilled(list, {}, true);
        rs.open(CatalogueConnection, db::sql::lookupValues(list), db::CursorType::ForwardOnly,
                db::LockType::ReadOnly);
        emit lookupFilled(list, readValues(rs, QLatin1String(db::lookupTable(list).name)), false);
        rs.close();
    } catch (const db::DbError &e) {
        rs.close();
        feedback::msgBox(errortext::procedure(e, errortext::inForm(QLatin1String(procedure))));
    }
}

void CatalogueSession::GetCategory()
{
    fillList(db::Lookup::Category, "GetCategory");
}

void CatalogueSession::GetRated()
{
    fillList(db::Lookup::Rated, "GetRated");
}

void CatalogueSession::GetMediaType()
{
    fillList(db::Lookup::MediaType, "GetMediaType");
}

void CatalogueSession::GetActors()
{
    try {
        emit lookupFilled(db::Lookup::Actors, {}, true);
        ActorsRecordset.open(CatalogueConnection, db::sql::lookupValues(db::Lookup::Actors),
                             db::CursorType::Dynamic, db::LockType::Optimistic);
        // The list is read in one pass along the index on the names, which
        // already holds them in the lists' order.
        QSqlQuery names = CatalogueConnection.prepare(db::sql::kActorNames);
        if (!names.exec())
            db::throwQueryError(names, QStringLiteral("The actors could not be read"));
        QStringList values;
        while (names.next())
            values.append(names.value(0).toString());
        emit lookupFilled(db::Lookup::Actors, values, true);
    } catch (const db::DbError &e) {
        feedback::msgBox(errortext::procedure(e, QStringLiteral(") in procedure GetActors of Form FrmMain")));
    }
}

void CatalogueSession::GetOptions()
{
    bool Options::*const flags[] = {&Options::autoAddActor, &Options::bookmark, &Options::fullReport};
    try {
        for (int n = 1; n <= 3; ++n) {
            db::Recordset OptionsRecordset;
            OptionsRecordset.open(CatalogueConnection, db::sql::kOption, db::CursorType::ForwardOnly,
                                  db::LockType::ReadOnly, {n});
            const QVariant v = OptionsRecordset.value(QStringLiteral("optValue"));
            // "-1" is on, "0" off; any other number counts as on, and the words
            // True and False (any case) as themselves, as a Boolean conversion takes them.
            const QString text = v.toString().trimmed();
            bool ok = false;
            const double number = text.toDouble(&ok);
            ok = ok && std::isfinite(number); // "nan" and "inf" are no numbers here
            bool on = number != 0;
            if (!ok && (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0
                        || text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)) {
                on = text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
                ok = true;
            }
            if (v.isNull() || !ok)
                throw db::DbError(13, QStringLiteral("Type mismatch"));
            m_options.*flags[n - 1] = on;
            emit optionsChanged();
        }
    } catch (const db::DbError &e) {
        feedback::msgBox(errortext::procedure(e, errortext::inForm(QStringLiteral("GetOptions"))));
    }
}

void CatalogueSession::SetOptions()
{
    const bool flags[] = {m_options.autoAddActor, m_options.bookmark, m_options.fullReport};
    try {
        for (int n = 1; n <= 3; ++n)
            CatalogueConnection.execute(db::sql::kSetOption,
                                        {flags[n - 1] ? QStringLiteral("-1") : QStringLiteral("0"), n});
    } catch (const db::DbError &e) {
        feedback::msgBox(errortext::procedure(e, errortext::inForm(QStringLiteral("SetOptions"))));
    }
}

void CatalogueSession::EndProgram()
{
    // Every step is tried, whatever the one before did.
    db::Recordset *sets[] = {&MainRecordset,     &CriteriaRecordset,  &ActorsRecordset,     &CategoryRecordset,
                             &RatedRecordset,    &MediaTypeRecordset, &ReportTitleRecordset};
    for (db::Recordset *rs : sets) {
        try {
            rs->close();
        } catch (...) {
        }
    }
    try {
        CatalogueConnection.close();
    } catch (...) {
    }
    feedback::setBusyPointer(false);
    EndProcess();
}

// ---- Views ----------------------------------------------------------------------

void CatalogueSession::SetViewOrder(const QString &field)
{
    catchUpWithFile();
    BusyPointer busy;
    MainRecordset.close();
    try {
        if (const db::View *v = db::viewForField(field)) {
            emit viewChanged(field);
            MainRecordset.open(CatalogueConnection, QLatin1String(v->sql), db::CursorType::Keyset,
                               db::LockType::Optimistic);
            MainRecordset.viewField = field;
        }
    } catch (...) {
        emit currentEntryChanged();
        throw;
    }
    emit currentEntryChanged();
}

void CatalogueSession::SaveViewOrder()
{
    SavedViewField = MainRecordset.viewField;
}

void CatalogueSession::RestoreViewOrder()
{
    SetViewOrder(SavedViewField);
}

// ---- Moving -----------------------------------------------------------------------

void CatalogueSession::MoveToEnd(bool last)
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

void CatalogueSession::MoveNext()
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

void CatalogueSession::MovePrevious()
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

void CatalogueSession::GoToBookmark()
{
    CatchUp();
    // Every step runs; a bookmark whose entry is gone simply lands nowhere.
    skipping([&] { MainRecordset.setBookmark(BookmarkPosition); });
    emit currentEntryChanged();
    setBookmarkEnabled(false);
    BookmarkHeld = false;
}

// ---- Entries ------------------------------------------------------------------------

void CatalogueSession::UpdateEntry(const EntryTexts &texts)
{
    catchUpWithFile();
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
        if (!e.isConflict() && CatalogueConnection.fileReplaced())
            reopenCatalogue(); // swapped while writing: nothing reached the new file
        throw;
    }
}

void CatalogueSession::OverwriteEntry(const EntryTexts &texts)
{
    db::Recordset &rs = shownRecordset();
    rs.rereadRow();
    m_shownSignature = rs.signature(); // the stored entry is now the one written over
    UpdateEntry(texts);
}

void CatalogueSession::StoreAsNewEntry(const EntryTexts &texts)
{
    catchUpWithFile();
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
    m_othersVersion = CatalogueConnection.othersVersion();
    if (!m_criteria.active)
        skipping([&] { m_recordCount = MainRecordset.recordCount(); });
    emit currentEntryChanged();
    if (!m_criteria.active)
        ShowRecordCount();
}

void CatalogueSession::ShowStoredEntry()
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
    m_othersVersion = CatalogueConnection.othersVersion();
    emit currentEntryChanged();
    if (m_criteria.active) {
        skipping([&] {
            emit countTextChanged(QString::number(rs.recordCount()) + QStringLiteral(" records "));
        });
    } else {
        skipping([&] { m_recordCount = MainRecordset.recordCount(); });
        ShowRecordCount();
    }
}

std::optional<qint64> CatalogueSession::BeginAddMode()
{
    catchUpWithFile();
    SavedPosition = {};
    skipping([&] { SavedPosition = MainRecordset.bookmark(); });
    SaveViewOrder();
    skipping([&] {
        MainRecordset.close();
        MainRecordset.open(CatalogueConnection, db::sql::kMaxMediaNo, db::CursorType::ForwardOnly,
                           db::LockType::ReadOnly);
    });
    std::optional<qint64> next;
    skipping([&] {
        // The largest number among the stored texts, read as a number.
        const QVariant max = MainRecordset.value(QStringLiteral("MaxMediaNo"));
        if (max.isNull())
            throw db::DbError(94, QStringLiteral("Invalid use of Null"));
        next = medianumber::numericValue(max.toString()) + 1;
    });
    skipping([&] {
        MainRecordset.close();
        MainRecordset.open(CatalogueConnection, db::sql::kAllEntries, db::CursorType::Keyset,
                           db::LockType::Optimistic);
    });
    return next;
}

void CatalogueSession::InsertEntry(const EntryTexts &texts)
{
    catchUpWithFile();
    db::Recordset &rs = MainRecordset;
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

void CatalogueSession::LeaveAddMode(bool toSavedPosition)
{
    skipping([&] { RestoreViewOrder(); });
    if (toSavedPosition)
        skipping([&] { MainRecordset.setBookmark(SavedPosition); });
    emit currentEntryChanged();
}

void CatalogueSession::DeleteEntry()
{
    catchUpWithFile();
    db::Recordset &rs = MainRecordset;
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
            if (CatalogueConnection.fileReplaced())
                reopenCatalogue();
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

void CatalogueSession::UpdateRecordCount(bool increase)
{
    m_recordCount += increase ? 1 : -1;
    ShowRecordCount();
}

void CatalogueSession::ShowRecordCount()
{
    emit countTextChanged(countText(m_recordCount));
}

bool CatalogueSession::MediaNoExists(const QString &mediaNo)
{
    catchUpWithFile();
    try {
        db::Recordset rs;
        rs.open(CatalogueConnection, db::sql::kMediaNoExists, db::CursorType::Static, db::LockType::ReadOnly,
                {mediaNo});
        return !rs.eof();
    } catch (const db::DbError &) {
        return false; // a look-up that cannot run warns of nothing
    }
}

// ---- Finding ------------------------------------------------------------------------

CatalogueSession::SearchResult CatalogueSession::GoToEntry(const QString &field, const QString &text)
{
    CatchUp();
    BusyPointer busy;
    try {
        SavedPosition = MainRecordset.bookmark();
        SaveViewOrder();
        if (!BookmarkHeld) {
            BookmarkPosition = MainRecordset.bookmark();
            BookmarkHeld = true;
        }
        // FIELD Like 'text%', the text bound as a value: % and _ in it are LIKE's own.
        MainRecordset.moveFirst();
        if (!MainRecordset.find(field, db::FindOp::Like, text + QLatin1Char('%'))) {
            m_reportSelection.clear();
            return searchNotFound();
        }
        if (m_options.bookmark)
            setBookmarkEnabled(true);
        emit currentEntryChanged();
        return SearchResult::Found;
    } catch (const db::DbError &e) {
        busy.restore();
        searchFailed(e);
        return SearchResult::Failed;
    }
}

// A search that found nothing goes back to where it started.
CatalogueSession::SearchResult CatalogueSession::searchNotFound()
{
    feedback::beep();
    feedback::msgBox(QStringLiteral("Search not found"));
    skipping([&] { MainRecordset.setBookmark(SavedPosition); });
    emit currentEntryChanged();
    return SearchResult::NotFound;
}

void CatalogueSession::searchFailed(const db::DbError &e)
{
    if (e.isNoCurrentRow())
        feedback::msgBox(kNoCurrentRecord, Buttons::OkOnly, Icon::Critical, QStringLiteral("ERROR"));
    else
        feedback::msgBox(errortext::numbered(e.number(), e.description()), Buttons::OkOnly, Icon::Critical);
}

CatalogueSession::SearchResult CatalogueSession::EnterCriteria(const QString &field, const QString &from,
                                                                 const QString &to)
{
    catchUpWithFile();
    BusyPointer busy;
    try {
        SavedPosition = MainRecordset.bookmark();
        SaveViewOrder();
        const QString upTo = to + QLatin1Char('z');
        CriteriaRecordset.close();
        CriteriaRecordset.open(CatalogueConnection, db::sql::criteria(field), db::CursorType::Keyset,
                               db::LockType::Optimistic, {from, upTo});
        if (CriteriaRecordset.bof() && CriteriaRecordset.eof()) {
            return searchNotFound();
        }
        CriteriaRecordset.moveFirst();
        emit countTextChanged(QString::number(CriteriaRecordset.recordCount()) + QStringLiteral(" records "));
        m_reportSelection = QStringLiteral("{Main.%1} >= %2 AND {Main.%1} <= %3")
                                .arg(field, formulaLiteral(from), formulaLiteral(upTo));
        m_criteria = {true, field, from, upTo};
        if (m_bookmarkEnabled)
            BookmarkHeld = true;
        emit viewChanged(field);
        setBookmarkEnabled(false);
        emit criteriaChanged(true);
        emit currentEntryChanged();
        return SearchResult::Found;
    } catch (const db::DbError &e) {
        busy.restore();
        searchFailed(e);
        return SearchResult::Failed;
    }
}

void CatalogueSession::ResetSearch()
{
    m_criteria = {};
    try {
        RestoreViewOrder();
    } catch (const db::DbError &e) {
        // The view could not be opened again: the fields stay empty, and the user is told why.
        feedback::msgBox(errortext::procedure(e, errortext::inForm(QStringLiteral("CmdSearch_Click"))),
                         Buttons::OkOnly, Icon::Critical);
    }
    if (m_options.bookmark) {
        // An entry that is gone leaves the first one of the view.
        skipping([&] { MainRecordset.setBookmark(SavedPosition); });
    }
    emit currentEntryChanged();
    ShowRecordCount();
    m_reportSelection.clear();
    emit criteriaChanged(false);
    if (m_options.bookmark && BookmarkHeld) {
        setBookmarkEnabled(true);
        BookmarkHeld = false;
    }
    CriteriaRecordset.close();
}

void CatalogueSession::CancelSearch()
{
    emit criteriaChanged(m_criteria.active);
    emit message(QStringLiteral("Search Cancelled"));
}

QList<qint64> CatalogueSession::BrowseKeys()
{
    CatchUp();
    db::Recordset &rs = shownRecordset();
    EscPressed = false;
    db::Bookmark saved;
    skipping([&] { saved = rs.bookmark(); });
    if (!m_criteria.active)
        SavedPosition = saved;
    qint64 count = 0;
    skipping([&] { count = m_criteria.active ? rs.recordCount() : m_recordCount; });
    emit progressStarted(int(std::min<qint64>(count, INT_MAX)));

    QList<qint64> keys;
    if (rs.isOpen()) {
        const QList<qint64> &all = rs.keys();
        keys.reserve(all.size());
        // Events are let through every few hundred rows and at least every
        // 30 ms, so Esc is seen at once without slowing the fill down.
        QElapsedTimer since;
        since.start();
        for (qsizetype n = 0; n < all.size(); ++n) {
            if (n % 256 == 0 || since.elapsed() > 30) {
                QCoreApplication::processEvents();
                since.restart();
                if (EscPressed)
                    break;
                emit progressChanged(int(std::min<qsizetype>(n, INT_MAX)));
            }
            keys.append(all[n]);
        }
    }
    skipping([&] { rs.setBookmark(saved); });
    emit progressFinished();
    return keys;
}

bool CatalogueSession::GoToBrowsedEntry(const QStringList &row)
{
    if (leaveCurrentEntry && !leaveCurrentEntry())
        return false;
    catchUpWithFile();
    BusyPointer busy;
    const auto cell = [&](db::Col c) { return row.value(int(c)); };
    QVariantList params;
    const QString match = db::sql::sameNumberAndTitle(cell(db::Col::MediaNo), cell(db::Col::Title), params);
    const auto notFound = [](db::Recordset &rs) {
        feedback::msgBox(QStringLiteral("Something went wrong with the search!"), Buttons::OkOnly,
                         Icon::Exclamation);
        skipping([&] { rs.moveFirst(); });
    };
    try {
        if (m_criteria.active) {
            CriteriaRecordset.moveFirst();
            if (!CriteriaRecordset.findWhere(match, params))
                notFound(CriteriaRecordset);
        } else {
            db::Recordset &rs = MainRecordset;
            skipping([&] {
                SavedPosition = rs.bookmark();
                if (!BookmarkHeld) {
                    BookmarkPosition = SavedPosition;
                    BookmarkHeld = true;
                }
            });
            rs.moveFirst();
            // Straight to the first entry with the row's value of the view field, then on to the entry itself.
            const db::Column *viewColumn =
                db::viewForFieldAnyCase(rs.viewField) ? db::columnNamed(rs.viewField) : nullptr;
            const QString key = viewColumn ? cell(viewColumn->id) : QString();
            if (!key.isEmpty())
                rs.find(rs.viewField, db::FindOp::Equal, key);
            if (rs.eof() || !rs.findWhere(match, params))
                notFound(rs);
            setBookmarkEnabled(true);
        }
    } catch (const db::DbError &) {
        // An empty or closed set: the entry cannot be shown.
    }
    emit currentEntryChanged();
    return true;
}

std::vector<CatalogueSession::TallyRow> CatalogueSession::Tally(db::Col column)
{
    catchUpWithFile();
    std::vector<TallyRow> rows;
    try {
        QSqlQuery q = CatalogueConnection.prepare(db::sql::tally(column));
        if (q.exec())
            while (q.next())
                rows.push_back({q.value(0).toString(), q.value(1).toLongLong()}); // Null: an empty name
    } catch (const db::DbError &) {
        // No catalogue open: no rows.
    }
    return rows;
}

// ---- Lookup lists ---------------------------------------------------------------------

db::Recordset &CatalogueSession::lookupRecordset(db::Lookup list)
{
    switch (list) {
    case db::Lookup::Actors: return ActorsRecordset;
    case db::Lookup::Category: return CategoryRecordset;
    case db::Lookup::Rated: return RatedRecordset;
    case db::Lookup::MediaType: break;
    }
    return MediaTypeRecordset;
}

void CatalogueSession::AutoAddActor(const QString &name)
{
    catchUpWithFile();
    if (name.size() < 2 || !m_inAddMode)
        return;
    try {
        bool found = false;
        try {
            ActorsRecordset.moveFirst();
            found = ActorsRecordset.find(QStringLiteral("Actors"), db::FindOp::Equal, name);
        } catch (const db::DbError &e) {
            if (!e.isNoCurrentRow()) // an empty list simply has no such name
                throw;
        }
        if (found)
            return;
        if (!m_options.autoAddActor
            && feedback::msgBox(QStringLiteral("Name not in Actor Database\r\nWould you like to add it?"),
                                Buttons::YesNo, Icon::Question) != Answer::Yes)
            return;
        ActorsRecordset.addNew();
        ActorsRecordset.setValue(QStringLiteral("Actors"), name);
        ActorsRecordset.update();
        emit lookupValueAdded(db::Lookup::Actors, name);
    } catch (const db::DbError &e) {
        skipping([&] { ActorsRecordset.cancelUpdate(); });
        feedback::msgBox(QStringLiteral("The actor \"%1\" could not be added to the list of actors.\r\n\r\n%2")
                             .arg(name, e.description()),
                         Buttons::OkOnly, Icon::Exclamation);
    }
}

QStringList CatalogueSession::OpenLookup(db::Lookup list)
{
    catchUpWithFile();
    db::Recordset &rs = lookupRecordset(list);
    rs.open(CatalogueConnection, db::sql::lookupValues(list), db::CursorType::Dynamic, db::LockType::Optimistic);
    return readValues(rs, QLatin1String(db::lookupTable(list).name));
}

void CatalogueSession::CloseLookup(db::Lookup list)
{
    lookupRecordset(list).close();
}

bool CatalogueSession::LookupHas(db::Lookup list, const QString &text)
{
    const db::LookupTable &t = db::lookupTable(list);
    const QString stored = t.storedLength ? text.left(t.storedLength) : text;
    db::Recordset &rs = lookupRecordset(list);
    const QString column = QLatin1String(t.name);
    bool found = false;
    try {
        rs.moveFirst();
        found = rs.find(column, db::FindOp::Equal, text);
        if (!found && stored != text) {
            rs.moveFirst();
            found = rs.find(column, db::FindOp::Equal, stored);
        }
    } catch (const db::DbError &) {
        // An empty table holds nothing.
    }
    return found;
}

void CatalogueSession::AddLookupValue(db::Lookup list, const QString &value)
{
    catchUpWithFile();
    db::Recordset &rs = lookupRecordset(list);
    try {
        rs.addNew();
        rs.setValue(QLatin1String(db::lookupTable(list).name), value);
        rs.update();
    } catch (const db::DbError &) {
        skipping([&] { rs.cancelUpdate(); });
        throw;
    }
    emit lookupValueAdded(list, value);
}

bool CatalogueSession::FindLookupValue(db::Lookup list, const QString &text)
{
    db::Recordset &rs = lookupRecordset(list);
    try {
        rs.moveFirst();
        return rs.find(QLatin1String(db::lookupTable(list).name), db::FindOp::Equal, text);
    } catch (const db::DbError &e) {
        if (!e.isNoCurrentRow())
            throw;
    }
    return false;
}

void CatalogueSession::DeleteLookupValue(db::Lookup list, const QString &text, bool alsoFoundRow, int listIndex)
{
    catchUpWithFile();
    db::Recordset &rs = lookupRecordset(list);
    if (list == db::Lookup::Actors) {
        // The actor list deletes just the row found.
        rs.deleteCurrent();
        emit lookupValueRemoved(list, text, listIndex, false);
        return;
    }
    // The row found (if one was looked for) and every equal row go together
    // or not at all: stopped between them, one of two equal rows would be
    // gone and the other left.
    try {
        db::Transaction t(CatalogueConnection);
        if (alsoFoundRow)
            rs.deleteCurrent();
        CatalogueConnection.execute(db::sql::lookupDelete(list), {text});
        t.commit();
    } catch (const db::DbError &) {
        skipping([&] { rs.requery(); }); // the row it let go of is back
        throw;
    }
    rs.requery();
    emit lookupValueRemoved(list, text, listIndex, true);
}

// ---- Report title ------------------------------------------------------------------------

std::optional<QString> CatalogueSession::OpenReportTitle()
{
    catchUpWithFile();
    ReportTitleRecordset.open(CatalogueConnection, db::sql::kReportTitle, db::CursorType::Dynamic,
                              db::LockType::Optimistic);
    if (ReportTitleRecordset.bof() && ReportTitleRecordset.eof())
        return std::nullopt;
    return ReportTitleRecordset.value(QStringLiteral("Title")).toString();
}

bool CatalogueSession::StoreReportTitle(const QString &title)
{
    catchUpWithFile();
    db::Recordset &rs = ReportTitleRecordset;
    const QString again = QStringLiteral("Another program stored a report title after this window showed it; "
                                         "nothing was written. Click Update again to store yours over it.");
    const bool adding = rs.bof() && rs.eof();
    try {
        if (adding) {
            // Added only while the table is still empty: a title another copy
            // stored meanwhile is not left behind a second row.
            rs.requery();
            if (!(rs.bof() && rs.eof()))
                throw db::DbError(db::ErrRowChanged, again);
            rs.addNew();
        }
        rs.setValue(QStringLiteral("Title"), title);
        rs.update();
    } catch (const db::DbError &e) {
        skipping([&] { rs.cancelUpdate(); });
        if (!e.isConflict())
            throw;
        skipping([&] { rs.requery(); }); // the next Update writes over what is stored now
        throw db::DbError(e.number(), again);
    }
    return adding;
}

void CatalogueSession::CloseReportTitle()
{
    ReportTitleRecordset.close();
}

// ---- Maintenance ------------------------------------------------------------------------

void CatalogueSession::RepairDatabase(bool interactive)
{
    namespace m = db::maintenance;
    if (interactive) {
        feedback::beep();
        if (feedback::msgBox(QStringLiteral("This must be an UN-INTERRUPTED process.\r\n"
                                            "If the database is extremely large this could take some time.\r\n\r\n"
                                            "Do you really want to Repair the Database?"),
                             Buttons::YesNo, Icon::None, QStringLiteral("Repair Database?"))
            != Answer::Yes)
            return;
    }
    BusyPointer busy;
    emit message(QStringLiteral("Repairing/Compacting Database..."));
    emit progressStarted(100);
    SaveViewOrder();
    emit progressChanged(5);
    MainRecordset.close();
    emit progressChanged(10);
    CatalogueConnection.close();
    emit progressChanged(15);

    const m::Paths paths = m::Paths::in(modMain().AppPath);
    bool swapped = false;
    const auto unchanged = [this](const db::DbError &e) {
        feedback::msgBox(QStringLiteral("The catalogue could not be repaired; it is unchanged.\r\n\r\n%1")
                             .arg(e.description()),
                         Buttons::OkOnly, Icon::Critical);
        emit message(QStringLiteral("Repair/Compact failed"));
    };
    bool prepared = false;
    std::optional<m::WriteLock> lock; // held until the new file is in place
    try {
        lock.emplace(paths);
        m::writeBackup(paths);
        m::removeWorkFile(paths);
        prepared = true;
    } catch (const db::DbError &e) {
        unchanged(e); // nothing has been touched yet: go on with the old file
    }
    if (prepared) {
        try {
            m::compactInto(paths);
        } catch (const db::DbError &) {
            lock.reset();
            QFile::remove(paths.rebuilt);
            QFile::remove(paths.rebuilt + QStringLiteral("-journal"));
            emit progressFinished();
            feedback::msgBox(kCompactFailed, Buttons::OkOnly, Icon::Critical);
            EndProgram();
            return;
        }
        emit progressChanged(60);
        emit progressChanged(70);
        try {
            m::swapIn(paths); // Cinefile.BAK already holds the previous file
            swapped = true;
        } catch (const db::DbError &e) {
            QFile::remove(paths.rebuilt);
            unchanged(e);
        }
        emit progressChanged(85);
    }
    lock.reset();

    InitializeDatabase();
    emit progressChanged(90);
    skipping([&] { RestoreViewOrder(); });
    emit progressChanged(95);
    emit currentEntryChanged();
    emit progressChanged(100);
    emit progressFinished();
    if (!swapped)
        return;
    if (interactive) {
        busy.restore();
        feedback::msgBox(QStringLiteral("Repaired and Compacted The Reelquist Successfully."), Buttons::OkOnly,
                         Icon::Information);
    }
    emit message(QStringLiteral("Repair/Compact Successful"));
    qint64 count = 0;
    skipping([&] { count = MainRecordset.recordCount(); });
    emit countTextChanged(QString::number(count) + QStringLiteral(" Movies "));
}

bool CatalogueSession::DeleteAllRecords()
{
    DeleteAllRunning = true;
    DeleteAllCancelled = false;
    const QString questions[] = {
        QStringLiteral("This must be an UN-INTERRUPTED process.\r\n"
                       "If the database is extremely large this could take some time.\r\n\r\n"
                       "Do you really want to Delete all records?"),
        QStringLiteral("Last chance to change your mind  the Esc key stops the deletion process at any time\r\n"
                       "Do you really want to Delete all records?"),
    };
    for (const QString &q : questions) {
        feedback::beep();
        if (feedback::msgBox(q, Buttons::YesNo, Icon::Question, QStringLiteral("Delete all Records")) != Answer::Yes)
            return false;
    }
    emit message(QStringLiteral("Deleting records..."));
    catchUpWithFile(); // the entries to delete are those of the file now in place
    try {
        if (MainRecordset.eof()) {
            emit message(QStringLiteral("Database empty"));
            return false;
        }
    } catch (const db::DbError &) {
    }
    BusyPointer busy;
    bool cancelled = false;
    bool failed = false;
    // Nothing is written before the batch: a failure on the way leaves every entry.
    const auto refused = [&](const db::DbError &e) {
        failed = true;
        feedback::msgBox(QStringLiteral("The entries could not be deleted; the catalogue is unchanged.\r\n\r\n%1")
                             .arg(e.description()),
                         Buttons::OkOnly, Icon::Critical, QStringLiteral("Error"));
        emit message(QStringLiteral("Delete failed"));
    };
    try {
        MainRecordset.close();
        MainRecordset.open(CatalogueConnection, db::sql::kAllEntries, db::CursorType::Keyset,
                           db::LockType::BatchOptimistic);
        // The deletes are only collected here and written together at the
        // end, so stopping leaves every entry in place. The count runs down on
        // screen; events are let through often enough for Esc to be seen.
        QElapsedTimer since;
        since.start();
        qint64 n = 0;
        while (!MainRecordset.eof()) {
            if (n++ % 256 == 0 || since.elapsed() > 40) {
                QCoreApplication::processEvents();
                since.restart();
            }
            MainRecordset.deleteCurrent();
            MainRecordset.moveNext();
            m_recordCount -= 1;
            if (n % 64 == 0 || MainRecordset.eof())
                ShowRecordCount();
            if (DeleteAllCancelled) {
                ShowRecordCount();
                if (feedback::msgBox(QStringLiteral("Really Cancel Delete Process?"), Buttons::YesNo, Icon::Question)
                    == Answer::Yes) {
                    cancelled = true;
                    break;
                }
                DeleteAllCancelled = false;
            }
        }
        if (cancelled) {
            MainRecordset.cancelBatch();
            emit message(QStringLiteral("Delete Interupted"));
        } else {
            try {
                MainRecordset.updateBatch();
            } catch (const db::DbError &e) {
                refused(e); // the transaction was rolled back whole
            }
            if (!failed) {
                RepairDatabase(false);
                emit message(QStringLiteral("Database empty"));
            }
        }
    } catch (const db::DbError &e) {
        if (e.number() != db::ErrUnspecified) {
            feedback::msgBox(errortext::plain(e.number(), e.description()), Buttons::OkOnly, Icon::Critical,
                             QStringLiteral("Error"));
            EndProgram();
            return false;
        }
        refused(e);
    }
    MainRecordset.close();
    CatalogueConnection.close();
    InitializeDatabase();
    emit currentEntryChanged();
    if (cancelled || failed) {
        skipping([&] { m_recordCount = MainRecordset.recordCount(); });
        ShowRecordCount();
    }
    return true;
}

// ---- CSV files ----------------------------------------------------------------

db::csv::Progress CatalogueSession::csvProgress(qint64 total)
{
    EscPressed = false;
    emit progressStarted(int(std::min<qint64>(total, INT_MAX)));
    // The work calls back every thousand rows; events go through so the
    // window repaints and Esc is seen.
    return [this, started = false](qint64 done, qint64 all) mutable {
        if (!started && all > 0) {
            started = true;
            emit progressStarted(int(std::min<qint64>(all, INT_MAX)));
        }
        emit progressChanged(int(std::min<qint64>(done, INT_MAX)));
        QCoreApplication::processEvents();
        return !EscPressed;
    };
}

bool CatalogueSession::ExportCsv(const QString &path, const db::csv::ExportOptions &options)
{
    BusyPointer busy;
    emit message(QStringLiteral("Exporting..."));
    db::csv::ExportResult result;
    try {
        if (m_criteria.active) {
            const QList<qint64> keys = CriteriaRecordset.keys();
            result = db::csv::exportRows(CatalogueConnection, keys, path, csvProgress(keys.size()), options);
        } else {
            const db::View *view = db::viewForFieldAnyCase(viewField());
            if (!view)
                view = &db::views().front();
            result = db::csv::exportView(CatalogueConnection, *view, path, csvProgress(m_recordCount), options);
        }
    } catch (const db::DbError &e) {
        emit progressFinished();
        busy.restore();
        emit message(QStringLiteral("Export failed"));
        feedback::msgBox(QStringLiteral("The entries could not be exported.\r\n\r\n%1").arg(e.description()),
                         Buttons::OkOnly, Icon::Exclamation, QStringLiteral("Export to CSV"));
        return false;
    }
    emit progressFinished();
    if (result.cancelled) {
        emit message(QStringLiteral("Export cancelled"));
        return false;
    }
    emit message(QStringLiteral("%1 exported").arg(result.rows == 1 ? QStringLiteral("1 entry")
                                                                    : QStringLiteral("%1 entries").arg(result.rows)));
    return true;
}

std::optional<db::csv::ImportSummary> CatalogueSession::ImportCsv(const db::csv::ImportPlan &plan, bool trial)
{
    BusyPointer busy;
    emit message(trial ? QStringLiteral("Trying the import...") : QStringLiteral("Importing..."));
    db::csv::ImportSummary summary;
    try {
        summary = db::csv::importFile(CatalogueConnection, plan, csvProgress(0), trial);
    } catch (const db::DbError &e) {
        emit progressFinished();
        busy.restore();
        emit message(QStringLiteral("Import failed"));
        feedback::msgBox(QStringLiteral("Nothing was imported; the catalogue is unchanged.\r\n\r\n%1")
                             .arg(e.description()),
                         Buttons::OkOnly, Icon::Exclamation, QStringLiteral("Import from CSV"));
        return std::nullopt;
    }
    emit progressFinished();
    if (summary.cancelled) {
        emit message(QStringLiteral("Import cancelled"));
        return summary;
    }
    if (trial || summary.imported == 0) {
        emit message(trial ? QStringLiteral("Trial finished: nothing was stored") : QStringLiteral("Nothing imported"));
        return summary;
    }
    for (size_t k = 0; k < db::kLookupTables.size(); ++k)
        for (const QString &value : summary.lookupsAdded[k])
            emit lookupValueAdded(db::kLookupTables[k].id, value);
    m_recordCount += summary.imported;
    try {
        // The new entries join the view; the window shows the first of them.
        SetViewOrder(viewField());
        if (summary.firstRowId >= 0) {
            db::Bookmark first = MainRecordset.bookmark();
            first.key = summary.firstRowId;
            first.held = true;
            MainRecordset.setBookmark(first);
        }
    } catch (const db::DbError &e) {
        feedback::msgBox(errortext::plain(e.number(), e.description()), Buttons::OkOnly, Icon::Critical,
                         QStringLiteral("Error"));
    }
    emit currentEntryChanged();
    ShowRecordCount();
    emit message(QStringLiteral("%1 imported").arg(summary.imported == 1
                                                       ? QStringLiteral("1 entry")
                                                       : QStringLiteral("%1 entries").arg(summary.imported)));
    return summary;
}
