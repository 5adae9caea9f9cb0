// Every way the program writes to the catalogue, refused three ways: the
// catalogue on a read-only disk, on a disk with no room left, and held locked
// by another program. Each write must say what failed in plain words, claim
// no success, and leave what was stored exactly as it was.
//
// The small disks are real file systems (tmpfs) mounted in a mount namespace
// private to this test, so nothing outside it sees them.
#include "support/TestSupport.h"

#include "session/CatalogueSession.h"

#include "app/ModMain.h"
#include "db/Connection.h"
#include "db/CsvTransfer.h"
#include "db/DbError.h"
#include "db/MainTable.h"
#include "reports/EngineError.h"
#include "reports/FrmReportTitle.h"
#include "reports/ReportRenderer.h"
#include "ui/lookup/FrmLookup.h"
#include "ui/main/FrmMain.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

using namespace testsupport;
using feedback::Answer;
namespace fbt = feedback::testing;

namespace {

bool g_canMount = false;

bool writeProcFile(const char *path, const QByteArray &text)
{
    const int fd = ::open(path, O_WRONLY);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, text.constData(), size_t(text.size())) == text.size();
    ::close(fd);
    return ok;
}

// Must run before any thread starts: a user namespace can only be entered by
// a single-threaded process.
bool enterPrivateMountNamespace()
{
    if (::unshare(CLONE_NEWNS) != 0) {
        // Not allowed to as we are: a user namespace of our own gives the right.
        const uid_t uid = ::getuid();
        const gid_t gid = ::getgid();
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return false;
        writeProcFile("/proc/self/setgroups", "deny");
        if (!writeProcFile("/proc/self/uid_map", QByteArray::number(uid).prepend("0 ").append(" 1"))
            || !writeProcFile("/proc/self/gid_map", QByteArray::number(gid).prepend("0 ").append(" 1")))
            return false;
    }
    return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

// A small file system of its own, which can be filled up or made read-only.
class SmallDisk {
public:
    SmallDisk()
    {
        QByteArray dir = QDir::tempPath().toLocal8Bit() + "/reelquist-disk-XXXXXX";
        if (!::mkdtemp(dir.data()))
            return;
        m_path = QString::fromLocal8Bit(dir);
        m_mounted = ::mount("tmpfs", dir.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=8m") == 0;
    }
    ~SmallDisk()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_path).constData(), MNT_DETACH);
        if (!m_path.isEmpty())
            QDir().rmdir(m_path);
    }
    bool mounted() const { return m_mounted; }
    QString path() const { return m_path; }

    bool makeReadOnly(bool readOnly = true)
    {
        return ::mount(nullptr, QFile::encodeName(m_path).constData(), nullptr,
                       MS_REMOUNT | (readOnly ? MS_RDONLY : 0), nullptr)
            == 0;
    }
    // Takes every free byte.
    bool fill()
    {
        QFile f(filler());
        if (!f.open(QIODevice::WriteOnly))
            return false;
        const QByteArray block(64 * 1024, 'x');
        while (f.write(block) == block.size() && f.flush()) {
        }
        QByteArray byte("x");
        while (f.write(byte) == 1 && f.flush()) {
        }
        return true;
    }
    void unfill() { QFile::remove(filler()); }

private:
    QString filler() const { return m_path + QStringLiteral("/filler"); }
    QString m_path;
    bool m_mounted = false;
};

enum Fault { ReadOnlyDisk, FullDisk, HeldByAnother };

// Every table, every row, every value, in one list to compare.
QStringList dump(const QString &file)
{
    QStringList out;
    for (const QVariantList &table :
         rowsOf(file, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"))) {
        const QString t = table.value(0).toString();
        for (const QVariantList &row : rowsOf(file, QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(t))) {
            QStringList cells{t};
            for (const QVariant &v : row)
                cells << (v.isValid() ? v.toString() : QStringLiteral("<null>"));
            out << cells.join(QLatin1Char('|'));
        }
    }
    return out;
}

const QStringList kSuccessStatus{"Record Updated", "Record Added", "Record Add", "Record Deleted", "Database empty",
                                 "Repair/Compact Successful"};

} // namespace

class TstWriteFailures : public QObject {
    Q_OBJECT

private slots:
    void everyWriteSaysWhatFailedAndLosesNothing_data()
    {
        QTest::addColumn<QString>("write");
        QTest::addColumn<int>("fault");
        const QStringList writes{"save",        "insert",           "delete",       "lookup add", "lookup delete",
                                 "options at close", "report title", "repair", "delete all"};
        const std::pair<const char *, Fault> faults[] = {
            {"read-only disk", ReadOnlyDisk}, {"full disk", FullDisk}, {"held by another program", HeldByAnother}};
        for (const QString &write : writes)
            for (const auto &[name, fault] : faults)
                QTest::addRow("%s, %s", qPrintable(write), name) << write << int(fault);
    }

    void everyWriteSaysWhatFailedAndLosesNothing()
    {
        QFETCH(QString, write);
        QFETCH(int, fault);
        std::unique_ptr<SmallDisk> disk;
        if (fault != HeldByAnother) {
            if (!g_canMount)
                QSKIP("this system lets the test mount no file system of its own");
            disk = std::make_unique<SmallDisk>();
            QVERIFY(disk->mounted());
        }
        const auto fx = std::make_unique<Fixture>(disk ? disk->path() : QString());
        fx->lay({film("000001", "Alien"), film("000002", "Brazil", "Comedy"), film("000003", "Casablanca")},
                {"Actor One", "Actor Two"});
        const auto tidy = qScopeGuard([&] {
            if (disk)
                disk->makeReadOnly(false); // so the fixture can remove its files
        });
        const QStringList before = dump(fx->catalogue());
        QVERIFY(before.size() > 10);
        if (fault == ReadOnlyDisk)
            QVERIFY(disk->makeReadOnly());

        FrmMain *w = fx->openMain();
        QVERIFY(fbt::boxes().isEmpty());
        QCOMPARE(w->txtTitle->text(), QString("Alien"));

        QProcess holder;
        const auto letGo = qScopeGuard([&] {
            holder.kill();
            holder.waitForFinished();
        });
        if (fault == HeldByAnother) {
            holder.start(QCoreApplication::applicationDirPath() + "/lockholder", {fx->catalogue()});
            QVERIFY(holder.waitForReadyRead(10000));
            QCOMPARE(holder.readAll(), QByteArray("held\n"));
        }
        if (fault == FullDisk)
            QVERIFY(disk->fill());

        // The write, and what must still be on screen afterwards.
        std::unique_ptr<FrmLookup> lookup;
        std::unique_ptr<FrmReportTitle> title;
        if (write == "save") {
            w->txtTitle->setText("Alien 2");
            w->CmdUpdate->click();
            QVERIFY(w->RecordChanged);
            QCOMPARE(w->txtTitle->text(), QString("Alien 2"));
        } else if (write == "insert") {
            w->CmdAdd->click();
            w->txtTitle->setText("Heat");
            w->CmdAdd->click();
            QVERIFY(w->session().entries().InAddMode());
            QCOMPARE(w->txtTitle->text(), QString("Heat"));
        } else if (write == "delete") {
            fbt::answerNext(Answer::Yes);
            w->CmdDelete->click();
            QCOMPARE(w->txtTitle->text(), QString("Alien"));
        } else if (write == "lookup add" || write == "lookup delete") {
            lookup = std::make_unique<FrmLookup>(FrmLookup::Category, w->session(), w);
            lookup->Form_Load();
            lookup->show();
            if (write == "lookup add") {
                lookup->CmdAdd->click();
                lookup->valueBox()->setEditText("Kammerspiel");
                lookup->CmdAdd->click();
                QVERIFY(!items(w->CmbCategory).contains("Kammerspiel"));
                QVERIFY(!items(lookup->valueBox()).contains("Kammerspiel"));
            } else {
                lookup->valueBox()->setCurrentIndex(lookup->valueBox()->findText("Comedy"));
                fbt::answerNext(Answer::Yes);
                lookup->CmdDelete->click();
                QVERIFY(items(w->CmbCategory).contains("Comedy"));
                QVERIFY(items(lookup->valueBox()).contains("Comedy"));
            }
        } else if (write == "options at close") {
            w->mnuOptionsBookmark->trigger();
            w->close();
        } else if (write == "report title") {
            title = std::make_unique<FrmReportTitle>(w->session(), w);
            title->Form_Load();
            title->show();
            title->txtReportTitle->setText("Other Films");
            title->CmdUpdate->click();
            QVERIFY(!kSuccessStatus.contains(title->lblMsgBar1->text()));
            QCOMPARE(title->txtReportTitle->text(), QString("Other Films"));
        } else if (write == "repair") {
            fbt::answerNext(Answer::Yes);
            w->mnuRepairDatabase->trigger();
            QCOMPARE(fx->endProgramCalls(), 0);
            QCOMPARE(w->txtTitle->text(), QString("Alien")); // the old file is open again
            QVERIFY(!QFile::exists(fx->dir() + "/Cinefile.BAK"));
            QVERIFY(!QFile::exists(fx->dir() + "/CinefileREBUILT.mdb"));
        } else if (write == "delete all") {
            fbt::answerNext(Answer::Yes);
            fbt::answerNext(Answer::Yes);
            w->mnuFileDeleteAll->trigger();
            QCOMPARE(w->lblMsgBar3->text(), QString("3 Movies "));
        } else {
            QFAIL("unknown write");
        }

        if (fault == HeldByAnother) {
            holder.closeWriteChannel();
            QVERIFY(holder.waitForFinished(10000));
            QCOMPARE(holder.exitCode(), 0);
        }
        if (fault == FullDisk)
            disk->unfill();

        // Said in plain words, and nothing claimed.
        const char *words = fault == ReadOnlyDisk ? "read-only" : fault == FullDisk ? "disk is full" : "another program";
        QStringList texts;
        for (const auto &b : fbt::boxes())
            texts << b.text;
        QVERIFY2(!texts.isEmpty(), "no message at all");
        if (qEnvironmentVariableIsSet("SHOW_TEXTS"))
            qInfo().noquote() << texts.join("\n---\n");
        QVERIFY2(texts.join("\n").contains(words), qPrintable(texts.join("\n---\n")));
        for (const QString &t : texts)
            QVERIFY2(!t.contains("Successfully") && !t.startsWith("Record "), qPrintable(t));
        QVERIFY2(!kSuccessStatus.contains(w->lblMsgBar1->text()), qPrintable(w->lblMsgBar1->text()));

        // Nothing stored has changed, and the file is sound.
        QCOMPARE(dump(fx->catalogue()), before);
        QCOMPARE(fx->scalar("PRAGMA integrity_check").toString(), QString("ok"));
    }

    void aWriteRetriedAfterTheFaultIsStored_data()
    {
        QTest::addColumn<QString>("write");
        QTest::newRow("save") << "save";
        QTest::newRow("insert") << "insert";
    }
    void aWriteRetriedAfterTheFaultIsStored()
    {
        QFETCH(QString, write);
        if (!g_canMount)
            QSKIP("this system lets the test mount no file system of its own");
        SmallDisk disk;
        QVERIFY(disk.mounted());
        Fixture fx(disk.path());
        fx.lay({film("000001", "Alien")});
        FrmMain *w = fx.openMain();
        QVERIFY(disk.fill());
        if (write == "insert")
            w->CmdAdd->click();
        w->txtTitle->setText("Heat");
        QPushButton *button = write == "insert" ? w->CmdAdd : w->CmdUpdate;
        button->click();
        QVERIFY(fbt::lastBox().text.contains("disk is full"));
        disk.unfill(); // room is made
        button->click();
        QCOMPARE(fx.scalar("SELECT count(*) FROM Main WHERE Title = 'Heat'").toInt(), 1);
        QCOMPARE(fx.scalar("SELECT count(*) FROM Main").toInt(), write == "insert" ? 2 : 1);
    }

    // A CSV export or a PDF that meets a full disk: the failure is said, and
    // a good earlier file of that name stays as it was, with nothing beside it.
    void anExportThatMeetsAFullDiskKeepsTheEarlierFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("CSV export") << "csv";
        QTest::newRow("PDF of a report") << "pdf";
    }
    void anExportThatMeetsAFullDiskKeepsTheEarlierFile()
    {
        QFETCH(QString, kind);
        if (!g_canMount)
            QSKIP("this system lets the test mount no file system of its own");
        SmallDisk disk;
        QVERIFY(disk.mounted());
        Fixture fx;
        QList<db::Film> films;
        for (int i = 1; i <= 400; ++i)
            films << film(QString::number(i).rightJustified(6, '0'), QString("Film %1").arg(i));
        for (db::Film &f : films)
            f[db::Col::Description] = QString(2000, 'd');
        fx.lay(films);
        for (const char *name : {"Cinefile1.Rpt", "Cinefile2.Rpt"})
            QVERIFY(QFile::copy(QStringLiteral(REELQUIST_DATA_DIR "/reports/") + name, fx.dir() + "/" + name));
        fx.openMain();
        const QString out = disk.path() + "/films." + kind;
        const auto write = [&] {
            if (kind == "csv") {
                db::csv::exportView(fx.session().connection(), *db::viewForField("Title"), out);
            } else {
                reports::RunSettings s;
                s.templatePath = fx.dir() + "/Cinefile1.Rpt";
                s.sortFields = QStringList{"+{Main.Title}"};
                reports::renderToPdf(reports::prepareReport(fx.session().connection(), s), out);
            }
        };
        write();
        const QByteArray earlier = [&] {
            QFile f(out);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        QVERIFY(earlier.size() > 100000);
        QVERIFY(disk.fill()); // then 64 KiB of room are given back: less than the file needs
        QFile filler(disk.path() + "/filler");
        QVERIFY(filler.resize(std::max<qint64>(0, filler.size() - 64 * 1024)));
        QString error;
        try {
            write();
        } catch (const db::DbError &e) {
            error = e.description();
        } catch (const reports::EngineError &e) {
            error = e.text();
        }
        QVERIFY2(error.contains("disk is full") || error.contains("No space"), qPrintable(error));
        QVERIFY2(error.contains("kept as it was"), qPrintable(error));
        QFile f(out);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), earlier);
        QCOMPARE(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList({"filler", "films." + kind}));
    }
};

int main(int argc, char *argv[])
{
    g_canMount = enterPrivateMountNamespace();
    QApplication app(argc, argv);
    TstWriteFailures test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_write_failures.moc"
