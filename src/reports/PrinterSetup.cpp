#include "reports/PrinterSetup.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRadioButton>
#include <QVBoxLayout>

namespace reports {
namespace {

// Offered when the printer does not tell its own sizes.
QList<QPageSize> commonSizes()
{
    QList<QPageSize> sizes;
    for (QPageSize::PageSizeId id : {QPageSize::A4, QPageSize::Letter, QPageSize::Legal, QPageSize::A3,
                                     QPageSize::A5, QPageSize::B5, QPageSize::Executive})
        sizes.append(QPageSize(id));
    return sizes;
}

} // namespace

PrinterSettings PrinterSettings::of(const QPrinter &printer)
{
    PrinterSettings s;
    s.printerName = printer.outputFormat() == QPrinter::PdfFormat ? kPdfPrinterName : printer.printerName();
    const QPageLayout layout = printer.pageLayout();
    if (layout.pageSize().isValid())
        s.pageSize = layout.pageSize();
    s.orientation = layout.orientation();
    return s;
}

void PrinterSettings::applyTo(QPrinter &printer) const
{
    if (printerName == kPdfPrinterName) {
        printer.setOutputFormat(QPrinter::PdfFormat); // the file's name is asked when printing
    } else if (!printerName.isEmpty()
               && (printer.printerName() != printerName || printer.outputFormat() == QPrinter::PdfFormat)) {
        printer.setPrinterName(printerName);
        if (printer.printerName() == printerName) {
            printer.setOutputFormat(QPrinter::NativeFormat);
            printer.setOutputFileName(QString()); // to the printer, no longer to a file
        }
    }
    // Margins stay as they were; only the paper and its way round change.
    printer.setPageSize(pageSize);
    printer.setPageOrientation(orientation);
}

PrinterSetupDialog::PrinterSetupDialog(const QStringList &printers, const PrinterSettings &current,
                                       QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("PrinterSetup"));
    setWindowTitle(QStringLiteral("Printer Setup"));

    cmbPrinter = new QComboBox(this);
    cmbPrinter->setObjectName(QStringLiteral("cmbPrinter"));
    cmbPrinter->addItems(printers);
    if (!printers.contains(kPdfPrinterName))
        cmbPrinter->addItem(kPdfPrinterName);
    cmbPrinter->setCurrentIndex(std::max(0, cmbPrinter->findText(current.printerName)));

    cmbPaper = new QComboBox(this);
    cmbPaper->setObjectName(QStringLiteral("cmbPaper"));

    optPortrait = new QRadioButton(QStringLiteral("P&ortrait"), this);
    optPortrait->setObjectName(QStringLiteral("optPortrait"));
    optLandscape = new QRadioButton(QStringLiteral("&Landscape"), this);
    optLandscape->setObjectName(QStringLiteral("optLandscape"));
    (current.orientation == QPageLayout::Landscape ? optLandscape : optPortrait)->setChecked(true);

    buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *orientation = new QHBoxLayout;
    orientation->addWidget(optPortrait);
    orientation->addWidget(optLandscape);
    orientation->addStretch();
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("&Printer:"), cmbPrinter);
    form->addRow(QStringLiteral("Paper &size:"), cmbPaper);
    form->addRow(QStringLiteral("Orientation:"), orientation);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);

    fillPaper(current.pageSize);
    // Another printer has paper sizes of its own; keep the size chosen where it has it.
    connect(cmbPrinter, &QComboBox::currentIndexChanged, this, [this] { fillPaper(settings().pageSize); });
}

void PrinterSetupDialog::fillPaper(const QPageSize &wanted)
{
    QList<QPageSize> sizes = QPrinterInfo::printerInfo(cmbPrinter->currentText()).supportedPageSizes();
    if (sizes.isEmpty())
        sizes = commonSizes();
    const QSignalBlocker block(cmbPaper);
    cmbPaper->clear();
    int chosen = 0;
    for (const QPageSize &size : sizes) {
        if (size.isEquivalentTo(wanted))
            chosen = cmbPaper->count();
        cmbPaper->addItem(size.name(), QVariant::fromValue(size));
    }
    cmbPaper->setCurrentIndex(chosen);
}

PrinterSettings PrinterSetupDialog::settings() const
{
    PrinterSettings s;
    s.printerName = cmbPrinter->currentText();
    if (const QVariant size = cmbPaper->currentData(); size.canConvert<QPageSize>())
        s.pageSize = size.value<QPageSize>();
    s.orientation = optLandscape->isChecked() ? QPageLayout::Landscape : QPageLayout::Portrait;
    return s;
}

} // namespace reports
