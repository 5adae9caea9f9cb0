#include "app/CommandLine.h"

#include "app/ModMain.h"
#include "Version.h"

namespace commandline {

QString versionNotice(const QString &command)
{
    return QStringLiteral("%1 %2.%3.%4\n"
                          "%5 %6\n"
                          "License GPL-3.0-or-later: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.\n"
                          "This is free software: you are free to change and redistribute it.\n"
                          "There is NO WARRANTY, to the extent permitted by law.\n")
        .arg(command)
        .arg(REELQUIST_VERSION_MAJOR)
        .arg(REELQUIST_VERSION_MINOR)
        .arg(REELQUIST_VERSION_PATCH)
        .arg(about::kCopyright, about::kCompany);
}

QByteArray platformsToTry(const QByteArray &named, const QByteArray &waylandDisplay, const QByteArray &sessionType,
                          const QByteArray &currentDesktop)
{
    if (!named.isEmpty())
        return {};
    const bool wayland = !waylandDisplay.isEmpty() || sessionType == "wayland";
    if (wayland && !currentDesktop.toLower().contains("gnome"))
        return QByteArrayLiteral("wayland;xcb");
    return QByteArrayLiteral("xcb;wayland");
}

QByteArray platformsToTry()
{
    return platformsToTry(qgetenv("QT_QPA_PLATFORM"), qgetenv("WAYLAND_DISPLAY"), qgetenv("XDG_SESSION_TYPE"),
                          qgetenv("XDG_CURRENT_DESKTOP"));
}

} // namespace commandline
