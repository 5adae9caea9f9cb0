#pragma once

#include <QString>
#include <functional>

class QWidget;

// What is truly program-wide: where the catalogue and the program's files
// are, the program's texts, and how the program ends and opens its help.
// The catalogue's own state lives in the session (session/CatalogueSession.h).
struct ModMain {
    QString AppPath;       // the catalogue's folder, ending in a separator
    QString WindowsDir;    // shared system data directory, ending in a separator, or empty
    QString CopyrightText;
    QString CompanyText;
    QString VersionText;

    // How the program finally ends the process; tests replace it.
    std::function<void()> endProcess;
    // Opens the help at a topic; replaced by the help viewer and by tests.
    std::function<void(QWidget *, const QString &file, int context)> showHelp;
};

ModMain &modMain();
// Starts from a fresh state (tests do this first).
void resetModMain();

// Ends the process the way endProcess says (by default at once, with exit code 0).
void EndProcess();
void AddBackslash(QString &path);
QString StripAtNull(const QString &text);
QString GetWindowsDir();
QString ResolveAppPath();
void InitAboutTexts();
void DisplayHelpOnHelp(QWidget *window, qint32 contextNumber);

// The program's own identity, kept in one place.
namespace about {
inline const QString kProductName = QStringLiteral("The Reelquist");
inline const QString kCopyright = QStringLiteral("Copyright \u00A9 2025-2026");
inline const QString kCompany = QStringLiteral("The Reelquist Project");
inline const QString kWebAddress = QStringLiteral("https://reelquist.example.org/");
inline const QString kSalesMail = QStringLiteral("sales@reelquist.example.org");
} // namespace about
