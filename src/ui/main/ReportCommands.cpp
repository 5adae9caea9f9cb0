#include "ui/main/ReportCommands.h"

#include "app/ErrorText.h"
#include "app/Feedback.h"
#include "app/ModMain.h"
#include "db/DbError.h"
#include "db/MainTable.h"
#include "reports/FrmReportTitle.h"
#include "reports/ReportEngine.h"
#include "db/Statements.h"
#include "session/CatalogueSession.h"

#include <QFileInfo>
#include <QPrinter>
#include <QWidget>

using feedback::Buttons;
using feedback::Icon;
using reports::OutputTo;

ReportCommands::ReportCommands(CatalogueSession &session, QWidget *window)
    : QObject(window), m_session(session), m_window(window)
{
    // Leaving criteria mode empties the engine's selection as well.
    connect(&m_session.entries(), &Entries::criteriaChanged, this, [this](bool active) {
        if (!active && m_report1)
            m_report1->Selection.reset();
    });
}

reports::ReportEngine &ReportCommands::Report1()
{
    if (!m_report1)
        m_report1 = new reports::ReportEngine(m_session.connection(), this);
    return *m_report1;
}

QString ReportCommands::templateFile() const
{
    return modMain().AppPath
        + (m_session.options().options().fullReport ? QStringLiteral("Cinefile1.Rpt") : QStringLiteral("Cinefile2.Rpt"));
}

void ReportCommands::mnuReportToScreen_Click()
{
    Report1().ReportFileName = templateFile();
    m_session.ShowMessage(QStringLiteral("Processing Report..."));
    RunReport(OutputTo::Window);
}

void ReportCommands::mnuReportToPrinter_Click()
{
    try {
        if (!reports::hooks().printDialog(Report1().printer(), m_window))
            return; // Cancel ends the command: no output, no message
    } catch (...) {
        return;
    }
    Report1().ReportFileName = templateFile();
    m_session.ShowMessage(QStringLiteral("Processing Report..."));
    RunReport(OutputTo::Printer);
}

void ReportCommands::mnuReportSetup_Click()
{
    try {
        // Without an installed printer the PDF file is still there to choose,
        // as it is in Print to Printer's dialog.
        const QStringList printers = reports::hooks().installedPrinters();
        // The choice lasts while the program runs: the engine keeps its printer.
        QPrinter &printer = Report1().printer();
        reports::PrinterSettings settings = reports::PrinterSettings::of(printer);
        if (reports::hooks().printerSetupDialog(printers, settings, m_window))
            settings.applyTo(printer);
    } catch (...) {
        // Cancel or a failing dialog changes nothing.
    }
}

void ReportCommands::mnuReportTitle_Click()
{
    m_session.ShowMessage(QStringLiteral("Opening Report Title Form..."));
    FrmReportTitle editor(m_session, m_window);
    // A window that never opened is not said to have closed.
    m_session.ShowMessage(editor.showModal() ? QStringLiteral("Closed Report Title Form") : QString());
}

void ReportCommands::PrintLoans(bool withHistory)
{
    // A template beside the catalogue is the user's own; otherwise the program's.
    QString file = modMain().AppPath + QStringLiteral("Loans.Rpt");
    if (!QFileInfo::exists(file))
        file = ProgramFilesPath() + QStringLiteral("Loans.Rpt");
    reports::ReportEngine &report = Report1();
    m_session.ShowMessage(QStringLiteral("Processing Report..."));
    // The engine's settings for the catalogue's reports stay as they were.
    const QString before = report.ReportFileName;
    const OutputTo destination = report.Destination;
    report.ReportFileName = file;
    report.Destination = OutputTo::Window;
    try {
        feedback::BusyPointer busy;
        report.PrintLoans(withHistory);
    } catch (const reports::EngineError &e) {
        feedback::msgBox(e.number() == reports::ErrTemplate
                             ? QStringLiteral("The report template Loans.Rpt could not be read: %1").arg(e.text())
                             : errortext::plain(e.number(), e.text()),
                         Buttons::OkOnly, Icon::Critical, QStringLiteral("Error Trap"));
    }
    report.ReportFileName = before;
    report.Destination = destination;
    m_session.ShowMessage(QStringLiteral("Report Processed"));
}

void ReportCommands::RunReport(OutputTo destination)
{
    reports::ReportEngine &report = Report1();
    try {
        report.Destination = destination;
        const QString field = m_session.entries().CriteriaMode() ? m_session.entries().criteria().field : m_session.entries().viewField();
        if (field.compare(db::sql::kBorrowerField, Qt::CaseInsensitive) == 0) {
            // The report engine selects by a column of the films; a borrower is none.
            feedback::msgBox(QStringLiteral("A report cannot list the films a search by borrower found. Use the "
                                            "Loans window's Print... for the films on loan, or reset the search to "
                                            "report on the catalogue."),
                             Buttons::OkOnly, Icon::Information, QStringLiteral("Reports"));
            m_session.ShowMessage(QString());
            return;
        }
        // Sorted by the view's field (or the criteria's), its heading the view's caption.
        if (const db::View *v = db::viewForFieldAnyCase(field)) {
            report.SortFields[0] = QStringLiteral("+{Main.%1}").arg(QLatin1String(v->field));
            if (v->reportTie)
                report.SortFields[1] = QLatin1String(v->reportTie);
            report.Formulas[0] = QStringLiteral("TxtTitle = '%1'").arg(QLatin1String(v->caption));
        }
        report.WindowState = reports::PreviewWindowState::Maximized;
        report.Selection = m_session.finding().ReportSelection();
        feedback::BusyPointer busy;
        report.PrintReport();
    } catch (const reports::EngineError &e) {
        if (e.number() == reports::ErrTemplate)
            feedback::msgBox(QStringLiteral("Cinefile1.rpt or Cinefile2.rpt file not found!"), Buttons::OkOnly,
                             Icon::Critical, QStringLiteral("Missing File Error"));
        else
            feedback::msgBox(errortext::plain(e.number(), e.text()), Buttons::OkOnly, Icon::Critical,
                             QStringLiteral("Error Trap"));
    } catch (const db::DbError &e) {
        feedback::msgBox(errortext::plain(e.number(), e.description()), Buttons::OkOnly, Icon::Critical,
                         QStringLiteral("Error Trap"));
    }
    m_session.ShowMessage(QStringLiteral("Report Processed"));
}
