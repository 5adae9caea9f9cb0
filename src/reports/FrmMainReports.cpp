// The main window's Reports menu: printing to the screen or a printer through
// the report engine, the Full Report choice of template, the printer set-up
// and the report title editor.
#include "ui/main/FrmMain.h"

#include "app/ErrorText.h"
#include "app/Feedback.h"
#include "app/ModMain.h"
#include "db/MainTable.h"
#include "db/DbError.h"
#include "reports/FrmReportTitle.h"
#include "reports/ReportEngine.h"
#include "ui/find/FrmSearch.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>

using feedback::Buttons;
using feedback::Icon;
using reports::OutputTo;

namespace {

QString templateFile(bool fullReport)
{
    return modMain().AppPath + (fullReport ? QStringLiteral("Cinefile1.Rpt") : QStringLiteral("Cinefile2.Rpt"));
}

} // namespace

reports::ReportEngine &FrmMain::Report1()
{
    if (!m_report1)
        m_report1 = new reports::ReportEngine(modMain().CatalogueConnection, this);
    return *m_report1;
}

void FrmMain::mnuReportToScreen_Click()
{
    Report1().ReportFileName = templateFile(mnuReportFullReport->isChecked());
    lblMsgBar1->setText(QStringLiteral("Processing Report..."));
    RunReport(OutputTo::Window);
}

void FrmMain::mnuReportToPrinter_Click()
{
    try {
        if (!reports::hooks().printDialog(Report1().printer(), this))
            return; // Cancel ends the command: no output, no message
    } catch (...) {
        return;
    }
    Report1().ReportFileName = templateFile(mnuReportFullReport->isChecked());
    lblMsgBar1->setText(QStringLiteral("Processing Report..."));
    RunReport(OutputTo::Printer);
}

void FrmMain::mnuReportSetup_Click()
{
    try {
        reports::hooks().pageSetupDialog(Report1().printer(), this);
    } catch (...) {
        // Cancel or a failing dialog changes nothing.
    }
}

void FrmMain::mnuReportTitle_Click()
{
    lblMsgBar1->setText(QStringLiteral("Opening Report Title Form..."));
    FrmReportTitle editor(this);
    // A window that never opened is not said to have closed.
    lblMsgBar1->setText(editor.showModal() ? QStringLiteral("Closed Report Title Form") : QString());
}

void FrmMain::RunReport(OutputTo destination)
{
    ModMain &g = modMain();
    reports::ReportEngine &report = Report1();
    try {
        report.Destination = destination;
        QString field;
        if (g.CriteriaMode)
            field = searchWindow() ? searchWindow()->fieldTag() : QString();
        else
            field = g.MainRecordset.viewField;
        // Sorted by the view's field (or the criteria's), its heading the view's caption.
        if (const db::View *v = db::viewForFieldAnyCase(field)) {
            report.SortFields[0] = QStringLiteral("+{Main.%1}").arg(QLatin1String(v->field));
            if (v->reportTie)
                report.SortFields[1] = QLatin1String(v->reportTie);
            report.Formulas[0] = QStringLiteral("TxtTitle = '%1'").arg(QLatin1String(v->caption));
        }
        report.WindowState = reports::PreviewWindowState::Maximized;
        report.SelectionFormula = g.ReportSelection;
        SetBusyPointer(true);
        report.PrintReport();
        SetBusyPointer(false);
    } catch (const reports::EngineError &e) {
        SetBusyPointer(false);
        if (e.number() == reports::ErrTemplate)
            feedback::msgBox(QStringLiteral("Cinefile1.rpt or Cinefile2.rpt file not found!"), Buttons::OkOnly,
                             Icon::Critical, QStringLiteral("Missing File Error"));
        else
            feedback::msgBox(errortext::plain(e.number(), e.text()),
                             Buttons::OkOnly, Icon::Critical, QStringLiteral("Error Trap"));
    } catch (const db::DbError &e) {
        SetBusyPointer(false);
        feedback::msgBox(errortext::plain(e.number(), e.description()),
                         Buttons::OkOnly, Icon::Critical, QStringLiteral("Error Trap"));
    }
    lblMsgBar1->setText(QStringLiteral("Report Processed"));
}

void FrmMain::ResetReportSelection()
{
    if (m_report1)
        m_report1->SelectionFormula.clear();
}
