// Adding entries one after another, and deleting the entry shown.
#include "ui/main/FrmMain.h"

#include "app/Feedback.h"
#include "app/MediaNumber.h"
#include "app/ModMain.h"
#include "db/DbError.h"
#include "db/Recordset.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>

using feedback::Answer;
using feedback::Buttons;
using feedback::Icon;

namespace {

// A step of a routine that skips what fails and goes on with the next.
template <typename Fn> void skipping(Fn &&fn)
{
    try {
        fn();
    } catch (const db::DbError &) {
    }
}

} // namespace

void FrmMain::CmdAdd_Click()
{
    if (!InAddMode)
        BeginAddMode();
    else
        InsertEntry();
}

void FrmMain::setAddModeLocks(bool locked, bool includingBookmark)
{
    // In the order the window switches them.
    for (QWidget *w : {CmdDelete, CmdNext, CmdPrev, CmdSearch, CmdFirst, CmdLast, CmdUpdate, CmdBrowse})
        w->setEnabled(!locked);
    if (includingBookmark)
        CmdBookmark->setEnabled(!locked);
    for (QMenu *m : {mnuFile, mnuLookupTables, mnuReport, mnuView})
        m->menuAction()->setEnabled(!locked);
    mnuCounts->setEnabled(!locked);
    mnuOptions->menuAction()->setEnabled(!locked);
}

void FrmMain::BeginAddMode()
{
    ModMain &g = modMain();
    lblMsgBar1->setText(QStringLiteral("Add Mode - Esc key to cancel"));
    CmdAdd->setText(QStringLiteral("&Insert"));
    g.SavedPosition = {};
    skipping([&] { g.SavedPosition = g.MainRecordset.bookmark(); });
    SaveViewOrder();
    skipping([&] {
        g.MainRecordset.close();
        g.MainRecordset.open(g.CatalogueConnection, QStringLiteral("Select Max(MediaNo) as MaxMediaNo from Main"),
                             db::CursorType::ForwardOnly, db::LockType::ReadOnly);
    });
    skipping([&] {
        // The largest number among the stored texts, read as a number.
        const QVariant max = g.MainRecordset.value(QStringLiteral("MaxMediaNo"));
        if (max.isNull())
            throw db::DbError(94, QStringLiteral("Invalid use of Null"));
        txtMediaNo->setText(QString::number(medianumber::numericValue(max.toString()) + 1));
    });
    skipping([&] {
        g.MainRecordset.close();
        g.MainRecordset.open(g.CatalogueConnection, QStringLiteral("Select * from Main"), db::CursorType::Keyset,
                             db::LockType::Optimistic);
    });
    txtMediaNo->setFocus();
    clearFieldsButMediaNo();
    setDefaultButton(CmdAdd);
    setAddModeLocks(true, true);
    InAddMode = true;
    RecordChanged = false;
}

void FrmMain::InsertEntry()
{
    ModMain &g = modMain();
    if (txtTitle->text().isEmpty() || txtMediaNo->text().isEmpty()) {
        if (feedback::msgBox(QStringLiteral("Media Number and Title can not be empty."), Buttons::RetryCancel,
                             Icon::Exclamation)
            == Answer::Retry)
            txtTitle->setFocus();
        else
            LeaveAddMode(false);
        return;
    }
    // A number typed and inserted with Enter has not left its field yet: it
    // goes in as the six-digit form all other entries have.
    FormatMediaNo(txtMediaNo);
    try {
        db::Recordset &rs = g.MainRecordset;
        rs.addNew();
        writeFields(rs, false);
        rs.update();
    } catch (const db::DbError &e) {
        skipping([&] { g.MainRecordset.cancelUpdate(); });
        // Nothing was stored: every typed value stays for another try.
        feedback::msgBox(QStringLiteral("The new entry could not be stored.\r\n\r\n%1\r\n\r\n"
                                        "What you typed is still shown. Make sure the catalogue file can be "
                                        "written, then click Insert again, or press Esc to stop adding.")
                             .arg(e.description()),
                         Buttons::OkOnly, Icon::Critical, QStringLiteral("Add Record"));
        return;
    }
    txtMediaNo->setText(QString::number(medianumber::numericValue(txtMediaNo->text()) + 1));
    FormatMediaNo(txtMediaNo);
    txtMediaNo->setFocus();
    clearFieldsButMediaNo();
    UpdateRecordCount(true);
    CmdAdd->setFocus();
}

void FrmMain::LeaveAddMode(bool byEsc)
{
    ModMain &g = modMain();
    m_leavingAddMode = true;
    if (!byEsc)
        CmdAdd->setText(QStringLiteral("&Add"));
    skipping([&] { RestoreViewOrder(); });
    if (!byEsc || !g.SavedPosition.isEmpty())
        skipping([&] { g.MainRecordset.setBookmark(g.SavedPosition); });
    ShowCurrentRecord();
    CmdAdd->setFocus();
    if (byEsc) {
        CmdAdd->setText(QStringLiteral("&Add"));
        setDefaultButton(CmdAdd);
        setAddModeLocks(false, false); // the Bookmark button stays off
        lblMsgBar1->setText(QStringLiteral("Add Mode Canceled"));
        InAddMode = false;
    } else {
        setAddModeLocks(false, true);
        InAddMode = false;
        lblMsgBar1->setText(QString());
    }
    m_leavingAddMode = false;
}

void FrmMain::CmdDelete_Click()
{
    ModMain &g = modMain();
    lblMsgBar1->setText(QStringLiteral("Delete Mode"));
    if (feedback::msgBox(QStringLiteral("Delete Current Record."), Buttons::YesNo, Icon::Question,
                         QStringLiteral("Delete"))
        != Answer::Yes) {
        lblMsgBar1->setText(QStringLiteral("Delete Canceled"));
        return;
    }
    db::Recordset &rs = g.MainRecordset;
    try {
        try {
            rs.deleteCurrent();
        } catch (const db::DbError &e) {
            if (e.isNoCurrentRow())
                throw;
            // The entry is still there: say so rather than "Record Deleted".
            feedback::msgBox(QStringLiteral("The entry could not be deleted.\r\n\r\n%1").arg(e.description()),
                             Buttons::OkOnly, Icon::Critical, QStringLiteral("Delete"));
            lblMsgBar1->setText(QStringLiteral("Delete failed"));
            return;
        }
        rs.moveNext();
        if (rs.eof())
            rs.movePrevious();
        lblMsgBar1->setText(QStringLiteral("Record Deleted"));
        ShowCurrentRecord();
        UpdateRecordCount(false);
    } catch (const db::DbError &e) {
        if (!e.isNoCurrentRow())
            return;
        feedback::beep();
        feedback::msgBox(QStringLiteral("No Current Record"), Buttons::OkOnly, Icon::Critical, QStringLiteral("ERROR"));
        ShowCurrentRecord();
        lblMsgBar1->setText(QStringLiteral("No Records"));
        if (RecordCount == 1)
            UpdateRecordCount(false);
    }
}

void FrmMain::clearFieldsButMediaNo()
{
    for (QWidget *f : std::initializer_list<QWidget *>{CmbMediaType, txtRating, txtTitle, CmbCategory, CmbRated,
                                                       CmbActor1, CmbActor2, txtDescription})
        setFieldText(f, QString());
}
