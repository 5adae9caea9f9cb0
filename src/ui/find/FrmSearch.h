#pragma once

#include <QDialog>

class CatalogueSession;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The search window: go to the first entry whose field begins with a text,
// or restrict the main window to a range of a field (criteria mode): it asks
// the session to search and hides. Search and Return hide it, so it keeps its
// mode, field and texts; the close box destroys it.
class FrmSearch : public QDialog {
    Q_OBJECT
public:
    FrmSearch(CatalogueSession &session, QWidget *parent);

    void SetSearchType(bool gotoRecord);
    void SetFieldTag();
    void CheckFieldType();
    void CmdSearch_Click();
    void CmdAbort_Click();

    QGroupBox *Frame1;
    QRadioButton *optGotoRecord, *optSetCriteria;
    QLabel *lblField, *lblSearch_To, *lblFrom;
    QComboBox *CmbField;
    QLineEdit *txtSearchString, *txtFrom, *txtTo;
    QPushButton *CmdSearch, *CmdAbort;

    // The column name the field list's tag holds ("Category", "ACTOR1" ...).
    QString fieldTag() const;

protected:
    void reject() override;
    bool event(QEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // Puts the caption that names the wide box or the To box above that box.
    void placeCaptionOver(QLineEdit *box);

    CatalogueSession &m_session;
    bool m_focusFieldList = false; // shown and not yet active since
    QGridLayout *m_grid = nullptr;
};
