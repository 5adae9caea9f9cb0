#include "app/ModMain.h"

#include "ProgramLayout.h"
#include "Version.h"
#include "db/CatalogueSchema.h"
#include "db/DbError.h"
#include "db/FileSync.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStandardPaths>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::unique_ptr<ModMain> &instance()
{
    static std::unique_ptr<ModMain> g = std::make_unique<ModMain>();
    return g;
}

} // namespace

ModMain &modMain()
{
    return *instance();
}

void resetModMain()
{
    instance() = std::make_unique<ModMain>();
}

void EndProcess()
{
    if (modMain().endProcess) {
        modMain().endProcess();
        return;
    }
    std::fflush(nullptr);
    ::_exit(modMain().exitCode);
}

void AddBackslash(QString &path)
{
    while (path.endsWith(QLatin1Char(' ')))
        path.chop(1);
    // Both separators count as an ending; on this platform the one added is "/".
    if (!path.endsWith(QLatin1Char('/')) && !path.endsWith(QLatin1Char('\\')))
        path.append(QLatin1Char('/'));
}

QString StripAtNull(const QString &text)
{
    const qsizetype nul = text.indexOf(QChar(0));
    return nul < 0 ? text : text.left(nul);
}

QString GetWindowsDir()
{
    // The shared data directory of the desktop stands for the system directory
    // (XDG_DATA_HOME, normally ~/.local/share). Empty when it cannot be told.
    QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (dir.isEmpty())
        return {};
    dir = StripAtNull(dir);
    AddBackslash(dir);
    return dir;
}

CatalogueFolder FindCatalogueFolder(const QString &named, const QString &programDir, const QString &dataDir)
{
    CatalogueFolder f;
    if (!named.isEmpty()) {
        f = {named, CatalogueHome::Named};
    } else if (QFileInfo(QDir(programDir), QStringLiteral("Cinefile.mdb")).isFile()) {
        f = {programDir, CatalogueHome::BesideProgram};
    } else {
        f = {dataDir, CatalogueHome::DataFolder};
    }
    f.path = QDir(f.path).absolutePath();
    AddBackslash(f.path);
    return f;
}

CatalogueFolder FindCatalogueFolder()
{
    return FindCatalogueFolder(qEnvironmentVariable("REELQUIST_HOME"), QCoreApplication::applicationDirPath(),
                               DataFolder());
}

QString ResolveAppPath()
{
    return FindCatalogueFolder().path;
}

void NameTheProgram()
{
    // No organisation: the data folder is then ~/.local/share/TheReelquist.
    QCoreApplication::setApplicationName(about::kApplicationName);
    QCoreApplication::setOrganizationName(QString());
    QCoreApplication::setApplicationVersion(
        QStringLiteral("%1.%2.%3").arg(REELQUIST_VERSION_MAJOR).arg(REELQUIST_VERSION_MINOR).arg(REELQUIST_VERSION_PATCH));
    QGuiApplication::setDesktopFileName(about::kDesktopId);
}

QString DataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QString ProgramFilesPath()
{
    const QDir bin(QCoreApplication::applicationDirPath());
    const QString installed = QDir::cleanPath(bin.filePath(QStringLiteral(REELQUIST_FILES_FROM_BIN)));
    QString dir = QFileInfo(installed).isDir() ? installed : bin.absolutePath();
    AddBackslash(dir);
    return dir;
}

namespace {

// Makes a folder and those above it that are missing; 0 or the errno of the
// step that failed, so the user can be told why.
int makeFolder(const QString &folder)
{
    const QString clean = QDir::cleanPath(QDir(folder).absolutePath());
    QString made;
    for (const QString &part : clean.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        made += QLatin1Char('/') + part;
        if (::mkdir(QFile::encodeName(made).constData(), 0777) != 0 && errno != EEXIST)
            return errno;
    }
    return QFileInfo(clean).isDir() ? 0 : ENOTDIR;
}

} // namespace

bool LayFirstCatalogue(const QString &folder)
{
    const QDir dir(folder);
    // A backup or a half-done compaction says a catalogue lived here: that
    // one is missing, not never made, and a fresh one would hide it.
    for (const char *name : {"Cinefile.mdb", "Cinefile.BAK", "CinefileREBUILT.mdb"})
        if (QFileInfo::exists(dir.filePath(QLatin1String(name))))
            return false;
    if (const int err = makeFolder(folder))
        throw db::DbError(db::ErrUnspecified,
                          QStringLiteral("The folder '%1' for your catalogue could not be made: %2.\r\n\r\nTo keep "
                                         "the catalogue in another folder, start The Reelquist with REELQUIST_HOME "
                                         "set to that folder, for example:\r\n    REELQUIST_HOME=~/Films reelquist")
                              .arg(QDir::toNativeSeparators(QDir::cleanPath(folder)), db::filesync::reason(err)));
    // The templates first: a catalogue without them would count as laid.
    const QDir program(ProgramFilesPath());
    for (const char *name : {"Cinefile1.Rpt", "Cinefile2.Rpt"}) {
        const QString to = dir.filePath(QLatin1String(name));
        if (!QFileInfo::exists(to))
            QFile::copy(program.filePath(QLatin1String(name)), to);
    }
    db::createCatalogue(dir.filePath(QStringLiteral("Cinefile.mdb")));
    return true;
}

QString FirstCatalogueText(const QString &folder)
{
    return QStringLiteral("Welcome to %1. A new, empty catalogue and the two report templates have been "
                          "laid in:\r\n%2\r\n\r\nYour films are kept there in Cinefile.mdb; to back them "
                          "up, copy that folder.")
        .arg(about::kProductName, QDir::toNativeSeparators(QDir::cleanPath(folder)));
}

void InitAboutTexts()
{
    ModMain &g = modMain();
    g.CopyrightText = about::kCopyright;
    g.CompanyText = about::kCompany;
    g.VersionText = QStringLiteral("Version %1.%2.%3")
                        .arg(REELQUIST_VERSION_MAJOR)
                        .arg(REELQUIST_VERSION_MINOR)
                        .arg(REELQUIST_VERSION_PATCH);
}
