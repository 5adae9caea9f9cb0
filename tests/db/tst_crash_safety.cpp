// A catalogue killed in the middle of writing opens, passes its check, and
// holds the state before or after each write, never a mixture.
#include "support/TestSupport.h"

#include "db/Connection.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

using namespace testsupport;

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
        QCOMPARE(rowsOf(file, "PRAGMA integrity_check").value(0).value(0).toString(), QString("ok"));
    }

private slots:
    void insertsAreWholeOrAbsent()
    {
        for (int round = 0; round < 6; ++round) {
            Fixture fx;
            fx.lay();
            killWhileWriting(fx.catalogue(), "insert", 20, 400);
            sound(fx.catalogue());
            const auto all = rowsOf(fx.catalogue(), "SELECT MediaNo, Title, Description FROM Main ORDER BY rowid");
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
            const auto all = rowsOf(fx.catalogue(), "SELECT Title, Rating, Description FROM Main");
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
            const int left = rowsOf(fx.catalogue(), "SELECT count(*) FROM Main").value(0).value(0).toInt();
            QVERIFY2(left == 0 || left == 3000, qPrintable(QString::number(left)));
        }
    }

    void lookupEditsAreWholeOrAbsent()
    {
        for (int round = 0; round < 6; ++round) {
            Fixture fx;
            fx.lay({film("000001", "Alien")});
            for (int i = 1; i <= 400; ++i)
                fx.sql("INSERT INTO Category VALUES (?), (?)", {QString("Pair %1").arg(i), QString("Pair %1").arg(i)});
            killWhileWriting(fx.catalogue(), "lookup", 20, 600);
            sound(fx.catalogue());
            // The editor adds "Kill i", then deletes both "Pair i" rows, for i = 1, 2, ...
            QMap<int, int> pairs, kills;
            for (const auto &r : rowsOf(fx.catalogue(), "SELECT Category FROM Category")) {
                const QString v = r[0].toString();
                if (v.startsWith("Pair "))
                    ++pairs[v.mid(5).toInt()];
                else if (v.startsWith("Kill "))
                    ++kills[v.mid(5).toInt()];
            }
            int deleted = 0;
            for (int i = 1; i <= 400; ++i) {
                QVERIFY2(pairs.value(i) == 0 || pairs.value(i) == 2, qPrintable(QString("Pair %1").arg(i)));
                if (pairs.value(i) == 0)
                    QCOMPARE(++deleted, i); // only ever the first ones, in order
            }
            QVERIFY(deleted > 0);
            QVERIFY2(kills.size() == deleted || kills.size() == deleted + 1, qPrintable(QString::number(kills.size())));
            for (int i = 1; i <= kills.size(); ++i)
                QCOMPARE(kills.value(i), 1);
        }
    }

    void conversionLeavesTheOriginalOrTheWholeCatalogue()
    {
        // Any bytes that start like an Access file; the tables are made up.
        QByteArray original("\0\1\0\0Standard Jet DB\0", 20);
        for (int i = 0; original.size() < 4 * 1024 * 1024; ++i)
            original += QByteArray::number(qint64(i) * 7919);
        const QString writer = QCoreApplication::applicationDirPath() + "/crashwriter";
        const auto layOriginal = [&](const QTemporaryDir &dir) {
            QFile f(dir.filePath("Cinefile.mdb"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(original);
        };
        const auto convert = [&](const QString &file) {
            QProcess p;
            p.start(writer, {file, "convert"});
            return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        };
        const auto converted = [&](const QString &file) {
            return rowsOf(file, "SELECT count(*) FROM Main").value(0).value(0).toInt() == 20000
                && rowsOf(file, "PRAGMA integrity_check").value(0).value(0).toString() == "ok";
        };
        const auto bytes = [](const QString &file) {
            QFile f(file);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };

        // How long one whole conversion takes here.
        QElapsedTimer whole;
        {
            QTemporaryDir dir;
            layOriginal(dir);
            QProcess p;
            p.start(writer, {dir.filePath("Cinefile.mdb"), "convert"});
            QVERIFY(p.waitForReadyRead(20000));
            whole.start();
            QVERIFY(p.waitForFinished(60000) && p.exitCode() == 0);
        }
        // The last kills come after the end, to see the finished state too.
        const int duration = int(whole.elapsed()) * 11 / 10;

        int before = 0, after = 0;
        for (int round = 0; round < 12; ++round) {
            QTemporaryDir dir;
            layOriginal(dir);
            const QString file = dir.filePath("Cinefile.mdb");
            QProcess p;
            p.start(writer, {file, "convert"});
            QVERIFY(p.waitForReadyRead(20000));
            QTest::qWait(int(QRandomGenerator::global()->bounded(duration * round / 12, duration * (round + 1) / 12 + 1)));
            if (p.state() != QProcess::NotRunning) {
                ::kill(pid_t(p.processId()), SIGKILL);
                QVERIFY(p.waitForFinished(10000));
            }

            // Cinefile.mdb is the untouched Access file or the whole new catalogue;
            // a copy named as the original is always all of it.
            const QStringList kept = QDir(dir.path()).entryList({"Cinefile (Access original*"}, QDir::Files);
            for (const QString &k : kept)
                QCOMPARE(bytes(dir.filePath(k)), original);
            if (bytes(file) == original) {
                ++before;
            } else {
                ++after;
                QVERIFY(converted(file));
                QVERIFY(!kept.isEmpty());
            }
            // The next start finishes the job and leaves no work file behind.
            if (bytes(file) == original)
                QVERIFY(convert(file));
            QVERIFY(converted(file));
            for (const QString &f : QDir(dir.path()).entryList(QDir::Files))
                QVERIFY2(f == "Cinefile.mdb" || f.startsWith("Cinefile (Access original"), qPrintable(f));
        }
        qInfo("conversion of %d ms killed 12 times: %d before, %d after", duration, before, after);
    }
};

QTEST_MAIN(TstCrashSafety)
#include "tst_crash_safety.moc"
