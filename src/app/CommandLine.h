#pragma once

#include <QByteArray>
#include <QString>

// What the programs answer on their command lines, and which display system
// the program starts on.
namespace commandline {

// What --version prints for `command`: its name and version, the copyright
// and the licence.
QString versionNotice(const QString &command);

// The display systems Qt tries, in order, as its list syntax has them
// ("wayland;xcb"): Wayland first in a Wayland session, X11 first otherwise,
// each falling back to the other, so the program starts on whichever of the
// two it finds. On GNOME, X11 through Xwayland comes first, where the window
// gets the desktop's own title bar. Empty when the user named one
// (QT_QPA_PLATFORM set): that one is used as it stands.
QByteArray platformsToTry(const QByteArray &named, const QByteArray &waylandDisplay, const QByteArray &sessionType,
                          const QByteArray &currentDesktop);
// The same from the environment.
QByteArray platformsToTry();

} // namespace commandline
