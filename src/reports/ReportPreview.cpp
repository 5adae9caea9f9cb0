#include "reports/ReportPreview.h"

#include "app/ErrorText.h"
#include "app/Feedback.h"
#include "reports/EngineError.h"
#include "reports/ReportEngine.h"
#include "reports/ReportRenderer.h"
#include "widgets/DesktopLook.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QGraphicsView>
#include <QKeySequence>
#include <QLabel>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QScrollBar>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTimer>
#include <QToolBar>

namespace reports {
namespace {

void reportFailure(const EngineError &e)
{
    feedback::msgBox(errortext::plain(e.number(), e.text()),
                     feedback::Buttons::OkOnly, feedback::Icon::Critical, QStringLiteral("Error Trap"));
}

} // namespace

ReportPreview::ReportPreview(std::shared_ptr<const PreparedReport> report, ReportEngine *engine, QWidget *parent)
    : QMainWindow(parent, Qt::Window), m_report(std::move(report)), m_engine(engine)
{
    setObjectName(QStringLiteral("ReportPreview"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Report Preview - %1").arg(m_report->documentName));

    // The preview's own pages, in the page layout of the engine's printer.
    m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    m_printer->setOutputFormat(QPrinter::PdfFormat);
    m_printer->setPageLayout(engine ? engine->printer().pageLayout() : defaultPageLayout());
    m_printer->setDocName(m_report->documentName);

    m_view = new QPrintPreviewWidget(m_printer.get(), this);
    m_view->setObjectName(QStringLiteral("PreviewPages"));
    m_view->setZoomMode(QPrintPreviewWidget::FitToWidth);
    setCentralWidget(m_view);
    connect(m_view, &QPrintPreviewWidget::paintRequested, this, &ReportPreview::paintPages);
    connect(m_view, &QPrintPreviewWidget::previewChanged, this, &ReportPreview::updateControls);

    auto *bar = addToolBar(QStringLiteral("Report"));
    bar->setObjectName(QStringLiteral("PreviewToolBar"));
    bar->setMovable(false);
    const auto action = [this, bar](const QString &text, const QKeySequence &key, auto slot) {
        auto *a = bar->addAction(text);
        a->setShortcut(key);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    // Moves to a page and sets the controls to it; the preview widget reports
    // page changes only when the user scrolls.
    const auto toPage = [this](auto pageOf) {
        return [this, pageOf] {
            m_view->setCurrentPage(pageOf());
            updateControls();
        };
    };
    actFirst = action(QStringLiteral("First"), QKeySequence(Qt::CTRL | Qt::Key_Home), [this] {
        showTop();
        updateControls();
    });
    actPrevious = action(QStringLiteral("Previous"), QKeySequence(Qt::Key_PageUp),
                         toPage([this] { return m_view->currentPage() - 1; }));
    m_pageBox = new QSpinBox(this);
    m_pageBox->setObjectName(QStringLiteral("PageNumber"));
    m_pageBox->setKeyboardTracking(false);
    m_pageBox->setAccessibleName(QStringLiteral("Page"));
    bar->addWidget(m_pageBox);
    m_pageCount = new QLabel(this);
    bar->addWidget(m_pageCount);
    actNext = action(QStringLiteral("Next"), QKeySequence(Qt::Key_PageDown),
                     toPage([this] { return m_view->currentPage() + 1; }));
    actLast = action(QStringLiteral("Last"), QKeySequence(Qt::CTRL | Qt::Key_End),
                     toPage([this] { return m_view->pageCount(); }));
    bar->addSeparator();
    actZoomOut = action(QStringLiteral("Zoom Out"), QKeySequence::ZoomOut, [this] {
        m_view->zoomOut(1.25);
        updateControls();
    });
    m_zoom = new QLabel(this);
    m_zoom->setObjectName(QStringLiteral("ZoomFactor"));
    bar->addWidget(m_zoom);
    actZoomIn = action(QStringLiteral("Zoom In"), QKeySequence::ZoomIn, [this] {
        m_view->zoomIn(1.25);
        updateControls();
    });
    actFitWidth = action(QStringLiteral("Fit Width"), QKeySequence(), [this] {
        m_view->fitToWidth();
        updateControls();
    });
    actFitPage = action(QStringLiteral("Whole Page"), QKeySequence(), [this] {
        m_view->fitInView();
        updateControls();
    });
    bar->addSeparator();
    actPrint = action(QStringLiteral("Print..."), QKeySequence::Print, [this] { printReport(); });
    actSave = action(QStringLiteral("Save as PDF..."), QKeySequence::Save, [this] { saveReport(); });
    bar->addSeparator();
    actClose = action(QStringLiteral("Close"), QKeySequence(Qt::Key_Escape), [this] { close(); });

    // A page at a readable size, as far as the screen allows.
    look::sizeToDesign(this, QSize(800, 700));

    connect(m_pageBox, &QSpinBox::valueChanged, this, [this](int page) {
        if (page != m_view->currentPage())
            m_view->setCurrentPage(page);
        updateControls();
    });
}

ReportPreview::~ReportPreview() = default;

void ReportPreview::showTop()
{
    // The preview widget centres the page it goes to; the first page is read from its top.
    m_view->setCurrentPage(1);
    if (auto *pages = m_view->findChild<QGraphicsView *>())
        pages->verticalScrollBar()->setValue(pages->verticalScrollBar()->minimum());
}

void ReportPreview::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!m_shownOnce) {
        m_shownOnce = true;
        QTimer::singleShot(0, this, &ReportPreview::showTop); // after the window has its size
    }
}

void ReportPreview::paintPages(QPrinter *printer)
{
    // Called by the preview widget, which cannot take an exception: keep the
    // failure for render() to raise.
    m_errorNumber = 0;
    try {
        paintReport(*m_report, *printer, 1, 0, ErrPrinter);
    } catch (const EngineError &e) {
        m_errorNumber = e.number();
        m_errorText = e.text();
    }
}

void ReportPreview::render()
{
    m_view->updatePreview();
    if (m_errorNumber)
        throw EngineError(m_errorNumber, m_errorText);
    updateControls();
}

int ReportPreview::pageCount() const
{
    return m_view->pageCount();
}

int ReportPreview::currentPage() const
{
    return m_view->currentPage();
}

void ReportPreview::updateControls()
{
    const int pages = m_view->pageCount();
    const int current = m_view->currentPage();
    {
        const QSignalBlocker block(m_pageBox);
        m_pageBox->setRange(pages > 0 ? 1 : 0, pages);
        m_pageBox->setValue(current);
    }
    m_pageCount->setText(QStringLiteral(" of %1 ").arg(pages));
    m_zoom->setText(QStringLiteral(" %1% ").arg(qRound(m_view->zoomFactor() * 100)));
    actFirst->setEnabled(current > 1);
    actPrevious->setEnabled(current > 1);
    actNext->setEnabled(current < pages);
    actLast->setEnabled(current < pages);
}

void ReportPreview::saveAsPdf(const QString &path) const
{
    renderToPdf(*m_report, path, m_printer->pageLayout());
}

void ReportPreview::saveReport()
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString suggested = QDir(dir).filePath(QFileInfo(m_report->documentName).completeBaseName()
                                                 + QStringLiteral(".pdf"));
    const QString path = hooks().saveFileName(this, suggested);
    if (path.isEmpty())
        return;
    try {
        saveAsPdf(path);
    } catch (const EngineError &e) {
        reportFailure(e);
    }
}

void ReportPreview::printReport()
{
    QPrinter local(QPrinter::HighResolution);
    QPrinter &printer = m_engine ? m_engine->printer() : local;
    if (!hooks().printDialog(printer, this))
        return;
    try {
        reports::printReport(*m_report, printer);
    } catch (const EngineError &e) {
        reportFailure(e);
    }
}

} // namespace reports
