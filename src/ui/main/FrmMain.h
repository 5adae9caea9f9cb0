#pragma once

#include "db/MainTable.h"
#include "session/Entries.h"
#include "session/Finding.h"
#include "ui/main/MediaNoBox.h"

#include <QMainWindow>
#include <QPointer>
#include <QString>

#include <array>
#include <vector>

namespace reports { class ReportEngine; }

class CatalogueSession;
class OptionStore;
class FrmBrowse;
class FrmCounts;
class FrmLookup;
class CoverBox;
class FrmLoans;
class FrmSearch;
class MainLookups;
class ReportCommands;
class QAction;
class QKeyEvent;
class QComboBox;
class QFrame;
class QLabel;
class SeenBox;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

// The main record window: one catalogue entry at a time. The catalogue and
// its state belong to the session; the window asks it to act and follows its
// signals, and keeps only what is its own: the fields and whether they were
// edited, the keys, the menus and the status strip.
class FrmMain : public QMainWindow, private LeavingEntry {
    Q_OBJECT
public:
    explicit FrmMain(CatalogueSession &session, QWidget *parent = nullptr);
    ~FrmMain() override;

    CatalogueSession &session() const { return m_session; }

    // Runs the window's load: opens the catalogue, shows the first entry,
    // reads the options. A failure is reported and ends the program.
    void Form_Load();

    // Fills the fields from the session's current entry; showing an entry is never an edit.
    void ShowCurrentRecord();
    // Puts the view's caption in the status strip and checks its View menu
    // item; the field comes back in capitals.
    void SetViewCaption(QString &field);
    // Locks the commands that cannot be used in criteria mode, or frees them.
    void SetCriteriaLock(bool lock);
    bool ValidMediaNo();
    void MarkChanged();
    // Writes the shown entry (asking first unless SaveRequested). Returns false
    // when the entry could not be written: the edits then stay in the fields
    // and the caller must not move away from them.
    bool SaveChanges();

    // Makes the button the one Enter presses.
    void setDefaultButton(QPushButton *button);
    QPushButton *defaultButton() const { return m_defaultButton; }

    // The box that shows a column of Main ("MediaNo" -> txtMediaNo ...).
    QWidget *fieldFor(const QString &column) const;
    // The entry's boxes in table order.
    std::array<QWidget *, db::kMainColumnCount> entryFields() const;
    // The text a box shows.
    static QString fieldText(const QWidget *field);

    // Window state.
    bool LoadingRecord = false; // true while ShowCurrentRecord fills the fields
    bool RecordChanged = false;
    bool SaveRequested = false;

    // Commands of the buttons and menus, as a click runs them.
    void CmdFirst_Click();
    void CmdLast_Click();
    void CmdNext_Click();
    void CmdPrev_Click();
    void CmdUpdate_Click();
    void CmdAdd_Click();
    // Leaves add mode as Esc (byEsc) or the Cancel answer does.
    void LeaveAddMode(bool byEsc);
    void CmdDelete_Click();
    void CmdSearch_Click();
    void CmdBrowse_Click();
    void mnuCounts_Click();
    void DeleteAllRecords();
    // File > Export to CSV... and Import from CSV...
    void ExportCsv();
    void ImportCsv();
    reports::ReportEngine &Report1();
    FrmBrowse *browseWindow() const;
    FrmSearch *searchWindow() const;
    FrmCounts *countsWindow() const;
    // The actor editor, alive and hidden from the first filling of its list.
    FrmLookup *actorEditor() const;
    // Loans: lend and return the shown film, the list of loans, the borrowers.
    void mnuLoansLend_Click();
    void mnuLoansReturn_Click();
    void mnuLoansList_Click();
    void mnuBorrowers_Click();
    // The line under the fields: to whom the shown film is lent, and the Loans commands that apply.
    void ShowLoanLine();
    FrmLoans *loansWindow() const;

    // Controls
    QLabel *Label1, *Label2, *Label3, *Label4, *Label5, *Label6, *Label7, *Label8, *Label9;
    // The film's facts.
    QLabel *Label10, *Label11, *Label12, *Label13, *Label14;
    QLineEdit *txtYear, *txtRunningTime, *txtBarcode;
    QComboBox *CmbDirector;
    SeenBox *dtpSeen;
    QPushButton *cmdDirectorsLookup;
    MediaNoBox *txtMediaNo;
    QLineEdit *txtRating, *txtTitle;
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
    CoverBox *imgCover; // the shown film's cover, right of the fields
    QLabel *lblLoan; // to whom the shown film is lent

    // Menus
    QMenu *mnuFile, *mnuLookupTables, *mnuReport, *mnuView, *mnuOptions, *mnuHelp;
    QAction *mnuRepairDatabase, *mnuFileDeleteAll, *mnuSeparator, *mnuExit;
    QAction *mnuFileExportCsv, *mnuFileImportCsv;
    QAction *mnuActorDatabase, *mnuCategoryTable, *mnuMediaType, *mnuRated, *mnuDirectors;
    QAction *mnuReportToScreen, *mnuReportToPrinter, *mnuReportBar, *mnuReportFullReport, *mnuReportTitle,
        *mnuReportSetup;
    QAction *mnuViewMediaNo, *mnuViewTitle, *mnuViewCategory, *mnuViewActor1, *mnuViewActor2, *mnuViewYear,
        *mnuViewDirector;
    QAction *mnuCounts;
    QMenu *mnuLoans;
    QAction *mnuLoansLend, *mnuLoansReturn, *mnuLoansList, *mnuBorrowers;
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
    void buildLoanMenu();
    void connectLoans();
    // Before a film with loans is deleted: asks whether its history goes with it.
    bool mayDeleteLoanHistory();
    void connectCommands();
    void connectSession();
    void connectEditing();
    // Runs an event handler; a catalogue error it lets through is reported
    // with the handler's name instead of ending the program.
    template <typename Fn> void guarded(const char *procedure, Fn &&fn);
    bool Form_Unload();
    // Before a move: asks to save pending edits; false when they could not be written.
    bool OfferToSave();
    // The typed texts of the entry, in table order.
    std::array<QString, db::kMainColumnCount> typedEntry() const;
    // The list boxes among the fields, in table order.
    std::vector<QComboBox *> listBoxes() const;
    // What a save that met another program's change leaves on screen and in
    // the status strip; false when the user should look before moving on.
    bool settleSave(const SaveResult &result, const std::array<QString, db::kMainColumnCount> &typed);
    void BeginAddMode();
    void InsertEntry();
    void clearFieldsButMediaNo(); // a new entry starts from these empty
    // Shows the cover the entry has on screen (the one set here, or the stored one).
    void showCover();
    void connectCover();
    void setAddModeLocks(bool locked, bool includingBookmark);
    void showOptions();
    void toggleOption(QAction *item, void (OptionStore::*set)(bool), const char *on, const char *off);
    // The browse grid asks before it replaces the shown entry.
    bool mayLeaveCurrentEntry() override;
    // Keys the window sees before the focused control; true when consumed.
    bool Form_KeyDown(QWidget *focus, QKeyEvent *key);
    bool fieldKey(QWidget *field, QKeyEvent *key);
    bool fieldFocus(QWidget *field, QEvent *event);
    bool txtRating_Key(QKeyEvent *key);
    void updateDescriptionCount();
    void limitDescription(int position, int added);
    QComboBox *comboOwning(QWidget *w) const;
    // The combo box whose suggestion list this popup is, if it is one of ours.
    QComboBox *comboShowingSuggestions(QWidget *popup) const;
    // A key reaching a combo box's open suggestion list; true when consumed.
    bool suggestionKey(QComboBox *box, QKeyEvent *key);

    static void setFieldText(QWidget *field, const QString &text);
    // Set on a text box whose caret is to go to the top when it is entered.
    static const char *const kCaretPending;
    // A description longer than this is shown cut and kept whole (property kWholeText).
    static constexpr qsizetype kLongestShownText = 100000;
    static const char *const kWholeText;

    CatalogueSession &m_session;
    std::array<QWidget *, db::kMainColumnCount> m_fields{}; // the entry's boxes, in table order
    MainLookups *m_lookups = nullptr;
    ReportCommands *m_reports = nullptr;
    bool m_limitingDescription = false;
    bool m_leavingAddMode = false;
    QList<QAction *> m_shortcutActions; // the menu items with a key of their own, asked at every key
    QWidget *m_logicalFocus = nullptr; // the field that has the focus, as the user sees it
    QPointer<FrmSearch> m_frmSearch;
    QPointer<FrmBrowse> m_frmBrowse;
    QPointer<FrmCounts> m_frmCounts;
    QPointer<FrmLoans> m_frmLoans;
    QPushButton *m_defaultButton = nullptr;
};
