#include "ui/shell/Startup.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("The Reelquist"));
    QApplication::setOrganizationName(QStringLiteral("The Reelquist Project"));
    Main();
    return QApplication::exec();
}
