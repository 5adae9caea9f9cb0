// Repair/Compact and Delete All Records.
#include "ui/main/FrmMain.h"

#include "app/ErrorText.h"
#include "app/Feedback.h"
#include "app/ModMain.h"
#include "db/DbError.h"
#include "db/Maintenance.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <optional>

using feedback::Answer;
using feedback::Buttons;
using feedback::Icon;

namespace {

// Shown only when compacting itself fails, after which the program ends; it tells the user how to
// put the backup file back in place of the catalogue.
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

} // namespace

// Closes the recordset and its connection, takes a write lock, writes a backup, compacts into a
// rebuilt file and swaps it in, then reopens the catalogue and shows the current entry again. With
// interactive false, no question is asked and no success box is shown, but the status line still
// reports success. A failure before compacting, or during the swap, leaves the old file in use; a
// failure while compacting ends the program.
void FrmMain::RepairDatabase(bool interactive)
{
    ModMain &g = modMain();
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
    SetBusyPointer(true);
    lblMsgBar1->setText(QStringLiteral("Repairing/Compacting Database..."));
    ProgressBar1->show();
    ProgressBar1->setMaximum(100);
    ProgressBar1->setValue(0);
    // repaint draws the bar at once rather than waiting for the event loop, which does not run
    // between these steps.
    const auto progress = [this](int v) {
        ProgressBar1->setValue(v);
        ProgressBar1->repaint();
    };
    // Saved before the recordset closes, so RestoreViewOrder can put the order back after the
    // reopen.
    SaveViewOrder();
    progress(5);
    // The recordset is closed before its connection, and both are closed before any file is
    // touched.
    g.MainRecordset.close();
    progress(10);
    g.CatalogueConnection.close();
    progress(15);

    const m::Paths paths = m::Paths::in(g.AppPath);
    bool swapped = false;
    const auto unchanged = [this](const db::DbError &e) {
        feedback::msgBox(QStringLiteral("The catalogue could not be repaired; it is unchanged.\r\n\r\n%1")
                             .arg(e.description()),
                         Buttons::OkOnly, Icon::Critical);
        lblMsgBar1->setText(QStringLiteral("Repair/Compact failed"));
    };
    bool prepared = false;
    // Held only if emplace succeeds; the resets below release it before the file is reopened or
    // the program ends.
    std::optional<m::WriteLock> lock; // held until the new file is in place
    try {
        lock.emplace(paths);
        m::writeBackup(paths);
        m::removeWorkFile(paths);
        prepared = true;
    } catch (const db::DbError &e) {
        // prepared stays false, so compacting is skipped and swapped stays false; the method still
        // reopens and shows the old file.
        unchanged(e); // nothing has been touched yet: go on with the old file
    }
    if (prepared) {
        try {
            m::compactInto(paths);
        } catch (const db::DbError &) {
            // The lock is released and the partly built file removed before the program ends.
            lock.reset();
            QFile::remove(paths.rebuilt);
            ProgressBar1->hide();
            feedback::msgBox(kCompactFailed, Buttons::OkOnly, Icon::Critical);
            EndProgram();
            return;
        }
        progress(60);
        progress(70);
        try {
            m::swapIn(paths); // Cinefile.BAK already holds the previous file
            swapped = true;
        } catch (const db::DbError &e) {
            // After a failed swap the rebuilt file is dropped; swapped stays false, so no success
            // is reported.
            QFile::remove(paths.rebuilt);
            unchanged(e);
        }
        progress(85);
    }
    lock.reset();

    // Runs on every path that gets here, swapped or not, because both handles were closed above.
    InitializeDatabase();
    progress(90);
    try {
        // A view order that cannot be restored is ignored; the catalogue still opens.
        RestoreViewOrder();
    } catch (const db::DbError &) {
    }
    progress(95);
    ShowCurrentRecord();
    progress(100);
    ProgressBar1->hide();
    ProgressBar1->setValue(0);
    // Without a swap, the failure text already on the status bar stays there.
    if (!swapped) {
        SetBusyPointer(false);
        return;
    }
    if (interactive) {
        SetBusyPointer(false);
        feedback::msgBox(QStringLiteral("Repaired and Compacted The Reelquist Successfully."), Buttons::OkOnly,
                         Icon::Information);
    }
    lblMsgBar1->setText(QStringLiteral("Repair/Compact Successful"));
    qint64 count = 0;
    try {
        // count stays 0 if the recordset cannot report its size.
        count = g.MainRecordset.recordCount();
    } catch (const db::DbError &) {
    }
    lblMsgBar3->setText(QString::number(count) + QStringLiteral(" Movies "));
}

// Asks twice, then reopens Main in batch mode and marks each row deleted while letting events
// through, so Esc can set DeleteAllCancelled. All deletes are written in one batch at the end,
// after which the file is compacted without questions. Every path that reaches the end reopens the
// catalogue and shows the current entry.
void FrmMain::DeleteAllRecords()
{
    ModMain &g = modMain();
    g.DeleteAllRunning = true;
    g.DeleteAllCancelled = false;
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
            return;
    }
    lblMsgBar1->setText(QStringLiteral("Deleting records..."));
    try {
        // An empty catalogue stops here; an error while checking eof is ignored and the deletion
        // goes on.
        if (g.MainRecordset.eof()) {
            lblMsgBar1->setText(QStringLiteral("Database empty"));
            return;
        }
    } catch (const db::DbError &) {
    }
    SetBusyPointer(true);
    bool cancelled = false;
    bool failed = false;
    // Nothing is written before the batch: a failure on the way leaves every entry.
    const auto refused = [&](const db::DbError &e) {
        failed = true;
        feedback::msgBox(QStringLiteral("The entries could not be deleted; the catalogue is unchanged.\r\n\r\n%1")
                             .arg(e.description()),
                         Buttons::OkOnly, Icon::Critical, QStringLiteral("Error"));
        lblMsgBar1->setText(QStringLiteral("Delete failed"));
    };
    try {
        g.MainRecordset.close();
        // With batch optimistic locking, deleteCurrent only marks rows until updateBatch or
        // cancelBatch.
        g.MainRecordset.open(g.CatalogueConnection, QStringLiteral("Select * from Main"), db::CursorType::Keyset,
                             db::LockType::BatchOptimistic);
        // The deletes are only collected here and written together at the
        // end, so stopping leaves every entry in place. The count runs down on
        // screen; events are let through often enough for Esc to be seen.
        QElapsedTimer since;
        since.start();
        qint64 n = 0;
        while (!g.MainRecordset.eof()) {
            // n is tested before it grows, so events are let through on the first row, then on
            // rows 257, 513 and so on, or whenever more than 40 ms have passed since the last
            // time.
            if (n++ % 256 == 0 || since.elapsed() > 40) {
                QApplication::processEvents();
                since.restart();
            }
            g.MainRecordset.deleteCurrent();
            g.MainRecordset.moveNext();
            // Shown every 64 rows and at the last: 1000 rows give updates at 64, 128 … 960, then
            // one at the end.
            RecordCount -= 1;
            if (n % 64 == 0 || g.MainRecordset.eof())
                ShowRecordCount();
            if (g.DeleteAllCancelled) {
                ShowRecordCount();
                lblMsgBar3->repaint();
                // Answering No clears the flag, and deletion goes on from the next row.
                if (feedback::msgBox(QStringLiteral("Really Cancel Delete Process?"), Buttons::YesNo, Icon::Question)
                    == Answer::Yes) {
                    cancelled = true;
                    break;
                }
                g.DeleteAllCancelled = false;
            }
        }
        lblMsgBar3->repaint();
        if (cancelled) {
            // Every collected delete is dropped, so no entry is removed.
            g.MainRecordset.cancelBatch();
            lblMsgBar1->setText(QStringLiteral("Delete Interupted"));
        } else {
            try {
                g.MainRecordset.updateBatch();
            } catch (const db::DbError &e) {
                refused(e); // the transaction was rolled back whole
            }
            if (!failed) {
                // RepairDatabase(false) closes and reopens the file itself; the text set next
                // replaces its "Repair/Compact Successful".
                RepairDatabase(false);
                lblMsgBar1->setText(QStringLiteral("Database empty"));
            }
        }
    } catch (const db::DbError &e) {
        // Any error other than ErrUnspecified ends the program after its text is shown;
        // ErrUnspecified is reported like a refused batch, and the catalogue reopens.
        if (e.number() != db::ErrUnspecified) {
            feedback::msgBox(errortext::plain(e.number(), e.description()),
                             Buttons::OkOnly, Icon::Critical, QStringLiteral("Error"));
            EndProgram();
            return;
        }
        refused(e);
    }
    // Closed and reopened on every path that gets here, so the window shows what is stored now.
    g.MainRecordset.close();
    g.CatalogueConnection.close();
    InitializeDatabase();
    ShowCurrentRecord();
    CmdAdd->setFocus();
    // After a cancel or failure, the count run down row by row is wrong, so it is read back from
    // the reopened recordset.
    if (cancelled || failed) {
        try {
            RecordCount = g.MainRecordset.recordCount();
        } catch (const db::DbError &) {
        }
        ShowRecordCount();
    }
    SetBusyPointer(false);
}
