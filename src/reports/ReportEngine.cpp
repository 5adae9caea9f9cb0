#include "reports/ReportEngine.h"

#include "db/Connection.h"
#include "reports/ReportPreview.h"
#include "reports/ReportRenderer.h"

#include <QFileDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

namespace reports {
namespace {

Hooks defaultHooks()
{
    Hooks h;
    h.printDialog = [](QPrinter &printer, QWidget *parent) {
        QPrintDialog dialog(&printer, parent);
        return dialog.exec() == QDialog::Accepted;
    };
    h.installedPrinters = [] {
        QStringList names = QPrinterInfo::availablePrinterNames();
        const QString standard = QPrinterInfo::defaultPrinterName();
        if (names.removeOne(standard))
            names.prepend(standard);
        return names;
    };
    h.printerSetupDialog = [](const QStringList &printers, PrinterSettings &settings, QWidget *parent) {
        PrinterSetupDialog dialog(printers, settings, parent);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        settings = dialog.settings();
        return true;
    };
    h.showPreview = [](ReportPreview *window) {
        window->show();
        window->raise();
        window->activateWindow();
    };
    h.saveFileName = [](QWidget *parent, const QString &suggested) {
        return QFileDialog::getSaveFileName(parent, QStringLiteral("Save Report as PDF"), suggested,
                                            QStringLiteral("PDF files (*.pdf)"));
    };
    return h;
}

} // namespace

QString &NumberedTexts::operator[](int index)
{
    if (index < 0)
        throw EngineError(ErrSortField, QStringLiteral("There is no setting number %1.").arg(index));
    while (m_items.size() <= index)
        m_items.append(QString());
    return m_items[index];
}

Hooks &hooks()
{
    static Hooks h = defaultHooks();
    return h;
}

void restoreDefaultHooks()
{
    hooks() = defaultHooks();
}

ReportEngine::ReportEngine(db::Connection &catalogue, QObject *parent) : QObject(parent), m_catalogue(catalogue)
{
}

ReportEngine::~ReportEngine() = default;

QPrinter &ReportEngine::printer()
{
    if (!m_printer) {
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        m_printer->setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
    }
    return *m_printer;
}

void ReportEngine::PrintReport()
{
    RunSettings settings;
    settings.templatePath = ReportFileName;
    settings.sortFields = SortFields.all();
    settings.formulas = Formulas.all();
    settings.selectionFormula = SelectionFormula;
    settings.selection = Selection;
    output(std::make_shared<const PreparedReport>(prepareReport(m_catalogue, settings)));
}

void ReportEngine::PrintLoans(bool withHistory)
{
    output(std::make_shared<const PreparedReport>(prepareLoansReport(m_catalogue, ReportFileName, withHistory)));
}

void ReportEngine::output(std::shared_ptr<const PreparedReport> prepared)
{
    if (Destination == OutputTo::Printer) {
        printReport(*prepared, printer());
        return;
    }

    auto *window = new ReportPreview(prepared, this, qobject_cast<QWidget *>(parent()));
    try {
        window->render();
    } catch (...) {
        delete window;
        throw;
    }
    switch (WindowState) {
    case PreviewWindowState::Normal: window->setWindowState(Qt::WindowNoState); break;
    case PreviewWindowState::Minimized: window->setWindowState(Qt::WindowMinimized); break;
    case PreviewWindowState::Maximized: window->setWindowState(Qt::WindowMaximized); break;
    }
    hooks().showPreview(window);
}

} // namespace reports
