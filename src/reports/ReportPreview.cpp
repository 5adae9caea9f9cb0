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
#include <QLayout>
#include <QLabel>
#include <QElapsedTimer>
#include <QPainter>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPrinter>
#include <QScrollBar>
#include <QStatusBar>
#include <QSpinBox>
#include <QIcon>
#include <QStyle>
#include <QStandardPaths>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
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
// How often a long run lets the window paint and the user cancel.
constexpr int kRepaintMs = 50;
// The page box's top while the pages are still being counted.
constexpr int kUncountedTop = 999999;

// Progress of a long step over the report's entries, with Cancel (and Esc).
// It blocks the rest of the program while it runs, so nothing closes under it.
class EntryProgress {
public:
    EntryProgress(QWidget *parent, const QString &label, qint64 entries)
        : m_dialog(label, QStringLiteral("Cancel"), 0, int(std::min<qint64>(entries, INT_MAX)), parent)
    {
        m_dialog.setObjectName(QStringLiteral("ReportProgress"));
        m_dialog.setWindowTitle(QStringLiteral("Report"));
        m_dialog.setWindowModality(Qt::ApplicationModal);
        m_dialog.setMinimumDuration(300);
        m_dialog.setAutoReset(false);
        m_dialog.setAutoClose(false);
        m_dialog.setValue(0);
        // Esc closes the window as Cancel does, and cancels as well.
        QObject::connect(&m_dialog, &QDialog::rejected, &m_dialog, &QProgressDialog::cancel);
        m_clock.start();
    }
    // False once the user cancelled.
    bool update(qint64 entries)
    {
        if (m_clock.elapsed() >= kRepaintMs) {
            m_clock.restart();
            m_dialog.setValue(int(std::min<qint64>(entries, m_dialog.maximum())));
            QCoreApplication::processEvents();
        }
        return !m_dialog.wasCanceled();
    }
    QProgressDialog &dialog() { return m_dialog; }

private:
    QProgressDialog m_dialog;
    QElapsedTimer m_clock;
};

} // namespace

// ---- PageView --------------------------------------------------------------

PageView::PageView(QWidget *parent) : QAbstractScrollArea(parent)
{
    viewport()->setBackgroundRole(QPalette::Dark);
    viewport()->setAutoFillBackground(true);
}

void PageView::setPaper(const QPageLayout &layout)
{
    m_paper = layout.fullRectPixels(kLayoutResolution);
    m_printable = layout.paintRectPixels(kLayoutResolution).topLeft();
    applyFit();
}

void PageView::setPage(std::shared_ptr<const PagePicture> page)
{
    m_page = std::move(page);
    viewport()->update();
}

qreal PageView::screenScale() const
{
    return qreal(viewport()->logicalDpiX()) / kLayoutResolution;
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
    playPage(painter, *m_page);
}

// ---- ReportPreview -----------------------------------------------------------

ReportPreview::ReportPreview(std::shared_ptr<const PreparedReport> report, ReportEngine *engine, QWidget *parent)
    : QMainWindow(parent, Qt::Window), m_report(std::move(report)), m_engine(engine)
{
    setObjectName(QStringLiteral("ReportPreview"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Report Preview - %1").arg(m_report->documentName));

    // The preview's pages are the paper of the engine's printer.
    m_layout = engine ? engine->printer().pageLayout() : defaultPageLayout();

    m_view = new PageView(this);
    m_view->setObjectName(QStringLiteral("PreviewPages"));
    m_view->setAccessibleName(QStringLiteral("Page"));
    m_view->setPaper(m_layout);
    setCentralWidget(m_view);

    m_counter = new QTimer(this);
    m_counter->setInterval(0);
    connect(m_counter, &QTimer::timeout, this, &ReportPreview::countMore);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("CountingPages"));
    m_progress->setMaximumWidth(200);
    m_progress->setTextVisible(false);
    m_progress->setAccessibleName(QStringLiteral("Counting pages"));
    m_progress->hide();
    statusBar()->addPermanentWidget(m_progress);

    auto *bar = m_bar = addToolBar(QStringLiteral("Report"));
    bar->setObjectName(QStringLiteral("PreviewToolBar"));
    bar->setMovable(false);
    bar->setFloatable(false);
    QToolBar *into = bar;
    const auto action = [this, &into](const QString &text, const QKeySequence &key, auto slot) {
        auto *a = into->addAction(text);
        a->setShortcut(key);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    // The page moves show as arrows (named, and with tips, by their texts),
    // so that every command fits the window's width.
    const auto arrow = [this](QAction *a, const char *themeName, QStyle::StandardPixmap fallback) {
        a->setIcon(QIcon::fromTheme(QLatin1String(themeName), style()->standardIcon(fallback)));
        a->setToolTip(QStringLiteral("%1 (%2)").arg(a->text(), a->shortcut().toString(QKeySequence::NativeText)));
    };
    actFirst = action(QStringLiteral("First"), QKeySequence(Qt::CTRL | Qt::Key_Home), [this] { showTop(); });
    actPrevious = action(QStringLiteral("Previous"), QKeySequence(Qt::Key_PageUp), [this] { showPage(m_current - 1); });
    m_pageBox = new QSpinBox(this);
    m_pageBox->setObjectName(QStringLiteral("PageNumber"));
    m_pageBox->setKeyboardTracking(false);
    m_pageBox->setAccessibleName(QStringLiteral("Page"));
    bar->addWidget(m_pageBox);
    m_pageCount = new QLabel(this);
    m_pageCount->setObjectName(QStringLiteral("PageCount"));
    m_pageCount->setAccessibleName(QStringLiteral("Pages"));
    bar->addWidget(m_pageCount);
    actNext = action(QStringLiteral("Next"), QKeySequence(Qt::Key_PageDown), [this] { showPage(m_current + 1); });
    actLast = action(QStringLiteral("Last"), QKeySequence(Qt::CTRL | Qt::Key_End), [this] {
        // The last page is known once every page is.
        countTo(0);
        showPage(pageCount());
    });
    arrow(actFirst, "go-first", QStyle::SP_MediaSkipBackward);
    arrow(actPrevious, "go-previous", QStyle::SP_MediaSeekBackward);
    arrow(actNext, "go-next", QStyle::SP_MediaSeekForward);
    arrow(actLast, "go-last", QStyle::SP_MediaSkipForward);
    bar->addSeparator();
    actZoomOut = action(QStringLiteral("Zoom Out"), QKeySequence::ZoomOut, [this] { m_view->zoomOut(1.25); });
    m_zoom = new QLabel(this);
    m_zoom->setObjectName(QStringLiteral("ZoomFactor"));
    m_zoom->setAccessibleName(QStringLiteral("Zoom"));
    bar->addWidget(m_zoom);
    actZoomIn = action(QStringLiteral("Zoom In"), QKeySequence::ZoomIn, [this] { m_view->zoomIn(1.25); });
    actFitWidth = action(QStringLiteral("Fit Width"), QKeySequence(), [this] { m_view->fitToWidth(); });
    actFitPage = action(QStringLiteral("Whole Page"), QKeySequence(), [this] { m_view->fitInView(); });
    // Printing, saving and closing: a bar of their own, which goes under the
    // first when the window is too narrow for both side by side.
    into = m_outputBar = addToolBar(QStringLiteral("Output"));
    m_outputBar->setObjectName(QStringLiteral("PreviewOutputBar"));
    m_outputBar->setMovable(false);
    m_outputBar->setFloatable(false);
    actPrint = action(QStringLiteral("Print..."), QKeySequence::Print, [this] { printReport(); });
    actSave = action(QStringLiteral("Save as PDF..."), QKeySequence::Save, [this] { saveReport(); });
    m_outputBar->addSeparator();
    // Esc first pauses a count that is still going; then it closes the window.
    actClose = action(QStringLiteral("Close"), QKeySequence(Qt::Key_Escape), [this] {
        if (countingInBackground())
            stopCounting();
        else
            close();
    });
    connect(m_view, &PageView::zoomChanged, this, &ReportPreview::updateControls);
    // Shown only when the window is too narrow for every command; a screen
    // reader would otherwise meet an unnamed check box.
    for (QToolBar *b : {bar, m_outputBar})
        if (auto *more = b->findChild<QToolButton *>(QStringLiteral("qt_toolbar_ext_button")))
            more->setAccessibleName(QStringLiteral("More commands"));

    // A page at a readable size and every command in view, as far as the
    // screen allows. The count's label is measured at its widest.
    m_pageCount->setText(QStringLiteral(" of 99999+ "));
    m_zoom->setText(QStringLiteral(" 2000% "));
    m_pageBox->setRange(0, kUncountedTop);
    m_pageCount->setMinimumWidth(m_pageCount->sizeHint().width());
    look::sizeToDesign(this, QSize(std::max(800, commandsWidth()), 700));

    connect(m_pageBox, &QSpinBox::valueChanged, this, [this](int page) {
        if (page == m_current)
            return;
        // A page beyond those found is counted to first.
        if (page > pageCount() && !countingDone())
            countTo(page);
        showPage(std::min(page, pageCount()));
    });
}

ReportPreview::~ReportPreview() = default;

void ReportPreview::render()
{
    m_pagination = std::make_unique<Pagination>(*m_report, m_layout);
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
    return !m_pagination || m_pagination->finished();
}

bool ReportPreview::countingInBackground() const
{
    return !countingDone() && !m_stopped;
}

bool ReportPreview::countTo(int page)
{
    if (countingDone() || (page > 0 && pageCount() >= page))
        return true;
    const bool background = m_counter->isActive();
    m_counter->stop();
    bool cancelled = false;
    try {
        EntryProgress progress(this, QStringLiteral("Counting the pages..."), m_pagination->entryCount());
        progress.dialog().setObjectName(QStringLiteral("CountingProgress"));
        while (!countingDone() && (page <= 0 || pageCount() < page)) {
            m_pagination->advance(-1, kSliceMs);
            if (!progress.update(m_pagination->entriesLaidOut())) {
                cancelled = true;
                break;
            }
        }
    } catch (const EngineError &e) {
        stopCounting();
        reportFailure(e);
        return false;
    }
    if (countingDone())
        m_progress->hide();
    else if (background)
        m_counter->start();
    updateControls();
    return !cancelled;
}

void ReportPreview::stopCounting()
{
    if (countingDone())
        return;
    m_stopped = true;
    m_counter->stop();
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
    auto picture = std::make_shared<PagePicture>(m_layout);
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
    if (page > pageCount() && !countingDone())
        countTo(page);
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

int ReportPreview::commandsWidth() const
{
    int width = 0;
    for (const QToolBar *b : {m_bar, m_outputBar})
        width += b->sizeHint().width() + 2 * b->layout()->contentsMargins().left();
    return width;
}

void ReportPreview::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    const bool twoRows = width() < commandsWidth();
    if (twoRows != m_twoRows) {
        m_twoRows = twoRows;
        if (twoRows)
            insertToolBarBreak(m_outputBar);
        else
            removeToolBarBreak(m_outputBar);
    }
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

PageStart ReportPreview::pageStart(int page) const
{
    return m_pagination->pageStart(page);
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
        // While pages are still to be found, any page number may be typed.
        m_pageBox->setRange(pages > 0 ? 1 : 0, countingDone() ? pages : kUncountedTop);
        m_pageBox->setValue(current);
    }
    // While the pages are still being counted the total is not known yet.
    m_pageCount->setText(countingDone() ? QStringLiteral(" of %1 ").arg(pages) : QStringLiteral(" of %1+ ").arg(pages));
    m_zoom->setText(QStringLiteral(" %1% ").arg(qRound(m_view->zoomFactor() * 100)));
    actFirst->setEnabled(current > 1);
    actPrevious->setEnabled(current > 1);
    actNext->setEnabled(current < pages || !countingDone());
    actLast->setEnabled(current < pages || !countingDone());
}

void ReportPreview::saveAsPdf(const QString &path) const
{
    renderToPdf(*m_report, path, m_layout);
}

bool ReportPreview::saveAsPdfWithProgress(const QString &path)
{
    const QString name = QDir::toNativeSeparators(path);
    try {
        const qint64 entries = m_pagination ? m_pagination->entryCount() : 0;
        EntryProgress progress(this, QStringLiteral("Saving the report as %1...").arg(QFileInfo(path).fileName()),
                               entries);
        progress.dialog().setObjectName(QStringLiteral("SavingProgress"));
        const RenderResult result = renderToPdf(*m_report, path, m_layout, 0, [&](int, qint64 rows) {
            return progress.update(rows);
        });
        if (result.cancelled) {
            statusBar()->showMessage(QFileInfo::exists(path)
                                         ? QStringLiteral("Saving was cancelled; %1 is kept as it was.").arg(name)
                                         : QStringLiteral("Saving was cancelled; no file was made."));
            return false;
        }
        statusBar()->showMessage(QStringLiteral("The report is saved: %1 (%2 pages).").arg(name).arg(result.pages));
        return true;
    } catch (const EngineError &e) {
        statusBar()->clearMessage();
        reportFailure(e);
        return false;
    }
}

void ReportPreview::saveReport()
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString suggested = QDir(dir).filePath(QFileInfo(m_report->documentName).completeBaseName()
                                                 + QStringLiteral(".pdf"));
    const QString path = hooks().saveFileName(this, suggested);
    if (path.isEmpty())
        return;
    // The file window has closed: let its place be painted before the work begins.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    saveAsPdfWithProgress(path);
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
