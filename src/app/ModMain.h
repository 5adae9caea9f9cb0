#pragma once

#include "db/Connection.h"
#include "db/Recordset.h"

#include <QString>
#include <functional>
#include <memory>

class FrmMain;
class QLineEdit;
class QWidget;

// Program-wide state, one instance for the whole run. Members carry the names
// the rest of the program and its documentation use.
struct ModMain {
    // Paths and texts
    QString AppPath;       // program directory, ending in a separator
    QString WindowsDir;    // shared system data directory, ending in a separator, or empty
    QString CopyrightText;
    QString CompanyText;
    QString VersionText;

    // The catalogue; record sets are declared after the connection so they
    // are released first.
    db::Connection CatalogueConnection;
    db::Recordset MainRecordset;
    db::Recordset CriteriaRecordset;
    db::Recordset ActorsRecordset;
    db::Recordset CategoryRecordset;
    db::Recordset RatedRecordset;
    db::Recordset MediaTypeRecordset;

    // Shared window state
    bool LoadingRecord = false;
    bool CriteriaMode = false;
    db::Bookmark SavedPosition;
    bool BookmarkHeld = false;
    db::Bookmark BookmarkPosition;
    QString SavedViewField;
    bool AutoAddActor = false;
    bool FirstMediaNoFocus = false;
    bool DeleteAllRunning = false;
    bool DeleteAllCancelled = false;
    QString ReportSelection;

    // The one main window.
    FrmMain *frmMain = nullptr;

    // How EndProgram finally ends the process; tests replace it.
    std::function<void()> endProcess;
    // Opens the help at a topic; replaced by the help viewer and by tests.
    std::function<void(QWidget *, const QString &file, int context)> showHelp;
};

ModMain &modMain();
// Releases everything and starts from a fresh state (tests do this first).
void resetModMain();

// Shared routines
void ShowCurrentRecord();
// A length of the original layout in twips, in pixels (15 twips to one), rounded.
int TwipsToPixels(double twips);
void SetBusyPointer(bool flag);
void SelectAllText(QLineEdit *textBox);
void FormatMediaNo(QLineEdit *textBox);
void SetViewOrder(const QString &field);
void SetViewCaption(QString &field);
void SaveViewOrder();
void SetCriteriaLock(bool lock);
void AddBackslash(QString &path);
QString StripAtNull(const QString &text);
QString GetWindowsDir();
QString ResolveAppPath();
void InitAboutTexts();
void DisplayHelpOnHelp(QWidget *window, qint32 contextNumber);
void EndProgram();

// The program's own identity, kept in one place.
namespace about {
inline const QString kProductName = QStringLiteral("The Reelquist");
inline const QString kCopyright = QStringLiteral("Copyright \u00A9 2025-2026");
inline const QString kCompany = QStringLiteral("The Reelquist Project");
inline const QString kWebAddress = QStringLiteral("https://reelquist.example.org/");
inline const QString kSalesMail = QStringLiteral("sales@reelquist.example.org");
} // namespace about
