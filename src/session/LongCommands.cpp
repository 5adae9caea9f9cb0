/*
 * Runs the long commands that act on the whole file: repairing and compacting the catalogue,
 * deleting every entry, and exporting to or importing from CSV. Each command shows a busy pointer
 * and drives the shared Progress object, letting events through so the window repaints and Esc is
 * seen. RepairDatabase closes the recordset and the connection, takes a write lock, writes a
 * backup, compacts into a work file and swaps it in. It then reopens the database through the host
 * whether or not the swap happened. DeleteAllRecords collects its deletes in a batch, writes them
 * together, and then calls RepairDatabase(false) to compact. Most failures are reported and the
 * program goes on; a few end it through the host.
 */
#include "session/LongCommands.h"

#include "app/ErrorText.h"
#include "app/Feedback.h"
#include "app/ModMain.h"
#include "db/Connection.h"
#include "db/Covers.h"
#include "db/DbError.h"
#include "db/Maintenance.h"
#include "db/Statements.h"
#include "session/Entries.h"
#include "session/Lookups.h"
#include "session/Progress.h"
#include "session/SessionPart.h"
#include "session/Steps.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <climits>

using feedback::Answer;
using feedback::BusyPointer;
using feedback::Buttons;
using feedback::Icon;
using steps::skipping;

namespace {

// Shown just before the program ends, when compaction fails for a reason other than lack of room.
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

// Whether the catalogue file is still where it was opened; if not, says so.
// Nothing is closed or changed then: the open file still holds every entry.
bool stillInPlace(const QString &path)
{
    if (QFileInfo::exists(path))
        return true;
    feedback::msgBox(QStringLiteral("The catalogue file is no longer at '%1': it, or its folder, was moved or renamed "
                                    "while The Reelquist was running. Nothing was changed.\r\n\r\nPut it back "
                                    "there, or close The Reelquist and start it again.")
                         .arg(QDir::toNativeSeparators(path)),
                     Buttons::OkOnly, Icon::Exclamation);
    return false;
}

} // namespace

LongCommands::LongCommands(SessionHost &host, Entries &entries, Lookups &lookups, Progress &progress,
                           QObject *parent)
    : QObject(parent), m_host(host), m_entries(entries), m_lookups(lookups), m_progress(progress)
{
}

// ---- Maintenance ------------------------------------------------------------------------

void LongCommands::RepairDatabase(bool interactive)
{
    namespace m = db::maintenance;
    // Only the interactive call asks first. DeleteAllRecords calls with false after asking its own
    // questions.
    if (interactive) {
        feedback::beep();
        if (feedback::msgBox(QStringLiteral("This must be an UN-INTERRUPTED process.\r\n"
                                            "If the database is extremely large this could take some time.\r\n\r\n"
                                            "Do you really want to Repair the Database?"),
                             Buttons::YesNo, Icon::None, QStringLiteral("Repair Database?"))
            != Answer::Yes)
            return;
    }
    // The paths are all derived from the application path, and the main file among them is checked
    // before anything is closed.
    const m::Paths paths = m::Paths::in(modMain().AppPath);
    if (!stillInPlace(paths.mdb))
        return;
    BusyPointer busy;
    emit message(QStringLiteral("Repairing/Compacting Database..."));
    // The steps are fixed milestones on a 0 to 100 bar, not measured work.
    m_progress.start(100);
    // The view order is saved here and restored after InitializeDatabase reopens the file.
    m_entries.SaveViewOrder();
    m_progress.step(5);
    // The recordset and then the connection are closed before the lock is taken and the file is
    // copied.
    m_entries.mainRecordset().close();
    m_progress.step(10);
    m_host.connection().close();
    m_progress.step(15);

    bool swapped = false;
    const auto unchanged = [this, interactive](const db::DbError &e) {
        // After Delete All Records the entries are gone: only the compaction was left undone.
        feedback::msgBox((interactive ? QStringLiteral("The catalogue could not be repaired; it is unchanged.")
                                      : QStringLiteral("The catalogue could not be compacted afterwards; nothing "
                                                       "else was changed."))
                             + QStringLiteral("\r\n\r\n") + e.description(),
                         Buttons::OkOnly, Icon::Critical);
        emit message(QStringLiteral("Repair/Compact failed"));
    };
    bool prepared = false;
    std::optional<m::WriteLock> lock; // held until the new file is in place
    try {
        // The lock is built in place. If building it throws, the error lands in the same catch as
        // the room check and the backup.
        lock.emplace(paths);
        // Room for the backup and the compacted copy is asked for first, in plain words.
        if (const QString room = m::roomRefusal(paths); !room.isEmpty())
            throw db::DbError(db::ErrUnspecified, room);
        m::writeBackup(paths);
        m::removeWorkFile(paths);
        // prepared becomes true only after the lock, the room check, the backup and the work-file
        // removal have all passed.
        prepared = true;
    } catch (const db::DbError &e) {
        unchanged(e); // nothing has been touched yet: go on with the old file
    }
    if (prepared) {
        try {
            m::compactInto(paths);
        } catch (const db::DbError &e) {
            // The disk filled up on the way (another program took the room
            // meanwhile): the catalogue is untouched, so the program goes on.
            const QString room = m::roomRefusal(paths);
            // In both cases the lock is released and the partial copy and its journal are removed.
            lock.reset();
            QFile::remove(paths.rebuilt);
            QFile::remove(paths.rebuilt + QStringLiteral("-journal"));
            // With room to spare, the compaction failed for another reason, and the program ends
            // instead of going on.
            if (room.isEmpty()) {
                m_progress.finish();
                feedback::msgBox(kCompactFailed, Buttons::OkOnly, Icon::Critical);
                m_host.EndProgram();
                return;
            }
            unchanged(db::DbError(db::ErrUnspecified, room + QStringLiteral("\r\n\r\n") + e.description()));
            // Setting prepared to false skips the swap.
            prepared = false;
        }
    }
    if (prepared) {
        m_progress.step(60);
        m_progress.step(70);
        try {
            m::swapIn(paths); // Cinefile.BAK already holds the previous file
            swapped = true;
        } catch (const db::DbError &e) {
            // A failed swap removes the compacted copy, and the message says the catalogue is
            // unchanged.
            QFile::remove(paths.rebuilt);
            unchanged(e);
        }
        m_progress.step(85);
    }
    // The lock is released on every path that goes on before the database is reopened.
    lock.reset();

    // The database is reopened whether or not a swap happened, because the recordset and the
    // connection were closed above.
    m_host.InitializeDatabase();
    m_progress.step(90);
    skipping([&] { m_entries.RestoreViewOrder(); });
    m_progress.step(95);
    m_entries.showCurrentEntry();
    m_progress.step(100);
    m_progress.finish();
    // Without a swap the failure was already reported, so there is no success message and no
    // count.
    if (!swapped)
        return;
    if (interactive) {
        busy.restore();
        feedback::msgBox(QStringLiteral("Repaired and Compacted The Reelquist Successfully."), Buttons::OkOnly,
                         Icon::Information);
    }
    emit message(QStringLiteral("Repair/Compact Successful"));
    m_entries.ShowStoredCount();
}

bool LongCommands::DeleteAllRecords()
{
    // The cancel request is cleared before the questions so that an earlier Esc does not stop this
    // run.
    m_progress.clearCancel();
    const QString questions[] = {
        QStringLiteral("This must be an UN-INTERRUPTED process.\r\n"
                       "If the database is extremely large this could take some time.\r\n\r\n"
                       "Do you really want to Delete all records?"),
        QStringLiteral("Last chance to change your mind  the Esc key stops the deletion process at any time\r\n"
                       "Do you really want to Delete all records?"),
    };
    // Both questions must be answered Yes; any other answer returns false with nothing touched.
    for (const QString &q : questions) {
        feedback::beep();
        if (feedback::msgBox(q, Buttons::YesNo, Icon::Question, QStringLiteral("Delete all Records")) != Answer::Yes)
            return false;
    }
    // A moved file stops the command before anything is read or written.
    if (!stillInPlace(modMain().AppPath + QStringLiteral("Cinefile.mdb")))
        return false;
    emit message(QStringLiteral("Deleting records..."));
    m_host.catchUpWithFile(); // the entries to delete are those of the file now in place
    db::Recordset &main = m_entries.mainRecordset();
    try {
        // An empty main set ends the command early with false. An error while reading eof is
        // passed over and the deletion goes ahead.
        if (main.eof()) {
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
        main.close();
        // The main set is reopened over all entries in batch mode, so deleteCurrent only marks
        // rows until updateBatch.
        main.open(m_host.connection(), db::sql::kAllEntries, db::CursorType::Keyset, db::LockType::BatchOptimistic);
        // The deletes are only collected here and written together at the
        // end, so stopping leaves every entry in place. The count runs down on
        // screen; events are let through often enough for Esc to be seen.
        QElapsedTimer since;
        since.start();
        qint64 n = 0;
        while (!main.eof()) {
            // n++ counts the row about to be deleted, so checks fall on rows 0, 256, 512 and so
            // on, or after 40 ms.
            if (n++ % 256 == 0 || since.elapsed() > 40) {
                m_progress.letEventsThrough();
                since.restart();
            }
            main.deleteCurrent();
            main.moveNext();
            // The count on screen falls by one for each marked row even though nothing is written
            // yet. It is redrawn every 64 rows and at the end.
            m_entries.setRecordCount(m_entries.RecordCount() - 1);
            if (n % 64 == 0 || main.eof())
                m_entries.ShowRecordCount();
            // Esc asks once more. No clears the request, and the loop goes on with the next row.
            if (m_progress.cancelRequested()) {
                m_entries.ShowRecordCount();
                if (feedback::msgBox(QStringLiteral("Really Cancel Delete Process?"), Buttons::YesNo, Icon::Question)
                    == Answer::Yes) {
                    cancelled = true;
                    break;
                }
                m_progress.clearCancel();
            }
        }
        if (cancelled) {
            // cancelBatch drops every collected delete.
            main.cancelBatch();
            emit message(QStringLiteral("Delete Interupted"));
        } else {
            try {
                main.updateBatch();
            } catch (const db::DbError &e) {
                refused(e); // the transaction was rolled back whole
            }
            if (!failed) {
                // After a full delete the file is compacted without asking, and RepairDatabase
                // reopens the database itself.
                RepairDatabase(false);
                emit message(QStringLiteral("Database empty"));
            }
        }
    } catch (const db::DbError &e) {
        // An unspecified error is reported through refused. Any other error number is shown and
        // then ends the program.
        if (e.number() != db::ErrUnspecified) {
            feedback::msgBox(errortext::plain(e.number(), e.description()), Buttons::OkOnly, Icon::Critical,
                             QStringLiteral("Error"));
            m_host.EndProgram();
            return false;
        }
        refused(e);
    }
    // Closing and reopening also follow a cancel, a failure, or a completed repair that has
    // already reopened once.
    main.close();
    m_host.connection().close();
    m_host.InitializeDatabase();
    m_entries.showCurrentEntry();
    if (cancelled || failed) {
        // After a cancel or a failure, the count comes from the reopened set and replaces the
        // decremented one.
        skipping([&] { m_entries.setRecordCount(main.recordCount()); });
        m_entries.ShowRecordCount();
    }
    // True once the user confirmed and the run began, whether or not entries were deleted.
    return true;
}

// ---- CSV files ----------------------------------------------------------------

db::csv::Progress LongCommands::csvProgress(qint64 total)
{
    m_progress.clearCancel();
    m_progress.start(int(std::min<qint64>(total, INT_MAX)));
    // The work calls back every thousand rows; events go through so the
    // window repaints and Esc is seen.
    return [this, started = false](qint64 done, qint64 all) mutable {
        if (!started && all > 0) {
            started = true;
            m_progress.start(int(std::min<qint64>(all, INT_MAX)));
        }
        m_progress.step(int(std::min<qint64>(done, INT_MAX)));
        return !m_progress.letEventsThrough();
    };
}

bool LongCommands::ExportCsv(const QString &path, const db::csv::ExportOptions &options)
{
    BusyPointer busy;
    emit message(QStringLiteral("Exporting..."));
    db::csv::ExportResult result;
    try {
        // In criteria mode only the found entries' keys are exported, in their order. Otherwise
        // the whole view is exported, falling back to the first view when the view field names
        // none.
        if (m_entries.CriteriaMode()) {
            const QList<qint64> keys = m_entries.shownRecordset().keys();
            result = db::csv::exportRows(m_host.connection(), keys, path, csvProgress(keys.size()), options);
        } else {
            const db::View *view = db::viewForFieldAnyCase(m_entries.viewField());
            if (!view)
                view = &db::views().front();
            result = db::csv::exportView(m_host.connection(), *view, path, csvProgress(m_entries.RecordCount()),
                                         options);
        }
    } catch (const db::DbError &e) {
        m_progress.finish();
        busy.restore();
        emit message(QStringLiteral("Export failed"));
        feedback::msgBox(QStringLiteral("The entries could not be exported.\r\n\r\n%1").arg(e.description()),
                         Buttons::OkOnly, Icon::Exclamation, QStringLiteral("Export to CSV"));
        return false;
    }
    m_progress.finish();
    if (result.cancelled) {
        emit message(QStringLiteral("Export cancelled"));
        return false;
    }
    // The covers go into a folder beside the file, named by media number.
    qint64 covers = 0;
    try {
        // Criteria mode passes the found keys to the cover export; outside it an empty list is
        // passed.
        covers = db::covers::exportFolder(
            m_host.connection(), m_entries.CriteriaMode() ? m_entries.shownRecordset().keys() : QList<qint64>{},
            db::covers::folderBeside(path));
    } catch (const db::DbError &e) {
        // A cover failure does not undo the export: the message says so and the command still
        // returns true.
        busy.restore();
        feedback::msgBox(QStringLiteral("The entries were exported, but not all of their covers.\r\n\r\n%1")
                             .arg(e.description()),
                         Buttons::OkOnly, Icon::Exclamation, QStringLiteral("Export to CSV"));
    }
    // One row and no covers give '1 entry exported'; 12 rows and 3 covers give '12 entries
    // exported, 3 covers'.
    emit message(QStringLiteral("%1 exported").arg(result.rows == 1 ? QStringLiteral("1 entry")
                                                                    : QStringLiteral("%1 entries").arg(result.rows))
                 + (covers == 1 ? QStringLiteral(", 1 cover")
                    : covers > 1 ? QStringLiteral(", %1 covers").arg(covers) : QString()));
    return true;
}

std::optional<db::csv::ImportSummary> LongCommands::ImportCsv(const db::csv::ImportPlan &plan, bool trial)
{
    BusyPointer busy;
    emit message(trial ? QStringLiteral("Trying the import...") : QStringLiteral("Importing..."));
    db::csv::ImportSummary summary;
    try {
        // The bar starts empty and is resized by the callback when the first total arrives.
        summary = db::csv::importFile(m_host.connection(), plan, csvProgress(0), trial);
    } catch (const db::DbError &e) {
        m_progress.finish();
        busy.restore();
        emit message(QStringLiteral("Import failed"));
        feedback::msgBox(QStringLiteral("Nothing was imported; the catalogue is unchanged.\r\n\r\n%1")
                             .arg(e.description()),
                         Buttons::OkOnly, Icon::Exclamation, QStringLiteral("Import from CSV"));
        return std::nullopt;
    }
    m_progress.finish();
    // A cancelled import still returns its summary.
    if (summary.cancelled) {
        emit message(QStringLiteral("Import cancelled"));
        return summary;
    }
    // A trial, or a run that stored nothing, stops before the lookups, the count and the view are
    // touched.
    if (trial || summary.imported + summary.updated == 0) {
        emit message(trial ? QStringLiteral("Trial finished: nothing was stored") : QStringLiteral("Nothing imported"));
        return summary;
    }
    // lookupsAdded is indexed like kLookupTables, and each new value is announced under its
    // table's id.
    for (size_t k = 0; k < db::kLookupTables.size(); ++k)
        for (const QString &value : summary.lookupsAdded[k])
            m_lookups.announceAdded(db::kLookupTables[k].id, value);
    // Only imported entries raise the count, since updated ones were already counted.
    m_entries.setRecordCount(m_entries.RecordCount() + summary.imported);
    // The covers beside the file came back with their films, in the import's transaction.
    if (summary.coversRefused > 0)
        feedback::msgBox(QStringLiteral("%1 of the pictures in '%2' could not be used as covers and were left "
                                        "out.")
                             .arg(summary.coversRefused)
                             .arg(QDir::toNativeSeparators(plan.coversFolder)),
                         Buttons::OkOnly, Icon::Exclamation, QStringLiteral("Import from CSV"));
    try {
        // The new entries join the view; the window shows the first of them.
        m_entries.SetViewOrder(m_entries.viewField());
        // The first entry imported, or else the first one written into.
        const qint64 shown = summary.firstFilmId >= 0 ? summary.firstFilmId : summary.firstUpdatedFilmId;
        if (shown >= 0) {
            db::Recordset &main = m_entries.mainRecordset();
            // The current bookmark is reused, with only its key and held flag changed.
            db::Bookmark first = main.bookmark();
            first.key = shown;
            first.held = true;
            main.setBookmark(first);
        }
    } catch (const db::DbError &e) {
        // A failure here leaves the import stored; only the move to its first entry is lost.
        feedback::msgBox(errortext::plain(e.number(), e.description()), Buttons::OkOnly, Icon::Critical,
                         QStringLiteral("Error"));
    }
    m_entries.showCurrentEntry();
    m_entries.ShowRecordCount();
    const auto entries = [](qint64 n) {
        return n == 1 ? QStringLiteral("1 entry") : QStringLiteral("%1 entries").arg(n);
    };
    QString text;
    if (summary.updated == 0)
        text = QStringLiteral("%1 imported").arg(entries(summary.imported));
    else if (summary.imported == 0)
        text = QStringLiteral("%1 updated").arg(entries(summary.updated));
    else
        text = QStringLiteral("%1 imported, %2 updated").arg(entries(summary.imported)).arg(summary.updated);
    if (summary.coversTaken > 0)
        text += summary.coversTaken == 1 ? QStringLiteral(", 1 cover")
                                         : QStringLiteral(", %1 covers").arg(summary.coversTaken);
    emit message(text);
    return summary;
}
