#pragma once

#include "db/Range.h"
#include "reports/EngineError.h"
#include "reports/PrinterSetup.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QPrinter;
class QWidget;

namespace db { class Connection; }

namespace reports {

class ReportPreview;
struct PreparedReport;

enum class OutputTo : int { Window = 0, Printer = 1 };
enum class PreviewWindowState { Normal, Minimized, Maximized };

// Settings numbered from 0, as the engine numbers sort fields and formulas;
// setting number n makes room for it.
class NumberedTexts {
public:
    QString &operator[](int index);
    QString at(int index) const { return m_items.value(index); }
    int count() const { return int(m_items.size()); }
    QStringList all() const { return m_items; }
    void clear() { m_items.clear(); }

private:
    QStringList m_items;
};

// The dialogs and the preview window go through these, so tests can answer
// them and look at what would be shown instead of waiting on a real window.
struct Hooks {
    // The print dialog on this printer: true when the user chose to print.
    std::function<bool(QPrinter &, QWidget *parent)> printDialog;
    // The installed printers, the desktop's default first; none when no
    // printer is installed.
    std::function<QStringList()> installedPrinters;
    // The Printer Set-up dialog over these printers, starting from settings;
    // true when accepted, with settings as the user left them.
    std::function<bool(const QStringList &printers, PrinterSettings &settings, QWidget *parent)> printerSetupDialog;
    // Shows a ready preview window (its window state already set).
    std::function<void(ReportPreview *)> showPreview;
    // Asks where to save a PDF file; an empty answer cancels.
    std::function<QString(QWidget *parent, const QString &suggested)> saveFileName;
};
Hooks &hooks();
void restoreDefaultHooks();

// The report engine of the main window: a template, a destination, sort
// fields, formulas and a selection (a range of a column, and a formula in
// the engine's grammar), then a run. The settings stay
// from one run to the next, as the report commands expect.
class ReportEngine : public QObject {
    Q_OBJECT
public:
    explicit ReportEngine(db::Connection &catalogue, QObject *parent = nullptr);
    ~ReportEngine() override;

    QString ReportFileName;
    OutputTo Destination = OutputTo::Window;
    NumberedTexts SortFields;      // "+{Main.Title}", "-{Main.MediaNo}"
    NumberedTexts Formulas;        // "TxtTitle = 'View by Title'"
    QString SelectionFormula;      // "{Main.Actor1} >= 'A' AND {Main.Actor1} <= 'Cz'", or empty
    std::optional<db::Range> Selection; // a criteria search's entries, or every entry
    PreviewWindowState WindowState = PreviewWindowState::Normal;

    // Runs the report to the destination. Throws EngineError.
    void PrintReport();
    // Runs the "Films on Loan" report (ReportFileName a loans template) to the destination. Throws EngineError.
    void PrintLoans(bool withHistory);

    // The printer of Destination Printer; the print and page set-up dialogs work on it.
    QPrinter &printer();
    // The preview window the last run to the window opened, while it is open.

private:
    void output(std::shared_ptr<const PreparedReport> prepared);

    db::Connection &m_catalogue;
    std::unique_ptr<QPrinter> m_printer;
};

} // namespace reports
