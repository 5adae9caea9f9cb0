#pragma once

#include <QMainWindow>
#include <QPointer>

#include <memory>

class QAction;
class QLabel;
class QPrinter;
class QPrintPreviewWidget;
class QSpinBox;

namespace reports {

class ReportEngine;
struct PreparedReport;

// The window a report to the screen opens: its pages, with page
// navigation, zoom, printing and saving as PDF.
class ReportPreview : public QMainWindow {
    Q_OBJECT
public:
    ReportPreview(std::shared_ptr<const PreparedReport> report, ReportEngine *engine, QWidget *parent = nullptr);
    ~ReportPreview() override;

    // Lays the pages out now. Throws EngineError.
    void render();
    int pageCount() const;
    int currentPage() const;
    QPrintPreviewWidget *view() const { return m_view; }
    const PreparedReport &report() const { return *m_report; }

    // Writes the report as PDF, in the page layout shown. Throws EngineError.
    void saveAsPdf(const QString &path) const;
    // The print dialog, then the printer; a failure is reported.
    void printReport();
    // Asks for a file name, then saves; a failure is reported.
    void saveReport();

    QAction *actFirst, *actPrevious, *actNext, *actLast, *actZoomIn, *actZoomOut, *actFitWidth, *actFitPage,
        *actPrint, *actSave, *actClose;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void paintPages(QPrinter *printer);
    void showTop();
    void updateControls();

    std::shared_ptr<const PreparedReport> m_report;
    QPointer<ReportEngine> m_engine;
    std::unique_ptr<QPrinter> m_printer;
    QPrintPreviewWidget *m_view;
    QSpinBox *m_pageBox;
    QLabel *m_pageCount, *m_zoom;
    bool m_shownOnce = false;
    int m_errorNumber = 0;
    QString m_errorText;
};

} // namespace reports
