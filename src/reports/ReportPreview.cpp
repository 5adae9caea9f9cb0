#include "reports/ReportPreview.h"

#include "app/ErrorText.h"
#include "app/Feedback.h"
#include "reports/EngineError.h"
#include "reports/ReportEngine.h"
#include "reports/ReportRenderer.h"
#include "widgets/DesktopLook.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeySequence>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPrinter>
#include <QScrollBar>
#include <QStatusBar>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTimer>
#include <QToolBar>
#include <QtMath>

#include <algorithm>
#include <climits>

namespace reports {
namespace {

void reportFailure(const EngineError &e)
{
    feedback::msgBox(errortext::plain(e.number(), e.text()),
                     feedback::Buttons::OkOnly, feedback::Icon::Critical, QStringLiteral("Error Trap"));
}

// Entries laid out before the first page shows, and how long a later part of
// the count may hold the window before it paints again.
constexpr qint64 kFirstEntries = 500;
constexpr int kSliceMs = 40;
// Pages painted and kept for going back and forth.
constexpr size_t kCachedPages = 6;
// Grey around the paper, in screen pixels.
constexpr int kRim = 12;

} // namespace

// ---- PageView --------------------------------------------------------------

PageView::PageView(QWidget *parent) : QAbstractScrollArea(parent)
{
    viewport()->setBackgroundRole(QPalette::Dark);
    viewport()->setAutoFillBackground(true);
}

void PageView::setPaper(const QRect &paper, const QPoint &printableTopLeft, int resolution)
{
    m_paper = paper;
    m_printable = printableTopLeft;
    m_resolution = resolution > 0 ? resolution : 1200;
    applyFit();
}

void PageView::setPage(std::shared_ptr<const PagePicture> page)
{
    m_page = std::move(page);
    viewport()->update();
}

qreal PageView::screenScale() const
{
    return qreal(viewport()->logicalDpiX()) / m_resolution;
}

void PageView::setZoom(qreal zoom)
{
    m_zoom = std::clamp(zoom, 0.05, 20.0);
    updateScrollBars();
    viewport()->update();
    emit zoomChanged();
}

void PageView::zoomIn(qreal factor)
{
    m_fit = Fit::None;
    setZoom(m_zoom * factor);
}

void PageView::zoomOut(qreal factor)
{
    m_fit = Fit::None;
    setZoom(m_zoom / factor);
}

void PageView::fitToWidth()
{
    m_fit = Fit::Width;
    applyFit();
}

void PageView::fitInView()
{
    m_fit = Fit::Page;
    applyFit();
}

void PageView::applyFit()
{
    if (m_paper.isEmpty() || m_fit == Fit::None) {
        updateScrollBars();
        return;
    }
    const QSize room = viewport()->size() - QSize(2 * kRim, 2 * kRim);
    const qreal byWidth = room.width() / (m_paper.width() * screenScale());
    const qreal byHeight = room.height() / (m_paper.height() * screenScale());
    setZoom(std::max(0.05, m_fit == Fit::Width ? byWidth : std::min(byWidth, byHeight)));
}

void PageView::scrollToTop()
{
    verticalScrollBar()->setValue(verticalScrollBar()->minimum());
}

void PageView::updateScrollBars()
{
    const qreal scale = screenScale() * m_zoom;
    const QSize shown(qCeil(m_paper.width() * scale) + 2 * kRim, qCeil(m_paper.height() * scale) + 2 * kRim);
    const QSize room = viewport()->size();
    horizontalScrollBar()->setRange(0, std::max(0, shown.width() - room.width()));
    horizontalScrollBar()->setPageStep(room.width());
    verticalScrollBar()->setRange(0, std::max(0, shown.height() - room.height()));
    verticalScrollBar()->setPageStep(room.height());
    verticalScrollBar()->setSingleStep(std::max(1, room.height() / 20));
}

void PageView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    applyFit();
}

void PageView::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    const qreal scale = screenScale() * m_zoom;
    const QSizeF shown(m_paper.width() * scale, m_paper.height() * scale);
    // Centred when narrower than the window, scrolled otherwise.
    const qreal left = std::max<qreal>(kRim, (viewport()->width() - shown.width()) / 2) - horizontalScrollBar()->value();
    const qreal top = kRim - verticalScrollBar()->value();
    painter.fillRect(QRectF(QPointF(left, top), shown), Qt::white);
    if (!m_page)
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.translate(left, top);
    painter.scale(scale, scale);
    painter.translate(m_printable);
    painter.drawPicture(0, 0, *m_page);
}

// ---- ReportPreview -----------------------------------------------------------

ReportPreview::ReportPreview(std::shared_ptr<const PreparedReport> report, ReportEngine *engine, QWidget *parent)
    : QMainWindow(parent, Qt::Window), m_report(std::move(report)), m_engine(engine)
{
    setObjectName(QStringLiteral("ReportPreview"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Report Preview - %1").arg(m_report->documentName));

    // The preview's pages have the measures of the engine's printer.
    m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    m_printer->setOutputFormat(QPrinter::PdfFormat);
    m_printer->setPageLayout(engine ? engine->printer().pageLayout() : defaultPageLayout());
    m_printer->setDocName(m_report->documentName);

    m_view = new PageView(this);
    m_view->setObjectName(QStringLiteral("PreviewPages"));
    const QPageLayout layout = m_printer->pageLayout();
    const int resolution = m_printer->resolution();
    m_view->setPaper(layout.fullRectPixels(resolution), layout.paintRectPixels(resolution).topLeft(), resolution);
    setCentralWidget(m_view);

    m_counter = new QTimer(this);
    m_counter->setInterval(0);
    connect(m_counter, &QTimer::timeout, this, &ReportPreview::countMore);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("CountingPages"));
    m_progress->setMaximumWidth(200);
    m_progress->setTextVisible(false);
    m_progress->hide();
    statusBar()->addPermanentWidget(m_progress);

    auto *bar = addToolBar(QStringLiteral("Report"));
    bar->setObjectName(QStringLiteral("PreviewToolBar"));
    bar->setMovable(false);
    const auto action = [this, bar](const QString &text, const QKeySequence &key, auto slot) {
        auto *a = bar->addAction(text);
        a->setShortcut(key);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    actFirst = action(QStringLiteral("First"), QKeySequence(Qt::CTRL | Qt::Key_Home), [this] { showTop(); });
    actPrevious = action(QStringLiteral("Previous"), QKeySequence(Qt::Key_PageUp), [this] { showPage(m_current - 1); });
    m_pageBox = new QSpinBox(this);
    m_pageBox->setObjectName(QStringLiteral("PageNumber"));
    m_pageBox->setKeyboardTracking(false);
    m_pageBox->setAccessibleName(QStringLiteral("Page"));
    bar->addWidget(m_pageBox);
    m_pageCount = new QLabel(this);
    bar->addWidget(m_pageCount);
    actNext = action(QStringLiteral("Next"), QKeySequence(Qt::Key_PageDown), [this] { showPage(m_current + 1); });
    actLast = action(QStringLiteral("Last"), QKeySequence(Qt::CTRL | Qt::Key_End), [this] {
        // The last page is known once every page is.
        finishCounting();
        showPage(pageCount());
    });
    bar->addSeparator();
    actZoomOut = action(QStringLiteral("Zoom Out"), QKeySequence::ZoomOut, [this] { m_view->zoomOut(1.25); });
    m_zoom = new QLabel(this);
    m_zoom->setObjectName(QStringLiteral("ZoomFactor"));
    bar->addWidget(m_zoom);
    actZoomIn = action(QStringLiteral("Zoom In"), QKeySequence::ZoomIn, [this] { m_view->zoomIn(1.25); });
    actFitWidth = action(QStringLiteral("Fit Width"), QKeySequence(), [this] { m_view->fitToWidth(); });
    actFitPage = action(QStringLiteral("Whole Page"), QKeySequence(), [this] { m_view->fitInView(); });
    bar->addSeparator();
    actPrint = action(QStringLiteral("Print..."), QKeySequence::Print, [this] { printReport(); });
    actSave = action(QStringLiteral("Save as PDF..."), QKeySequence::Save, [this] { saveReport(); });
    bar->addSeparator();
    // Esc first stops a count that is still going; then it closes the window.
    actClose = action(QStringLiteral("Close"), QKeySequence(Qt::Key_Escape), [this] {
        if (!countingDone())
            stopCounting();
        else
            close();
    });
    connect(m_view, &PageView::zoomChanged, this, &ReportPreview::updateControls);

    // A page at a readable size, as far as the screen allows.
    look::sizeToDesign(this, QSize(800, 700));

    connect(m_pageBox, &QSpinBox::valueChanged, this, [this](int page) {
        if (page != m_current)
            showPage(page);
    });
}

ReportPreview::~ReportPreview() = default;

void ReportPreview::render()
{
    m_pagination = std::make_unique<Pagination>(*m_report, *m_printer);
    m_pagination->advance(kFirstEntries, 0);
    m_current = 0;
    showPage(1);
    if (!m_pagination->finished()) {
        m_progress->setRange(0, 0);
        m_progress->show();
        m_counter->start();
    }
    updateControls();
}

void ReportPreview::countMore()
{
    if (!m_pagination || countingDone()) {
        m_counter->stop();
        return;
    }
    try {
        if (m_progress->maximum() == 0)
            m_progress->setRange(0, int(std::min<qint64>(m_pagination->entryCount(), INT_MAX)));
        m_pagination->advance(-1, kSliceMs);
    } catch (const EngineError &e) {
        stopCounting();
        reportFailure(e);
        return;
    }
    m_progress->setValue(int(std::min<qint64>(m_pagination->entriesLaidOut(), INT_MAX)));
    if (countingDone()) {
        m_counter->stop();
        m_progress->hide();
    }
    if (m_current == 0)
        showPage(1);
    updateControls();
}

bool ReportPreview::countingDone() const
{
    return m_stopped || !m_pagination || m_pagination->finished();
}

void ReportPreview::finishCounting()
{
    if (countingDone())
        return;
    feedback::BusyPointer busy;
    while (!countingDone()) {
        countMore();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
}

void ReportPreview::stopCounting()
{
    if (countingDone())
        return;
    m_stopped = true;
    m_counter->stop();
    m_pagination->stop();
    m_progress->hide();
    updateControls();
}

std::shared_ptr<const PagePicture> ReportPreview::pageImage(int page)
{
    for (auto it = m_cache.begin(); it != m_cache.end(); ++it) {
        if (it->first == page) {
            m_cache.splice(m_cache.begin(), m_cache, it);
            return m_cache.front().second;
        }
    }
    auto picture = std::make_shared<PagePicture>(*m_printer);
    try {
        m_pagination->paintPage(page, *picture);
    } catch (const EngineError &e) {
        reportFailure(e);
        return {};
    }
    m_cache.emplace_front(page, picture);
    if (m_cache.size() > kCachedPages)
        m_cache.pop_back();
    return picture;
}

void ReportPreview::showPage(int page)
{
    if (!m_pagination || page < 1 || page > pageCount()) {
        updateControls();
        return;
    }
    if (page != m_current) {
        m_current = page;
        m_view->setPage(pageImage(page));
        m_view->scrollToTop();
    }
    updateControls();
}

void ReportPreview::showTop()
{
    showPage(1);
    m_view->scrollToTop();
}

void ReportPreview::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!m_shownOnce) {
        m_shownOnce = true;
        QTimer::singleShot(0, this, [this] {
            m_view->fitToWidth(); // after the window has its size
            m_view->scrollToTop();
        });
    }
}

int ReportPreview::pageCount() const
{
    return m_pagination ? std::max(0, m_pagination->pages()) : 0;
}

int ReportPreview::currentPage() const
{
    return m_current;
}

void ReportPreview::updateControls()
{
    const int pages = pageCount();
    const int current = m_current;
    {
        const QSignalBlocker block(m_pageBox);
        m_pageBox->setRange(pages > 0 ? 1 : 0, pages);
        m_pageBox->setValue(current);
    }
    // While the pages are still being counted the total is not known yet.
    m_pageCount->setText(countingDone() && !m_stopped ? QStringLiteral(" of %1 ").arg(pages)
                                                      : QStringLiteral(" of %1+ ").arg(pages));
    m_zoom->setText(QStringLiteral(" %1% ").arg(qRound(m_view->zoomFactor() * 100)));
    actFirst->setEnabled(current > 1);
    actPrevious->setEnabled(current > 1);
    actNext->setEnabled(current < pages);
    actLast->setEnabled(current < pages || !countingDone());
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
