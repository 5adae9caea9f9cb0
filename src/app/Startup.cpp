#include "app/Startup.h"

#include "app/ErrorText.h"
#include "app/Feedback.h"
#include "app/ModMain.h"
#include "db/DbError.h"
#include "ui/about/FrmSplash.h"
#include "ui/main/FrmMain.h"

#include <QEventLoop>
#include <QTimer>

void Main()
{
    ModMain &g = modMain();
    try {
        SetBusyPointer(true);
        InitAboutTexts();
        g.AppPath = ResolveAppPath();
        {
            FrmSplash splash;
            splash.show();
            // The splash paints and stays responsive; nothing else runs.
            QEventLoop wait;
            QTimer::singleShot(kSplashMilliseconds, &wait, &QEventLoop::quit);
            wait.exec();
            splash.close();
        }
        auto *main = new FrmMain;
        main->setAttribute(Qt::WA_DeleteOnClose, false);
        main->Form_Load();
        main->show();
        SetBusyPointer(false);
        g.WindowsDir = GetWindowsDir();
    } catch (const db::DbError &e) {
        feedback::msgBox(errortext::numbered(e.number(), e.description()), feedback::Buttons::OkOnly,
                         feedback::Icon::Critical, feedback::kAppTitle);
        SetBusyPointer(false);
        EndProgram();
    } catch (const std::exception &e) {
        feedback::msgBox(errortext::numbered(-1, QString::fromLocal8Bit(e.what())), feedback::Buttons::OkOnly,
                         feedback::Icon::Critical, feedback::kAppTitle);
        SetBusyPointer(false);
        EndProgram();
    }
}
