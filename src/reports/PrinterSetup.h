#pragma once

#include <QDialog>
#include <QPageLayout>
#include <QPageSize>
#include <QString>
#include <QStringList>

class QComboBox;
class QDialogButtonBox;
class QPrinter;
class QRadioButton;

namespace reports {

// The printer that writes a PDF file: there is one on every computer, so
// Printer Set-up and the print dialog both offer it, under the print
// dialog's name for it.
inline const QString kPdfPrinterName = QStringLiteral("Print to File (PDF)");

// What Printer Set-up chooses: the printer reports print on, and its paper.
struct PrinterSettings {
    QString printerName;
    QPageSize pageSize = QPageSize(QPageSize::A4);
    QPageLayout::Orientation orientation = QPageLayout::Portrait;

    // The settings a printer has now, and putting them on a printer.
    static PrinterSettings of(const QPrinter &printer);
    void applyTo(QPrinter &printer) const;
};

// The Printer Set-up window: the installed printers (the desktop's default
// first) and the PDF file, the paper sizes of the one chosen, and the orientation.
class PrinterSetupDialog : public QDialog {
    Q_OBJECT
public:
    PrinterSetupDialog(const QStringList &printers, const PrinterSettings &current, QWidget *parent = nullptr);

    // The choice as it stands in the window.
    PrinterSettings settings() const;

    QComboBox *cmbPrinter, *cmbPaper;
    QRadioButton *optPortrait, *optLandscape;
    QDialogButtonBox *buttons;

private:
    void fillPaper(const QPageSize &wanted);
};

} // namespace reports
