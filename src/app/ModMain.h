#pragma once

#include <QString>
#include <functional>

// What is truly program-wide: where the catalogue and the program's files
// are, the program's texts, and how the program ends.
// The catalogue's own state lives in the session (session/CatalogueSession.h).
struct ModMain {
    QString AppPath;       // the catalogue's folder, ending in a separator
    QString WindowsDir;    // shared system data directory, ending in a separator, or empty
    QString CopyrightText;
    QString CompanyText;
    QString VersionText;

    // How the program finally ends the process; tests replace it.
    std::function<void()> endProcess;
    int exitCode = 0; // what the process ends with: not 0 when it could not start
};

ModMain &modMain();
// Starts from a fresh state (tests do this first).
void resetModMain();

// Ends the process the way endProcess says (by default at once, with exit code 0).
void EndProcess();
void AddBackslash(QString &path);
QString StripAtNull(const QString &text);
QString GetWindowsDir();

// Where the catalogue lives, in this order: the folder REELQUIST_HOME names;
// the program's own folder when a catalogue stands there (carried about on a
// stick, as the old program was kept); else the user's data folder, so that
// rebuilding or removing the program never touches the films.
enum class CatalogueHome { Named, BesideProgram, DataFolder };
struct CatalogueFolder {
    QString path; // ends in a separator
    CatalogueHome home = CatalogueHome::DataFolder;
};
CatalogueFolder FindCatalogueFolder(const QString &named, const QString &programDir, const QString &dataDir);
CatalogueFolder FindCatalogueFolder();
QString ResolveAppPath();
// Gives the application the names the desktop knows it by (its data folder,
// its desktop entry and icon); main does this first.
void NameTheProgram();
// The user's data folder for the catalogue (~/.local/share/TheReelquist/).
QString DataFolder();
// Where the program's own files lie (help pages, default report templates,
// the tune), ending in a separator: beside the executable in the build,
// <prefix>/share/reelquist/ once installed.
QString ProgramFilesPath();
// On the very first start, when the folder holds no catalogue and none was
// ever there, lays the starter catalogue and the two report templates in it.
// True when it laid them. Throws db::DbError when the folder cannot be written.
bool LayFirstCatalogue(const QString &folder);
// What the program says once after LayFirstCatalogue laid a catalogue.
QString FirstCatalogueText(const QString &folder);
void InitAboutTexts();

// The program's own identity, kept in one place.
namespace about {
inline const QString kProductName = QStringLiteral("The Reelquist");
// The name the desktop knows the program by: its data folder, and the
// desktop entry and icon that share the identifier.
inline const QString kApplicationName = QStringLiteral("TheReelquist");
inline const QString kDesktopId = QStringLiteral("org.example.reelquist");
inline const QString kCopyright = QStringLiteral("Copyright \u00A9 2025-2026");
inline const QString kCompany = QStringLiteral("The Reelquist Project");
inline const QString kWebAddress = QStringLiteral("https://reelquist.example.org/");
inline const QString kSalesMail = QStringLiteral("sales@reelquist.example.org");
// The licence (COPYING), in the About window's words.
inline const QString kLicenceNotice = QStringLiteral(
    "Free software: you may share and change it under the GNU General Public License, version 3 or later "
    "(GPL-3.0-or-later). It comes with no warranty.");
} // namespace about
