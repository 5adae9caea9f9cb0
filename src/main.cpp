#include "app/CommandLine.h"
#include "app/ModMain.h"
#include "ui/shell/Startup.h"
#include "widgets/WidgetFeedback.h"

#include <QApplication>
#include <QIcon>
#include <QStandardPaths>

#include <cstdio>
#include <cstring>

namespace {

// The program takes nothing from the command line but the options Qt knows
// (-platform, -style, -session ...); these two only answer and end, before
// any window (so they work without a display too).
bool answeredCommandLine(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--version")) {
            std::printf("%s", qPrintable(commandline::versionNotice(QStringLiteral("reelquist"))));
            return true;
        }
        if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
            std::printf("Usage: reelquist [--help | --version]\n"
                        "The Reelquist: a desktop catalogue for a personal film collection.\n"
                        "\n"
                        "The catalogue (Cinefile.mdb and the report templates) lives in\n"
                        "  $REELQUIST_HOME when that is set;\n"
                        "  else beside the program when a Cinefile.mdb stands there;\n"
                        "  else in the user's data folder, %s\n"
                        "where the first start lays a new one.\n"
                        "\n"
                        "Any other option is refused (exit status 2); the options every Qt\n"
                        "program takes, such as -platform and -style, are accepted.\n",
                        qPrintable(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                                   + QLatin1Char('/') + about::kApplicationName + QLatin1Char('/')));
            return true;
        }
    }
    return false;
}

// What Qt left of the command line after taking its own options.
bool refusedCommandLine(int argc, char *argv[])
{
    if (argc < 2)
        return false;
    const bool option = argv[1][0] == '-';
    std::fprintf(stderr, "reelquist: %s '%s'\nTry 'reelquist --help' for more information.\n",
                 option ? "unknown option" : "unexpected argument", argv[1]);
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    if (answeredCommandLine(argc, argv))
        return 0;
    // Unless the user named one, the display system of the session, else the
    // other: a Wayland session without X11, or X11 without the Wayland
    // plugin, both start. Named for Qt only: programs started from here
    // (a browser for a link) choose their own.
    const QByteArray platforms = commandline::platformsToTry();
    if (!platforms.isEmpty())
        qputenv("QT_QPA_PLATFORM", platforms);
    QApplication app(argc, argv);
    if (!platforms.isEmpty())
        qunsetenv("QT_QPA_PLATFORM");
    if (refusedCommandLine(argc, argv))
        return 2;
    NameTheProgram();
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/%1/reelquist.png").arg(size), QSize(size, size));
    QApplication::setWindowIcon(QIcon::fromTheme(about::kDesktopId, icon));
    installWidgetFeedback();
    Main();
    return QApplication::exec();
}
