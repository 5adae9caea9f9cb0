#pragma once

#include "reports/EngineError.h"
#include "reports/ReportTemplate.h"

#include <QDate>
#include <QHash>
#include <QPageLayout>
#include <QString>
#include <QStringList>
#include <QVariantList>

class QPrinter;

class QPagedPaintDevice;

namespace db { class Connection; }

// Laying a report out and painting it, page by page, on any paged device
// (a printer, the preview, a PDF file). Nothing here needs a window, so a
// report can be rendered from a test or a timing program as well.
namespace reports {

// What one run is given, in the engine's own syntax.
struct RunSettings {
    QString templatePath;
    QStringList sortFields;       // "+{Main.Title}"; empty entries are skipped
    QStringList formulas;         // "TxtTitle = 'View by Title'"; empty entries are skipped
    QString selectionFormula;     // empty: every entry
    QDate printDate = QDate::currentDate();
};

// A run checked and ready to paint: the template, the statement with its
// values to bind, and the texts of the page header.
struct PreparedReport {
    Template tmpl;
    QString connectionName;     // the catalogue connection the rows are read from
    QString sql;                // the program's own text; every value is in params
    QVariantList params;
    QStringList selected;       // the columns the statement reads, in its order
    QString reportTitle;        // first row of table ReportTitle, or empty
    QHash<QString, QString> formulaValues;  // by formula name as the template declares it
    QDate printDate;
    QString documentName;
};

// Reads the template, checks sort fields, formulas and the selection formula
// against the engine's grammar and table Main, and reads the report title.
// Throws EngineError.
PreparedReport prepareReport(db::Connection &catalogue, const RunSettings &settings);

struct RenderResult {
    int pages = 0;   // pages laid out (painted or skipped)
    int painted = 0; // pages painted on the device
    qint64 rows = 0; // entries read
};

// Lays the report out and paints pages firstPage..lastPage (counted from 1;
// lastPage 0: to the end). Rows are read with one forward query and painted
// as they come, so the time taken follows the pages and the memory held is one
// entry's. A device that cannot be painted on is error beginError. Throws EngineError.
RenderResult paintReport(const PreparedReport &report, QPagedPaintDevice &device, int firstPage = 1,
                         int lastPage = 0, int beginError = ErrPrinter);

// The same on a printer, for the pages its dialog chose (all, or a range).
RenderResult printReport(const PreparedReport &report, QPrinter &printer);

// A4 portrait with 15 mm margins: the page of a PDF written without a printer.
QPageLayout defaultPageLayout();

// The same into a PDF file; maxPages 0 writes every page.
RenderResult renderToPdf(const PreparedReport &report, const QString &pdfPath,
                         const QPageLayout &layout = defaultPageLayout(), int maxPages = 0);

// How {PrintDate} reads.
QString printDateText(const QDate &date);

} // namespace reports
