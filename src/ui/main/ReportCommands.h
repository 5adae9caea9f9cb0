#pragma once

#include <QObject>

class CatalogueSession;
class QWidget;
namespace reports { class ReportEngine; enum class OutputTo : int; }

// The main window's Reports menu: printing the full or short report of the
// shown set (the whole catalogue in its view order, or the criteria rows)
// to the screen or a printer, the printer set-up and the report title.
class ReportCommands : public QObject {
    Q_OBJECT
public:
    ReportCommands(CatalogueSession &session, QWidget *window);

    void mnuReportToScreen_Click();
    void mnuReportToPrinter_Click();
    void mnuReportSetup_Click();
    void mnuReportTitle_Click();
    void RunReport(reports::OutputTo destination);
    // Films on Loan: the Loans window's list (with the history when asked) in a preview window.
    void PrintLoans(bool withHistory);
    // The report engine, made on first use; its settings stay from one run to the next.
    reports::ReportEngine &Report1();

private:
    QString templateFile() const;

    CatalogueSession &m_session;
    QWidget *m_window;
    reports::ReportEngine *m_report1 = nullptr;
};
