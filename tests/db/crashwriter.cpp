// Writes to a catalogue the way the windows do, for ever, until it is killed.
//   crashwriter FILE insert|update|deleteall
// Prints "ready" once the first write has been made.
#include "db/Connection.h"
#include "db/Recordset.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 2;
    const QString file = QString::fromLocal8Bit(argv[1]);
    const QByteArray mode = argv[2];
    db::Connection c;
    c.open(file);
    db::Recordset rs;
    rs.open(c, QStringLiteral("Select * from Main"), db::CursorType::Keyset,
            mode == "deleteall" ? db::LockType::BatchOptimistic : db::LockType::Optimistic);
    bool told = false;
    const auto ready = [&] {
        if (!told) {
            std::puts("ready");
            std::fflush(stdout);
            told = true;
        }
    };
    for (qint64 i = 1;; ++i) {
        if (mode == "insert") {
            const QString n = QString::number(i).rightJustified(6, QLatin1Char('0'));
            rs.addNew();
            rs.setValue(QStringLiteral("MediaNo"), n);
            rs.setValue(QStringLiteral("Title"), QStringLiteral("Film ") + n);
            rs.setValue(QStringLiteral("Description"), QString(200, QLatin1Char('d')) + n);
            rs.update();
        } else if (mode == "update") {
            // Every row's three columns are written together, to a new pass.
            if (rs.eof())
                rs.moveFirst();
            const QString pass = QString::number(i);
            rs.setValue(QStringLiteral("Title"), pass);
            rs.setValue(QStringLiteral("Rating"), pass);
            rs.setValue(QStringLiteral("Description"), pass + QString(200, QLatin1Char('u')));
            rs.update();
            rs.moveNext();
        } else {
            // Collects every delete, writes them in one go, puts the rows back.
            rs.requery();
            while (!rs.eof()) {
                rs.deleteCurrent();
                rs.moveNext();
            }
            rs.updateBatch();
            c.execute(QStringLiteral("INSERT INTO Main SELECT * FROM Kept"));
        }
        ready();
    }
}
