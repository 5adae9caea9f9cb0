#include "app/ModMain.h"

#include "Version.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

#include <cstdio>
#include <memory>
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
    ::_exit(0);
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

QString ResolveAppPath()
{
    QString dir = qEnvironmentVariable("REELQUIST_HOME");
    if (dir.isEmpty())
        dir = QCoreApplication::applicationDirPath();
    dir = QDir(dir).absolutePath();
    AddBackslash(dir);
    return dir;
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

void DisplayHelpOnHelp(QWidget *window, qint32 contextNumber)
{
    const QString file = modMain().AppPath + QStringLiteral("TheReelquist.hlp");
    if (contextNumber >= 9998)
        return;
    if (modMain().showHelp)
        modMain().showHelp(window, file, contextNumber);
}
