#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QString>

#include <array>

namespace db { class Recordset; }
namespace reports { class ReportEngine; enum class OutputTo : int; }

class FrmBrowse;
class FrmCounts;
class FrmLookup;
class FrmSearch;
class QAction;
class QKeyEvent;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

// The main record window: one catalogue entry at a time.
class FrmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit FrmMain(QWidget *parent = nullptr);
    ~FrmMain() override;

    // Runs the window's load: opens the catalogue, shows the first entry,
    // reads the options. A failure is reported and ends the program.
    void Form_Load();

    // Routines other parts of the program call.
    void InitializeDatabase();
    void RestoreViewOrder();
    void UpdateRecordCount(bool increase);
    // Writes RecordCount into the count label, " Movie " or " Movies ".
    void ShowRecordCount();
    void GetOptions();
    void SetOptions();
    bool ValidMediaNo();
    void CheckDuplicateMediaNo();
    void MarkChanged();
    // Writes the shown entry (asking first unless SaveRequested). Returns false
    // when the entry could not be written: the edits then stay in the fields
    // and the caller must not move away from them.
    bool SaveChanges();
    void GetCategory();
    void GetMediaType();
    void GetRated();
    void GetActors();

    // Makes the button the one Enter presses.
    void setDefaultButton(QPushButton *button);
    QPushButton *defaultButton() const { return m_defaultButton; }

    // The entry's columns in table Main and the boxes that show them, in one order.
    static const std::array<const char *, 9> kEntryColumns;
    std::array<QWidget *, 9> entryFields() const;
    // The widget of a column of Main ("MediaNo" -> txtMediaNo ...).
    QWidget *fieldFor(const QString &column) const;
    // Puts the boxes' texts into the record set's pending row; `cut` keeps the
    // list boxes to their columns' lengths, as Update does.
    void writeFields(db::Recordset &rs, bool cut);
    static void setFieldText(QWidget *field, const QString &text);
    // Set on a text box whose caret is to go to the top when it is entered.
    static const char *const kCaretPending;
    static QString fieldText(const QWidget *field);

    // Window state shared by the window's routines.
    bool InAddMode = false;
    bool RecordChanged = false;
    bool SaveRequested = false;
    qint64 RecordCount = 0;
    bool EscPressed = false;
    bool MediaNoEdited = false;
    QString MediaNoOnFocus;

    // Commands of the buttons, as a click runs them.
    void CmdFirst_Click();
    void CmdLast_Click();
    void CmdNext_Click();
    void CmdPrev_Click();
    void CmdBookmark_Click();
    void CmdUpdate_Click();
    void CmdAdd_Click();
    // Leaves add mode as Esc (byEsc) or the Cancel answer does.
    void LeaveAddMode(bool byEsc);
    void CmdDelete_Click();
    void RepairDatabase(bool interactive);
    void DeleteAllRecords();
    void CmdSearch_Click();
    void ResetSearch();
    void CmdBrowse_Click();
    void mnuCounts_Click();
    // Reports: the menu commands, the run they share and the engine they use.
    void mnuReportToScreen_Click();
    void mnuReportToPrinter_Click();
    void mnuReportTitle_Click();
    void mnuReportSetup_Click();
    void RunReport(reports::OutputTo destination);
    // The reset of criteria mode empties the engine's selection formula too.
    void ResetReportSelection();
    reports::ReportEngine &Report1();
    FrmBrowse *browseWindow() const;
    FrmSearch *searchWindow() const;
    FrmCounts *countsWindow() const;

    // The actor editor, alive and hidden from the first filling of its list.
    FrmLookup *actorEditor();

    // Controls
    QLabel *Label1, *Label2, *Label3, *Label4, *Label5, *Label6, *Label7, *Label8, *Label9;
    QLineEdit *txtMediaNo, *txtRating, *txtTitle;
    QPlainTextEdit *txtDescription;
    QComboBox *CmbMediaType, *CmbCategory, *CmbRated, *CmbActor1, *CmbActor2;
    QPushButton *cmdMediaTypeLookup, *cmdCategoryLookup, *cmdRatedLookup, *cmdActorsLookup;
    QLabel *lblDescriptionCount;
    QPushButton *CmdAdd, *CmdDelete, *CmdSearch, *CmdPrev, *CmdNext;
    QPushButton *CmdUpdate, *CmdBrowse, *CmdBookmark, *CmdFirst, *CmdLast;
    QFrame *Frame1;
    QLabel *lblMsgBar1, *lblMsgBar2, *lblMsgBar3;
    QProgressBar *ProgressBar1;
    QLabel *lblDeveloper;

    // Menus
    QMenu *mnuFile, *mnuLookupTables, *mnuReport, *mnuView, *mnuOptions, *mnuHelp;
    QAction *mnuRepairDatabase, *mnuFileDeleteAll, *mnuSeparator, *mnuExit;
    QAction *mnuActorDatabase, *mnuCategoryTable, *mnuMediaType, *mnuRated;
    QAction *mnuReportToScreen, *mnuReportToPrinter, *mnuReportBar, *mnuReportFullReport, *mnuReportTitle,
        *mnuReportSetup;
    QAction *mnuViewMediaNo, *mnuViewTitle, *mnuViewCategory, *mnuViewActor1, *mnuViewActor2;
    QAction *mnuCounts;
    QAction *mnuOptionsAddActor, *mnuOptionsBookmark;
    QAction *mnuHelpHelp, *mnuHelpAbout;

    // The View menu item of a view field, or nullptr.
    QAction *viewMenuItem(const QString &field) const;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    void buildMenus();
    void connectCommands();
    void place(QWidget *w, int left, int top, int width, int height);
    // Runs an event handler; a catalogue error it lets through is reported
    // with the handler's name instead of ending the program.
    template <typename Fn> void guarded(const char *procedure, Fn &&fn);
    bool Form_Unload();
    void fillList(QComboBox *box, const char *sql, const char *column, const char *procedure);
    void connectEditing();
    void MoveToEnd(bool last);
    // Before a move: asks to save pending edits; false when they could not be written.
    bool OfferToSave();
    void connectLookups();
    QList<QComboBox *> actorLists();
    void AutoAddActorFrom(QComboBox *box);
    void openEditor(int member, const QString &opening, const QString &closing);
    void BeginAddMode();
    void InsertEntry();
    void clearFieldsButMediaNo(); // a new entry starts from these empty
    void setAddModeLocks(bool locked, bool includingBookmark);
    // Keys the window sees before the focused control; true when consumed.
    bool Form_KeyDown(QWidget *focus, QKeyEvent *key);
    bool fieldKey(QWidget *field, QKeyEvent *key);
    bool fieldFocus(QWidget *field, QEvent *event);
    bool txtMediaNo_Key(QKeyEvent *key);
    bool txtRating_Key(QKeyEvent *key);
    void txtMediaNo_GotFocus();
    void txtMediaNo_LostFocus();
    void updateDescriptionCount();
    void limitDescription(int position, int added);
    QComboBox *comboOwning(QWidget *w) const;
    // The record set the window shows and moves through.
    db::Recordset &shownRecordset();

    void mnuView_Click(const QString &field);
    void mnuOptionsAddActor_Click();
    void mnuOptionsBookmark_Click();
    void mnuReportFullReport_Click();

    double m_scale = 1.0;
    bool m_limitingDescription = false;
    QList<QAction *> m_shortcutActions; // the menu items with a key of their own, asked at every key
    QWidget *m_logicalFocus = nullptr; // the field that has the focus, as the user sees it
    FrmLookup *m_frmActors = nullptr;
    QPointer<FrmSearch> m_frmSearch;
    QPointer<FrmBrowse> m_frmBrowse;
    QPointer<FrmCounts> m_frmCounts;
    bool m_leavingAddMode = false;
    QPushButton *m_defaultButton = nullptr;
    reports::ReportEngine *m_report1 = nullptr; // created on first use, owned as a child
};
