#pragma once

#include <QDialog>

class CatalogueSession;
class QLabel;
class QLineEdit;
class QPushButton;

// The report title editor: the one title line the report templates print,
// kept as the single row of table ReportTitle.
class FrmReportTitle : public QDialog {
    Q_OBJECT
public:
    FrmReportTitle(CatalogueSession &session, QWidget *parent);
    ~FrmReportTitle() override;

    // Opens the record set and shows the stored title. Throws DbError.
    void Form_Load();
    // Loads the window and shows it modally; a failing load is reported.
    // Loads and shows the window; false when the title could not be read (said already).
    bool showModal();

    void CmdUpdate_Click();
    void CmdReturn_Click();

    QLabel *Label1;
    QLineEdit *txtReportTitle;
    QPushButton *CmdUpdate, *CmdReturn;
    QLabel *lblMsgBar1;

signals:
    // Every text written into this window's status line, as it is written.
    void statusShown(const QString &text);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void setStatus(const QString &text);

    CatalogueSession &m_session;
};
