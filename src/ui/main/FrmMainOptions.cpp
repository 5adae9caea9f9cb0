// The three option flags of the main window, kept in table Options.
#include "ui/main/FrmMain.h"

#include "app/ErrorText.h"
#include "app/Feedback.h"
#include "app/ModMain.h"
#include "db/DbError.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>

namespace {

QAction *optionItem(FrmMain *w, int n)
{
    return n == 1 ? w->mnuOptionsAddActor : n == 2 ? w->mnuOptionsBookmark : w->mnuReportFullReport;
}

} // namespace

void FrmMain::GetOptions()
{
    ModMain &g = modMain();
    try {
        for (int n = 1; n <= 3; ++n) {
            db::Recordset OptionsRecordset;
            OptionsRecordset.open(g.CatalogueConnection,
                                  QStringLiteral("Select option, optValue from Options Where option = \r\n?"),
                                  db::CursorType::ForwardOnly, db::LockType::ReadOnly, {n});
            const QVariant v = OptionsRecordset.value(QStringLiteral("optValue"));
            // "-1" is on, "0" off; any other number counts as on, as a Boolean would.
            bool ok = false;
            const int number = v.toString().trimmed().toInt(&ok);
            if (v.isNull() || !ok)
                throw db::DbError(13, QStringLiteral("Type mismatch"));
            optionItem(this, n)->setChecked(number != 0);
            if (n == 1)
                g.AutoAddActor = mnuOptionsAddActor->isChecked();
        }
    } catch (const db::DbError &e) {
        feedback::msgBox(errortext::procedure(e, errortext::inForm(QStringLiteral("GetOptions"))));
    }
}

void FrmMain::SetOptions()
{
    ModMain &g = modMain();
    try {
        for (int n = 1; n <= 3; ++n)
            g.CatalogueConnection.execute(QStringLiteral("Update options set optValue = ?\r\nWhere Option = ?"),
                                          {optionItem(this, n)->isChecked() ? QStringLiteral("-1") : QStringLiteral("0"), n});
    } catch (const db::DbError &e) {
        feedback::msgBox(errortext::procedure(e, errortext::inForm(QStringLiteral("SetOptions"))));
    }
}

void FrmMain::mnuOptionsAddActor_Click()
{
    // The item's own click has already flipped the mark: read what it was.
    const bool wasChecked = !mnuOptionsAddActor->isChecked();
    mnuOptionsAddActor->setChecked(!wasChecked);
    modMain().AutoAddActor = !wasChecked;
    lblMsgBar1->setText(wasChecked ? QStringLiteral("Auto Add Actor is Off") : QStringLiteral("Auto Add Actor is On"));
}

void FrmMain::mnuOptionsBookmark_Click()
{
    const bool wasChecked = !mnuOptionsBookmark->isChecked();
    mnuOptionsBookmark->setChecked(!wasChecked);
    if (wasChecked && CmdBookmark->isEnabled())
        CmdBookmark->setEnabled(false);
    lblMsgBar1->setText(wasChecked ? QStringLiteral("Bookmark is Off") : QStringLiteral("Bookmark is On"));
}

void FrmMain::mnuReportFullReport_Click()
{
    const bool wasChecked = !mnuReportFullReport->isChecked();
    mnuReportFullReport->setChecked(!wasChecked);
    lblMsgBar1->setText(wasChecked ? QStringLiteral("Suppressed Report") : QStringLiteral("Full Report"));
}
