// Adding entries one after another, and deleting the entry shown.
#include "ui/main/FrmMain.h"

#include "app/Feedback.h"
#include "db/MediaNumber.h"
#include "db/DbError.h"
#include "session/CatalogueSession.h"
#include "widgets/TextBoxes.h"
#include "ui/main/MediaNoBox.h"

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

void FrmMain::CmdAdd_Click()
{
    if (!m_session.entries().InAddMode())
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
        m_session.entries().setBookmarkEnabled(!locked);
    for (QMenu *m : {mnuFile, mnuLookupTables, mnuReport, mnuView})
        m->menuAction()->setEnabled(!locked);
    mnuCounts->setEnabled(!locked);
    mnuLoans->menuAction()->setEnabled(!locked);
    mnuOptions->menuAction()->setEnabled(!locked);
}

void FrmMain::BeginAddMode()
{
    lblMsgBar1->setText(QStringLiteral("Add Mode - Esc key to cancel"));
    CmdAdd->setText(QStringLiteral("&Insert"));
    if (const std::optional<qint64> next = m_session.entries().BeginAddMode())
        txtMediaNo->setText(QString::number(*next));
    txtMediaNo->setFocus();
    clearFieldsButMediaNo();
    setDefaultButton(CmdAdd);
    setAddModeLocks(true, true);
    m_session.entries().setInAddMode(true);
    RecordChanged = false;
}

void FrmMain::InsertEntry()
{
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
    bool stored = false;
    try {
        stored = m_session.entries().InsertEntry(typedEntry());
    } catch (const db::DbError &e) {
        // Nothing was stored: every typed value stays for another try.
        feedback::msgBox(QStringLiteral("The new entry could not be stored.\r\n\r\n%1\r\n\r\n"
                                        "What you typed is still shown. Make sure the catalogue file can be "
                                        "written, then click Insert again, or press Esc to stop adding.")
                             .arg(e.description()),
                         Buttons::OkOnly, Icon::Critical, QStringLiteral("Add Record"));
        return;
    }
    if (!stored) {
        // Another copy stored this number since it was proposed or looked up:
        // the warning a typed duplicate gets; Insert again stores it.
        MediaNoBox::WarnDuplicate();
        return;
    }
    txtMediaNo->setText(
        QString::number(m_session.entries().NextFreeMediaNo(medianumber::numericValue(txtMediaNo->text()))));
    FormatMediaNo(txtMediaNo);
    txtMediaNo->setFocus();
    clearFieldsButMediaNo();
    m_session.entries().UpdateRecordCount(true);
    CmdAdd->setFocus();
}

void FrmMain::LeaveAddMode(bool byEsc)
{
    m_leavingAddMode = true;
    if (!byEsc)
        CmdAdd->setText(QStringLiteral("&Add"));
    m_session.entries().LeaveAddMode(!byEsc || !m_session.entries().savedPosition().isEmpty());
    CmdAdd->setFocus();
    if (byEsc) {
        CmdAdd->setText(QStringLiteral("&Add"));
        setDefaultButton(CmdAdd);
        setAddModeLocks(false, false); // the Bookmark button stays off
        lblMsgBar1->setText(QStringLiteral("Add Mode Canceled"));
        m_session.entries().setInAddMode(false);
    } else {
        setAddModeLocks(false, true);
        m_session.entries().setInAddMode(false);
        lblMsgBar1->setText(QString());
    }
    m_leavingAddMode = false;
    ShowLoanLine(); // the entry shown again was shown while add mode still held
}

void FrmMain::CmdDelete_Click()
{
    lblMsgBar1->setText(QStringLiteral("Delete Mode"));
    if (feedback::msgBox(QStringLiteral("Delete Current Record."), Buttons::YesNo, Icon::Question,
                         QStringLiteral("Delete"))
        != Answer::Yes) {
        lblMsgBar1->setText(QStringLiteral("Delete Canceled"));
        return;
    }
    if (!mayDeleteLoanHistory()) {
        lblMsgBar1->setText(QStringLiteral("Delete Canceled"));
        return;
    }
    m_session.entries().DeleteEntry();
}

void FrmMain::clearFieldsButMediaNo()
{
    for (const db::Column &c : db::mainColumns())
        if (c.box != db::Box::MediaNumber)
            setFieldText(m_fields[size_t(c.id)], QString());
    showCover(); // a new entry has none until one is given
}
