#pragma once

#include "db/Range.h"
#include "reports/EngineError.h"
#include "reports/ReportTemplate.h"

#include <QDate>
#include <QHash>
#include <QPageLayout>
#include <QPicture>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <memory>
#include <optional>

class QPainter;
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
    std::optional<db::Range> selection; // only the entries in this range (with the formula's)
    QDate printDate = QDate::currentDate();
};

// A run checked and ready to paint: the template, the statement with its
// values to bind, and the texts of the page header.
struct PreparedReport {
    Template tmpl;
    QString connectionName;     // the catalogue connection the rows are read from
    QString sql;                // the program's own text; every value is in params
    QString keyedSql;           // the same with each entry's row id first
    QString rowSql;             // the same columns of one entry, by row id
    QString countSql;           // how many entries the report has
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
// The same for the "Films on Loan" report: a template over the loans'
// columns (MediaNo, Title, Borrower, Lent, Due, Returned, Overdue), the films
// out (or every loan, withHistory), overdue ones first. Throws EngineError.
PreparedReport prepareLoansReport(db::Connection &catalogue, const QString &templatePath, bool withHistory,
                                  const QDate &printDate = QDate::currentDate());

struct RenderResult {
    int pages = 0;   // pages laid out (painted or skipped)
    int painted = 0; // pages painted on the device
    qint64 rows = 0; // entries read
    bool cancelled = false; // the progress said to stop
};

// Told after each entry laid out (the pages painted so far and the entries
// read); false stops the run.
using RenderProgress = std::function<bool(int painted, qint64 rows)>;

// Lays the report out and paints pages firstPage..lastPage (counted from 1;
// lastPage 0: to the end). Rows are read with one forward query and painted
// as they come, so the time taken follows the pages and the memory held is one
// entry's. A device that cannot be painted on is error beginError. Throws EngineError.
RenderResult paintReport(const PreparedReport &report, QPagedPaintDevice &device, int firstPage = 1,
                         int lastPage = 0, int beginError = ErrPrinter, const RenderProgress &progress = {});

// The same on a printer, for the pages its dialog chose (all, or a range).
RenderResult printReport(const PreparedReport &report, QPrinter &printer);

// Pages are laid out at this resolution, whatever they are painted on, so a
// page breaks at the same entry on the screen, on a printer and in a PDF file.
inline constexpr int kLayoutResolution = 1200;

// A page kept as drawing commands, laid out with the measures of a page
// (its printable area at kLayoutResolution), to be drawn at any size on any
// device with playPage().
class PagePicture : public QPicture {
public:
    explicit PagePicture(const QPageLayout &layout);

protected:
    int metric(PaintDeviceMetric m) const override;

private:
    int m_width, m_height, m_widthMM, m_heightMM, m_dpiX, m_dpiY, m_physicalDpiX, m_physicalDpiY;
};

// Draws a page at the painter's present transformation (one unit: a pixel
// at kLayoutResolution), from the state a fresh painter on white paper has:
// the page looks the same whatever painted before it on that painter.
void playPage(QPainter &painter, const PagePicture &page);

// Where a page begins: an entry, counted from 0 in report order, and its
// first line on that page (an entry taller than a page goes on over pages).
struct PageStart {
    qint64 entry = 0;
    int line = 0;
};

// The pages of a report found by laying its entries out without painting,
// a part at a time; then any page found can be painted alone, reading only
// its own entries. The report's statement stays open until every entry is
// laid out (or stop()). Memory: a row id per entry and a start per page.
class Pagination {
public:
    // Lays out on pages of this layout (no painting). Throws EngineError.
    Pagination(const PreparedReport &report, const QPageLayout &layout);
    ~Pagination();
    Pagination(const Pagination &) = delete;
    Pagination &operator=(const Pagination &) = delete;

    // Lays out up to maxEntries more entries (-1: no limit) for up to about
    // budgetMs (0: no limit); false when every entry is laid out. Throws EngineError.
    bool advance(qint64 maxEntries, int budgetMs);
    // Gives up the rest: the pages found so far stay.
    void stop();
    bool finished() const;
    // Pages complete so far; the last page counts once every entry is laid out.
    int pages() const;
    qint64 entriesLaidOut() const;
    // The number of entries the report has (read once). Throws EngineError.
    qint64 entryCount();
    PageStart pageStart(int page) const;
    // Paints one complete page (from 1). Throws EngineError.
    void paintPage(int page, PagePicture &out) const;

private:
    struct State;
    std::unique_ptr<State> d;
};

// Lays the report out from its first entry and paints only page `page`, the
// way a printer's run paints it. Throws EngineError.
RenderResult paintOnePage(const PreparedReport &report, const QPageLayout &layout, PagePicture &out, int page);

// A4 portrait with 15 mm margins: the page of a PDF written without a printer.
QPageLayout defaultPageLayout();

// The same into a PDF file; maxPages 0 writes every page. A run the progress
// stops leaves no file (and a file that was there as it was).
RenderResult renderToPdf(const PreparedReport &report, const QString &pdfPath,
                         const QPageLayout &layout = defaultPageLayout(), int maxPages = 0,
                         const RenderProgress &progress = {});

// How {PrintDate} reads.
QString printDateText(const QDate &date);

} // namespace reports
