#pragma once

#include "db/Recordset.h"

#include <QDialog>

class FrmMain;
class QLabel;
class QLineEdit;
class QPushButton;

// The report title editor: the one title line the report templates print,
// kept as the single row of table ReportTitle.
class FrmReportTitle : public QDialog {
    Q_OBJECT
public:
    explicit FrmReportTitle(FrmMain *main);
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

    FrmMain *m_main;
    db::Recordset m_titleRecordset;
};
