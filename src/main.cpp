#include "app/ModMain.h"
#include "ui/shell/Startup.h"
#include "widgets/WidgetFeedback.h"
#include "Version.h"

#include <QApplication>
#include <QIcon>
#include <QStandardPaths>

#include <cstdio>
#include <cstring>

namespace {

// The program takes nothing from the command line; these two only answer and
// end, before any window (so they work without a display too).
bool answeredCommandLine(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--version")) {
            std::printf("reelquist %d.%d.%d\n", REELQUIST_VERSION_MAJOR, REELQUIST_VERSION_MINOR,
                        REELQUIST_VERSION_PATCH);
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
                        "where the first start lays a new one.\n",
                        qPrintable(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                                   + QLatin1Char('/') + about::kApplicationName + QLatin1Char('/')));
            return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char *argv[])
{
    if (answeredCommandLine(argc, argv))
        return 0;
    QApplication app(argc, argv);
    NameTheProgram();
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/%1/reelquist.png").arg(size), QSize(size, size));
    QApplication::setWindowIcon(QIcon::fromTheme(about::kDesktopId, icon));
    installWidgetFeedback();
    Main();
    return QApplication::exec();
}
