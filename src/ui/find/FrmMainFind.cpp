// The main window's side of searching, browsing and counting.
#include "ui/main/FrmMain.h"

#include "app/ErrorText.h"
#include "app/Feedback.h"
#include "app/ModMain.h"
#include "db/DbError.h"
#include "ui/find/FrmBrowse.h"
#include "ui/find/FrmCounts.h"
#include "ui/find/FrmSearch.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

void FrmMain::CmdSearch_Click()
{
    if (CmdSearch->text() == QLatin1String("&Search")) {
        if (!m_frmSearch)
            m_frmSearch = new FrmSearch(this);
        m_frmSearch->exec();
        return;
    }
    ResetSearch();
}

void FrmMain::ResetSearch()
{
    ModMain &g = modMain();
    CmdAdd->setEnabled(true);
    g.CriteriaMode = false;
    try {
        RestoreViewOrder();
    } catch (const db::DbError &e) {
        // The view could not be opened again: the fields stay empty, and the user is told why.
        feedback::msgBox(errortext::procedure(e, errortext::inForm(QStringLiteral("CmdSearch_Click"))),
                         feedback::Buttons::OkOnly, feedback::Icon::Critical);
    }
    CmdSearch->setText(QStringLiteral("&Search"));
    if (mnuOptionsBookmark->isChecked()) {
        try {
            g.MainRecordset.setBookmark(g.SavedPosition);
        } catch (const db::DbError &) {
            // The entry is gone: the first one of the view stays.
        }
    }
    ShowCurrentRecord();
    ShowRecordCount();
    SetCriteriaLock(false);
    g.ReportSelection.clear();
    ResetReportSelection(); // and the report engine's copy of it
    if (mnuOptionsBookmark->isChecked() && g.BookmarkHeld) {
        CmdBookmark->setEnabled(true);
        g.BookmarkHeld = false;
    }
    g.CriteriaRecordset.close();
}

void FrmMain::CmdBrowse_Click()
{
    SetBusyPointer(true);
    lblMsgBar1->setText(QStringLiteral("Opening Browse Form"));
    if (!m_frmBrowse)
        m_frmBrowse = new FrmBrowse(this);
    m_frmBrowse->fill();
    if (EscPressed) {
        SetBusyPointer(false);
        lblMsgBar1->setText(QStringLiteral("Browse Interupted"));
        return;
    }
    lblMsgBar1->clear();
    SetBusyPointer(false);
    m_frmBrowse->show();
    m_frmBrowse->raise();
}

void FrmMain::mnuCounts_Click()
{
    if (!m_frmCounts)
        m_frmCounts = new FrmCounts(this);
    m_frmCounts->exec();
}

FrmBrowse *FrmMain::browseWindow() const
{
    return m_frmBrowse;
}

FrmSearch *FrmMain::searchWindow() const
{
    return m_frmSearch;
}

FrmCounts *FrmMain::countsWindow() const
{
    return m_frmCounts;
}
