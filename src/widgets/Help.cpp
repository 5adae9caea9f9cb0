#include "widgets/Help.h"

#include "app/ModMain.h"

ShowHelp &showHelp()
{
    static ShowHelp hook;
    return hook;
}

void DisplayHelpOnHelp(QWidget *window, qint32 contextNumber)
{
    const QString file = modMain().AppPath + QStringLiteral("TheReelquist.hlp");
    if (contextNumber >= 9998)
        return;
    if (showHelp())
        showHelp()(window, file, contextNumber);
}
