// A catalogue killed in the middle of writing opens, passes its check, and
// holds the state before or after each write, never a mixture.
#include "support/TestSupport.h"

#include "db/Connection.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

#include <csignal>

using namespace testsupport;

namespace {

QList<QVariantList> rows(const QString &file, const QString &sql)
{
    db::Connection c;
    c.open(file);
    QSqlQuery q = c.prepare(sql);
    QList<QVariantList> out;
    if (q.exec())
        while (q.next()) {
            QVariantList r;
            for (int i = 0; i < q.record().count(); ++i)
                r << q.value(i);
            out << r;
        }
    return out;
}

} // namespace

class TstCrashSafety : public QObject {
    Q_OBJECT

    // Starts the writer, lets it write for a random while, kills it.
    void killWhileWriting(const QString &file, const char *mode, int minMs, int maxMs)
    {
        QProcess p;
        p.start(QCoreApplication::applicationDirPath() + "/crashwriter", {file, QString::fromLatin1(mode)});
        QVERIFY(p.waitForReadyRead(20000));
        QTest::qWait(int(QRandomGenerator::global()->bounded(minMs, maxMs)));
        ::kill(pid_t(p.processId()), SIGKILL);
        QVERIFY(p.waitForFinished(10000));
    }
    void sound(const QString &file)
    {
        QCOMPARE(rows(file, "PRAGMA integrity_check").value(0).value(0).toString(), QString("ok"));
    }

private slots:
    void insertsAreWholeOrAbsent()
    {
        for (int round = 0; round < 6; ++round) {
            Fixture fx;
            fx.lay();
            killWhileWriting(fx.catalogue(), "insert", 20, 400);
            sound(fx.catalogue());
            const auto all = rows(fx.catalogue(), "SELECT MediaNo, Title, Description FROM Main ORDER BY rowid");
            QVERIFY(!all.isEmpty());
            for (qsizetype i = 0; i < all.size(); ++i) {
                const QString n = QString::number(i + 1).rightJustified(6, '0');
                QCOMPARE(all[i][0].toString(), n); // no gap: each insert is all or nothing
                QCOMPARE(all[i][1].toString(), "Film " + n);
                QCOMPARE(all[i][2].toString(), QString(200, 'd') + n);
            }
        }
    }

    void savesNeverMixTwoPasses()
    {
        for (int round = 0; round < 6; ++round) {
            Fixture fx;
            QList<db::Film> films;
            for (int i = 1; i <= 50; ++i)
                films << film(QString::number(i).rightJustified(6, '0'), "Start");
            fx.lay(films);
            fx.sql("UPDATE Main SET Rating = 'Start', Description = 'Start' || printf('%.200c', 'u')");
            killWhileWriting(fx.catalogue(), "update", 20, 400);
            sound(fx.catalogue());
            const auto all = rows(fx.catalogue(), "SELECT Title, Rating, Description FROM Main");
            QCOMPARE(all.size(), 50);
            for (const auto &r : all) {
                QCOMPARE(r[1].toString(), r[0].toString());
                QCOMPARE(r[2].toString(), r[0].toString() + QString(200, 'u'));
            }
        }
    }

    void deleteAllIsAllOrNothing()
    {
        for (int round = 0; round < 6; ++round) {
            Fixture fx;
            QList<db::Film> films;
            for (int i = 1; i <= 3000; ++i)
                films << film(QString::number(i).rightJustified(6, '0'), QString("Film %1").arg(i));
            fx.lay(films);
            fx.sql("CREATE TABLE Kept AS SELECT * FROM Main");
            killWhileWriting(fx.catalogue(), "deleteall", 10, 300);
            sound(fx.catalogue());
            const int left = rows(fx.catalogue(), "SELECT count(*) FROM Main").value(0).value(0).toInt();
            QVERIFY2(left == 0 || left == 3000, qPrintable(QString::number(left)));
        }
    }
};

QTEST_MAIN(TstCrashSafety)
#include "tst_crash_safety.moc"
