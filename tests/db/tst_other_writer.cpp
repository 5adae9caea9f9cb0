// Another program writes to the catalogue all the while: Repair/Compact,
// Delete All Records, the upgrade and the CSV transfers keep the file's lock
// from their first step to their last, so every film the other program was
// told is stored is in the file afterwards, and the file passes its check.
#include "support/TestSupport.h"

#include "app/ModMain.h"
#include "db/Connection.h"
#include "db/Covers.h"
#include "db/CsvTransfer.h"
#include "db/Upgrade.h"
#include "session/CatalogueSession.h"

#include <QImage>
#include <QProcess>
#include <QSet>
#include <QThread>
#include <QtTest>

#include <unistd.h>

using namespace testsupport;
using feedback::Answer;
namespace fbt = feedback::testing;

namespace {

QList<db::Film> films(int n)
{
    QList<db::Film> out;
    for (int i = 1; i <= n; ++i) {
        db::Film f = film(QString::number(i).rightJustified(6, '0'), QString("Film %1").arg(i));
        f[db::Col::Description] = QString(400, QChar('a' + i % 26)); // a file large enough to take a while
        out << f;
    }
    return out;
}

// The other program (tests/support/steadywriter): one film at a time, each in
// a connection and a transaction of its own, as a tool run once per film.
class Writer {
public:
    Writer(const QString &file, const QString &prefix) : m_prefix(prefix)
    {
        m_process.start(REELQUIST_STEADY_WRITER, {file, prefix});
        if (!m_process.waitForStarted(10000))
            qFatal("the other program did not start");
        waitStored(2);
    }
    ~Writer() { stop(); }

    // Waits until it has stored `more` films more.
    void waitStored(int more)
    {
        const qsizetype wanted = stored.size() + more;
        QElapsedTimer t;
        t.start();
        while (stored.size() < wanted && t.elapsed() < 30000) {
            m_process.waitForReadyRead(200);
            readLines();
        }
    }
    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.closeWriteChannel();
        m_process.waitForFinished(30000);
        readLines();
    }
    // Its films that are not in the file.
    QList<long> missingFrom(const QString &file) const
    {
        const QSet<long> there = present(file);
        QList<long> missing;
        for (long n : stored)
            if (!there.contains(n))
                missing << n;
        return missing;
    }
    QSet<long> present(const QString &file) const
    {
        QSet<long> there;
        for (const QVariantList &row :
             rowsOf(file, QString("SELECT MediaNo FROM Main WHERE MediaNo LIKE '%1%'").arg(m_prefix)))
            there.insert(row[0].toString().mid(m_prefix.size()).toLong());
        return there;
    }

    QList<long> stored;
    QStringList refused;

private:
    void readLines()
    {
        while (m_process.canReadLine()) {
            const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
            if (line.startsWith("stored "))
                stored << line.mid(7).toLong();
            else if (line.startsWith("refused "))
                refused << line;
        }
    }
    QString m_prefix;
    QProcess m_process;
};

// A pause at the points where a lost lock would let the other program in.
void pauseAt(int ms)
{
    QThread::msleep(ulong(ms));
}

QString check(const QString &file)
{
    return rowsOf(file, "PRAGMA integrity_check").value(0).value(0).toString();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

class TstOtherWriter : public QObject {
    Q_OBJECT

private slots:
    void cleanup()
    {
        db::maintenance::stepHook = nullptr;
        db::upgrade::pointHook = nullptr;
    }

    void repairCompactLosesNoWriteOfAnotherProgram()
    {
        Fixture fx;
        fx.lay(films(1500));
        fx.session().InitializeDatabase();
        Writer writer(fx.catalogue(), "W");
        db::maintenance::stepHook = [](db::maintenance::Step s) {
            if (s == db::maintenance::Step::BackupWritten || s == db::maintenance::Step::Compacted)
                pauseAt(400);
        };
        for (int round = 0; round < 3; ++round)
            fx.session().commands().RepairDatabase(false);
        db::maintenance::stepHook = nullptr;
        writer.waitStored(3);
        writer.stop();
        QVERIFY2(writer.missingFrom(fx.catalogue()).isEmpty(),
                 qPrintable(QString("%1 of %2 films stored meanwhile are lost")
                                .arg(writer.missingFrom(fx.catalogue()).size())
                                .arg(writer.stored.size())));
        QCOMPARE(check(fx.catalogue()), QString("ok"));
        QCOMPARE(fx.scalar("SELECT count(*) FROM Main WHERE MediaNo NOT LIKE 'W%'").toInt(), 1500);
        QCOMPARE(fx.endProgramCalls(), 0);
    }

    void deleteAllLosesNoWriteMadeAfterIt()
    {
        Fixture fx;
        fx.lay(films(1500));
        fx.session().InitializeDatabase();
        Writer writer(fx.catalogue(), "W");
        db::maintenance::stepHook = [](db::maintenance::Step s) {
            if (s == db::maintenance::Step::BackupWritten || s == db::maintenance::Step::Compacted)
                pauseAt(400);
        };
        fbt::answerNext(Answer::Yes);
        fbt::answerNext(Answer::Yes);
        QVERIFY(fx.session().commands().DeleteAllRecords());
        db::maintenance::stepHook = nullptr;
        writer.waitStored(3);
        writer.stop();
        // The films stored before the deletion went with it; every one stored after it is there.
        const QSet<long> there = writer.present(fx.catalogue());
        const qsizetype first = std::find_if(writer.stored.begin(), writer.stored.end(),
                                             [&](long n) { return there.contains(n); })
                                - writer.stored.begin();
        QVERIFY(first < writer.stored.size());
        for (qsizetype i = first; i < writer.stored.size(); ++i)
            QVERIFY2(there.contains(writer.stored[i]),
                     qPrintable(QString("film %1, stored after the deletion, is lost").arg(writer.stored[i])));
        QCOMPARE(check(fx.catalogue()), QString("ok"));
        QCOMPARE(fx.scalar("SELECT count(*) FROM Main WHERE MediaNo NOT LIKE 'W%'").toInt(), 0);
    }

    void theUpgradeLosesNoWriteOfAnotherProgram()
    {
        Fixture fx;
        layLayout(fx.catalogue(), films(1500), 4, 4);
        Writer writer(fx.catalogue(), "W");
        db::upgrade::pointHook = [](db::upgrade::Point p) {
            if (p != db::upgrade::Point::Committed)
                pauseAt(400);
        };
        fx.session().InitializeDatabase();
        db::upgrade::pointHook = nullptr;
        writer.waitStored(3);
        writer.stop();
        QVERIFY(!fbt::boxes().isEmpty());
        QVERIFY2(fbt::boxes().first().text.contains("has been brought up to date"),
                 qPrintable(fbt::boxes().first().text));
        QCOMPARE(fx.endProgramCalls(), 0);
        QVERIFY(writer.missingFrom(fx.catalogue()).isEmpty());
        QCOMPARE(check(fx.catalogue()), QString("ok"));
        QCOMPARE(rowsOf(fx.catalogue(), "PRAGMA user_version").value(0).value(0).toInt(), db::upgrade::kLatestVersion);
    }

    // Links in the folder of covers to the catalogue itself and to its
    // journal are never opened: the import keeps its lock throughout.
    void aCsvTransferLosesNoWriteOfAnotherProgram()
    {
        Fixture fx;
        fx.lay(films(300));
        fx.session().InitializeDatabase();
        db::Connection &c = fx.session().connection();
        // A file of three films and their covers: a picture, a link to the
        // catalogue (a second name of the same file) and one to its journal.
        const auto lay = [&](int round) {
            const QString csv = fx.dir() + QString("/in%1.csv").arg(round);
            const QString n = QString("R%1-").arg(round);
            writeFile(csv, QString("MediaNo,Title\r\n" + n + "1,Imported 1\r\n" + n + "2,Imported 2\r\n" + n
                                   + "3,Imported 3\r\n")
                               .toUtf8());
            const QString folder = db::covers::folderBeside(csv);
            QDir().mkpath(folder);
            QImage picture(40, 60, QImage::Format_RGB32);
            picture.fill(Qt::darkRed);
            picture.save(folder + "/" + n + "1.png");
            ::link(QFile::encodeName(fx.catalogue()).constData(),
                   QFile::encodeName(folder + "/" + n + "2.jpg").constData());
            QFile::link(fx.catalogue() + "-journal", folder + "/" + n + "3.jpg");
            return csv;
        };

        Writer writer(fx.catalogue(), "W");
        for (int round = 0; round < 2; ++round) {
            const db::csv::ExportResult out = db::csv::exportView(c, *db::viewForField("Title"), fx.dir() + "/out.csv",
                                                                  [](qint64, qint64) {
                                                                      pauseAt(50);
                                                                      return true;
                                                                  });
            QVERIFY(out.rows >= 300);
            const db::csv::ImportPlan plan = db::csv::planImport(lay(round));
            QVERIFY(!plan.coversFolder.isEmpty());
            const db::csv::ImportSummary in = db::csv::importFile(c, plan, [](qint64, qint64) {
                pauseAt(300); // asked before each picture, while the import's transaction is open
                return true;
            });
            QCOMPARE(in.imported, 3);
            QCOMPARE(in.coversTaken, 1);
            QCOMPARE(in.coversRefused, 2);
        }
        writer.waitStored(3);
        writer.stop();
        QVERIFY(writer.missingFrom(fx.catalogue()).isEmpty());
        QCOMPARE(check(fx.catalogue()), QString("ok"));
        QCOMPARE(fx.scalar("SELECT count(*) FROM Main WHERE Title LIKE 'Imported %'").toInt(), 6);
    }
};

QTEST_MAIN(TstOtherWriter)
#include "tst_other_writer.moc"
