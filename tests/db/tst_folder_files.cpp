// A folder of pictures from elsewhere (the covers beside a CSV file) is read
// only where that is safe: plain files inside the folder, none of the
// catalogue's own, bounded before they are read.
#include "support/TestSupport.h"

#include "db/Connection.h"
#include "db/Covers.h"
#include "db/CsvTransfer.h"
#include "db/FolderFiles.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace testsupport;

namespace {

QByteArray picture(Qt::GlobalColor colour)
{
    QImage image(30, 45, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    image.save(&b, "PNG");
    return bytes;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

class TstFolderFiles : public QObject {
    Q_OBJECT

private slots:
    // One entry named like a film's cover in the folder beside the CSV file.
    void onlyPlainFilesInsideTheFolderBecomeCovers_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("taken");
        QTest::newRow("a picture") << "picture" << true;
        QTest::newRow("a link to a picture in the folder") << "link inside" << true;
        QTest::newRow("a link to a picture outside the folder") << "link outside" << false;
        QTest::newRow("a link to /dev/zero") << "link to /dev/zero" << false;
        QTest::newRow("a named pipe") << "pipe" << false;
        QTest::newRow("a folder") << "folder" << false;
        QTest::newRow("a file past the bound") << "huge" << false;
        QTest::newRow("a second name of the catalogue") << "hard link to the catalogue" << false;
        QTest::newRow("a link to the catalogue") << "link to the catalogue" << false;
        QTest::newRow("a link to the catalogue's journal") << "link to the journal" << false;
    }
    void onlyPlainFilesInsideTheFolderBecomeCovers()
    {
        QFETCH(QString, entry);
        QFETCH(bool, taken);
        Fixture fx;
        fx.lay();
        const QString csv = fx.dir() + "/films.csv";
        writeFile(csv, "MediaNo,Title\r\n000001,Casablanca\r\n");
        const QString folder = db::covers::folderBeside(csv);
        QVERIFY(QDir().mkpath(folder));
        const QString name = folder + "/000001.png";
        writeFile(fx.dir() + "/elsewhere.png", picture(Qt::red));
        if (entry == "picture") {
            writeFile(name, picture(Qt::blue));
        } else if (entry == "link inside") {
            QVERIFY(QDir().mkpath(folder + "/pictures"));
            writeFile(folder + "/pictures/casablanca.png", picture(Qt::blue));
            QVERIFY(QFile::link("pictures/casablanca.png", name));
        } else if (entry == "link outside") {
            QVERIFY(QFile::link("../elsewhere.png", name));
        } else if (entry == "link to /dev/zero") {
            QVERIFY(QFile::link("/dev/zero", name));
        } else if (entry == "pipe") {
            QCOMPARE(::mkfifo(QFile::encodeName(name).constData(), 0600), 0);
        } else if (entry == "folder") {
            QVERIFY(QDir().mkpath(name));
        } else if (entry == "huge") {
            QFile f(name);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(picture(Qt::blue));
            QVERIFY(f.resize(db::covers::kLargestInput + 1)); // a sparse file: takes no room
        } else if (entry == "hard link to the catalogue") {
            QCOMPARE(::link(QFile::encodeName(fx.catalogue()).constData(), QFile::encodeName(name).constData()), 0);
        } else if (entry == "link to the catalogue") {
            QVERIFY(QFile::link(fx.catalogue(), name));
        } else if (entry == "link to the journal") {
            QVERIFY(QFile::link(fx.catalogue() + "-journal", name));
        }
        db::Connection c;
        c.open(fx.catalogue());
        QElapsedTimer took;
        took.start();
        const db::csv::ImportSummary s = db::csv::importFile(c, db::csv::planImport(csv));
        QVERIFY(took.elapsed() < 20000);
        QCOMPARE(s.imported, 1);
        QCOMPARE(s.coversTaken, taken ? 1 : 0);
        const std::optional<db::covers::Cover> cover = db::covers::read(c, 1);
        QCOMPARE(bool(cover), taken);
        if (cover)
            QCOMPARE(db::covers::decode(cover->image).pixel(0, 0), QColor(Qt::blue).rgb());
    }

    // Reading a second name of the catalogue is refused without opening it:
    // the write lock this program holds stays held (another program cannot
    // take it), where an open and close of the file would have dropped it.
    void theCataloguesLockStaysHeld()
    {
        Fixture fx;
        fx.lay();
        const QString folder = fx.dir() + "/pictures";
        QVERIFY(QDir().mkpath(folder));
        QCOMPARE(::link(QFile::encodeName(fx.catalogue()).constData(),
                        QFile::encodeName(folder + "/000001.jpg").constData()),
                 0);
        db::Connection c;
        c.open(fx.catalogue());
        db::Transaction writing(c);
        c.execute("INSERT INTO Main (MediaNo, Title) VALUES ('000002', 'Being written')");
        const db::FolderFiles files(folder, c.path());
        QCOMPARE(files.names(), QStringList{"000001.jpg"});
        QString why;
        QVERIFY(!files.read("000001.jpg", db::covers::kLargestInput, &why));
        QCOMPARE(why, QString("it is the catalogue's own file"));
        QProcess other;
        other.start(REELQUIST_LOCK_HOLDER, {fx.catalogue()});
        QVERIFY(other.waitForStarted());
        other.closeWriteChannel();
        QVERIFY(other.waitForFinished(10000));
        QCOMPARE(other.readAllStandardOutput(), QByteArray()); // it never said "held"
        QCOMPARE(other.exitCode(), 1);
    }

    // Paths inside the folder are read however deep; none leads out of it.
    void aPathNeverLeadsOutOfTheFolder_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("read");
        QTest::newRow("a file in a sub-folder") << "pictures/a.png" << true;
        QTest::newRow("up and back in") << "pictures/../pictures/a.png" << true;
        QTest::newRow("up and out") << "../outside.png" << false;
        QTest::newRow("an absolute path") << "/etc/passwd" << false;
        QTest::newRow("a folder linked from outside") << "linked/a.png" << false;
    }
    void aPathNeverLeadsOutOfTheFolder()
    {
        QFETCH(QString, path);
        QFETCH(bool, read);
        QTemporaryDir dir;
        const QString folder = dir.filePath("folder");
        QVERIFY(QDir().mkpath(folder + "/pictures"));
        QVERIFY(QDir().mkpath(dir.filePath("other")));
        writeFile(folder + "/pictures/a.png", "inside");
        writeFile(dir.filePath("outside.png"), "outside");
        writeFile(dir.filePath("other/a.png"), "outside");
        QVERIFY(QFile::link(dir.filePath("other"), folder + "/linked"));
        const db::FolderFiles files(folder);
        QCOMPARE(files.names(), QStringList{"linked"}); // a link is listed; what it leads to is checked on reading
        const std::optional<QByteArray> bytes = files.read(path, 1000);
        QCOMPARE(bool(bytes), read);
        if (bytes)
            QCOMPARE(*bytes, QByteArray("inside"));
    }
};

QTEST_MAIN(TstFolderFiles)
#include "tst_folder_files.moc"
