#pragma once

#include <QAbstractScrollArea>
#include <QMainWindow>
#include <QPageLayout>
#include <QPointer>

#include <list>
#include <memory>

class QAction;
class QLabel;
class QProgressBar;
class QToolBar;
class QSpinBox;
class QTimer;

namespace reports {

class ReportEngine;
class PagePicture;
class Pagination;
struct PreparedReport;
struct PageStart;

// One page of a report on the screen: the paper, at a zoom, scrolled.
class PageView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit PageView(QWidget *parent = nullptr);
    // The paper the pages are laid out on.
    void setPaper(const QPageLayout &layout);
    void setPage(std::shared_ptr<const PagePicture> page);
    // 1 is the paper's real size on the screen.
    qreal zoomFactor() const { return m_zoom; }
    void zoomIn(qreal factor);
    void zoomOut(qreal factor);
    void fitToWidth();
    void fitInView();
    void scrollToTop();

signals:
    void zoomChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    enum class Fit { None, Width, Page };
    qreal screenScale() const; // page device pixels to screen pixels at zoom 1
    void applyFit();
    void setZoom(qreal zoom);
    void updateScrollBars();

    std::shared_ptr<const PagePicture> m_page;
    QRect m_paper;
    QPoint m_printable;
    qreal m_zoom = 1;
    Fit m_fit = Fit::Width;
};

// The window a report to the screen opens: its pages, with page
// navigation, zoom, printing and saving as PDF. Pages are found by a
// pass that measures without painting and goes on while the window is
// open (the count fills in, with progress; Esc pauses it, and a page not
// found yet is counted to on demand); a page is painted when it is shown,
// and only a few are kept.
class ReportPreview : public QMainWindow {
    Q_OBJECT
public:
    ReportPreview(std::shared_ptr<const PreparedReport> report, ReportEngine *engine, QWidget *parent = nullptr);
    ~ReportPreview() override;

    // Starts finding the pages and shows the first. Throws EngineError.
    void render();
    // Pages found so far (all of them once counting is done).
    int pageCount() const;
    int currentPage() const;
    // Where a page found so far begins.
    PageStart pageStart(int page) const;
    // Every page is found.
    bool countingDone() const;
    // The count goes on by itself while the window is idle (not paused).
    bool countingInBackground() const;
    // Counts on until page `page` is found (0: every page), with progress the
    // user can cancel; false when cancelled.
    bool countTo(int page = 0);
    // Goes on counting until every page is found, unless cancelled.
    void finishCounting() { countTo(0); }
    // Pauses the count; the pages found stay, and the rest are counted on demand.
    void stopCounting();
    PageView *view() const { return m_view; }
    const PreparedReport &report() const { return *m_report; }

    // Writes the report as PDF, in the page layout shown. Throws EngineError.
    void saveAsPdf(const QString &path) const;
    // The same with progress the user can cancel (no file then); says in the
    // status strip how it ended. Returns false when cancelled or failed.
    bool saveAsPdfWithProgress(const QString &path);
    // The print dialog, then the printer; a failure is reported.
    void printReport();
    // Asks for a file name, then saves; a failure is reported.
    void saveReport();

    QAction *actFirst, *actPrevious, *actNext, *actLast, *actZoomIn, *actZoomOut, *actFitWidth, *actFitPage,
        *actPrint, *actSave, *actClose;
    // The page moves and zoom; printing, saving and closing.
    QList<QToolBar *> toolBars() const { return {m_bar, m_outputBar}; }
    QSpinBox *pageBox() const { return m_pageBox; }

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void countMore();
    void showPage(int page);
    std::shared_ptr<const PagePicture> pageImage(int page);
    void showTop();
    void updateControls();
    // The width the toolbars take side by side.
    int commandsWidth() const;

    std::shared_ptr<const PreparedReport> m_report;
    QPointer<ReportEngine> m_engine;
    QPageLayout m_layout;
    std::unique_ptr<Pagination> m_pagination;
    std::list<std::pair<int, std::shared_ptr<const PagePicture>>> m_cache; // most recent first
    QTimer *m_counter;
    PageView *m_view;
    QSpinBox *m_pageBox;
    QLabel *m_pageCount, *m_zoom;
    QProgressBar *m_progress;
    QToolBar *m_bar, *m_outputBar;
    bool m_twoRows = false;
    int m_current = 0;
    bool m_shownOnce = false;
    bool m_stopped = false;
};

} // namespace reports
