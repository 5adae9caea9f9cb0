// Runs the compact-and-swap of a catalogue and dies without warning at the
// step named on the command line, as a power cut or a kill would.
//   crashcompact DIR STEP   (STEP 0..3, or -1 to run through)
#include "db/Maintenance.h"

#include <QCoreApplication>
#include <csignal>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 2;
    namespace m = db::maintenance;
    const QString dir = QString::fromLocal8Bit(argv[1]) + QLatin1Char('/');
    const int stopAt = std::atoi(argv[2]);
    m::stepHook = [stopAt](m::Step s) {
        if (int(s) == stopAt)
            std::raise(SIGKILL);
    };
    const m::Paths p = m::Paths::in(dir);
    m::writeBackup(p);
    m::removeWorkFile(p);
    m::compactInto(p);
    m::swapIn(p);
    return 0;
}
