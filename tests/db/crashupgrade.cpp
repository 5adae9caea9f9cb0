// Brings a catalogue up to date and dies without warning at the point named
// on the command line, as a power cut or a kill would.
//   crashupgrade FILE POINT   (POINT: backup, copying, steps, committed, or none to run through)
#include "db/Connection.h"
#include "db/Upgrade.h"

#include <QCoreApplication>
#include <csignal>
#include <cstring>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 2;
    namespace u = db::upgrade;
    const char *at = argv[2];
    const auto dieAt = [at](const char *point) {
        if (std::strcmp(at, point) == 0)
            std::raise(SIGKILL);
    };
    u::pointHook = [dieAt](u::Point p) {
        dieAt(p == u::Point::BackupKept ? "backup" : p == u::Point::StepsRun ? "steps" : "committed");
    };
    db::Connection c;
    c.open(QString::fromLocal8Bit(argv[1]));
    // Half-way through copying the films, inside the transaction.
    u::run(c, [dieAt](qint64 done, qint64) {
        if (done > 0)
            dieAt("copying");
    });
    return 0;
}
