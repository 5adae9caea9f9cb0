#include "ui/shell/Startup.h"

#include "app/ErrorText.h"
#include "app/Feedback.h"
#include "app/ModMain.h"
#include "db/DbError.h"
#include "session/CatalogueSession.h"
#include "ui/about/FrmSplash.h"
#include "ui/main/FrmMain.h"
#include "ui/shell/HelpViewer.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

namespace {

void reached(startup::Step step)
{
    if (startup::observer)
        startup::observer(step);
}

} // namespace

FrmMain *Main()
{
    ModMain &g = modMain();
    auto *session = new CatalogueSession;
    FrmMain *main = nullptr;
    // Start-up cannot go on: say why and end (EndProgram also drops the busy pointer).
    // The program's own findings are said in words alone: their number would tell the user nothing.
    const auto stop = [&](int number, const QString &text) {
        feedback::msgBox(number == db::ErrUnspecified ? text : errortext::numbered(number, text),
                         feedback::Buttons::OkOnly, feedback::Icon::Critical, feedback::kAppTitle);
        g.exitCode = 1;
        session->EndProgram();
    };
    try {
        feedback::setBusyPointer(true);
        InitAboutTexts();
        const CatalogueFolder home = FindCatalogueFolder();
        g.AppPath = home.path;
        // Only the user's data folder is ever given a catalogue of our own:
        // one missing from a folder the user named is reported as missing.
        const bool firstCatalogue = home.home == CatalogueHome::DataFolder && LayFirstCatalogue(g.AppPath);
        InstallHelpViewer();
        {
            FrmSplash splash;
            splash.show();
            reached(startup::Step::SplashShown);
            // The splash paints and stays responsive; nothing else runs. A
            // precise timer, re-armed until the time is really up: a coarse
            // one may fire a little early.
            QElapsedTimer ticks;
            ticks.start();
            QEventLoop wait;
            QTimer timer;
            timer.setSingleShot(true);
            timer.setTimerType(Qt::PreciseTimer);
            QObject::connect(&timer, &QTimer::timeout, &wait, &QEventLoop::quit);
            while (ticks.elapsed() < kSplashMilliseconds) {
                timer.start(int(kSplashMilliseconds - ticks.elapsed()));
                wait.exec();
            }
            splash.close();
        }
        reached(startup::Step::SplashHidden);
        main = new FrmMain(*session);
        session->setParent(main);
        main->setAttribute(Qt::WA_DeleteOnClose, false);
        reached(startup::Step::MainLoadBegins);
        main->Form_Load();
        main->show();
        reached(startup::Step::MainShown);
        feedback::setBusyPointer(false);
        if (firstCatalogue)
            feedback::msgBox(FirstCatalogueText(g.AppPath), feedback::Buttons::OkOnly, feedback::Icon::Information);
        g.WindowsDir = GetWindowsDir();
        return main;
    } catch (const db::DbError &e) {
        stop(e.number(), e.description());
    } catch (const std::exception &e) {
        stop(-1, QString::fromLocal8Bit(e.what()));
    }
    if (!main)
        delete session;
    return nullptr;
}
