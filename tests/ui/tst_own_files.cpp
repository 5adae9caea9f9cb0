// No file the user names for writing is ever one of the catalogue's own:
// Save Cover As, the CSV export, a report saved as PDF or printed to a file
// refuse the catalogue, its journal, Cinefile.BAK, the templates and the
// copies kept beside it, by any name or link, and leave them as they were.
#include "support/TestSupport.h"

#include "app/ModMain.h"
#include "db/Connection.h"
#include "db/Covers.h"
#include "db/CsvTransfer.h"
#include "db/OwnFiles.h"
#include "reports/EngineError.h"
#include "reports/ReportRenderer.h"
#include "session/CatalogueSession.h"
#include "ui/main/CoverBox.h"
#include "ui/main/FrmMain.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPrinter>
#include <QtTest>

#include <unistd.h>

using namespace testsupport;
namespace fbt = feedback::testing;

namespace {

QByteArray bytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}

void writeFile(const QString &path, const QByteArray &content)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}

} // namespace

class TstOwnFiles : public QObject {
    Q_OBJECT

    std::unique_ptr<Fixture> fx;
    QTemporaryDir elsewhere;

    // The name the user gives, made as the row says; "" when it cannot be made here.
    QString named(const QString &how)
    {
        const QString dir = fx->dir() + "/";
        if (how == "the catalogue")
            return fx->catalogue();
        if (how == "the catalogue by another spelling of its folder")
            return dir + "./../" + QFileInfo(fx->dir()).fileName() + "/Cinefile.mdb";
        if (how == "a link to the catalogue elsewhere") {
            QFile::link(fx->catalogue(), elsewhere.filePath("link.jpg"));
            return elsewhere.filePath("link.jpg");
        }
        if (how == "a second name of the catalogue elsewhere") {
            ::link(QFile::encodeName(fx->catalogue()).constData(),
                   QFile::encodeName(elsewhere.filePath("second.jpg")).constData());
            return elsewhere.filePath("second.jpg");
        }
        if (how == "its journal")
            return fx->catalogue() + "-journal";
        if (how == "its write-ahead log")
            return fx->catalogue() + "-wal";
        for (const char *name :
             {"Cinefile.BAK", "Cinefile1.Rpt", "Cinefile2.Rpt", "Cinefile (before upgrade to 5).mdb"})
            if (how == QLatin1String(name)) {
                writeFile(dir + name, "kept");
                return dir + name;
            }
        return {};
    }

private slots:
    void init()
    {
        fx = std::make_unique<Fixture>();
        fx->lay({film("000001", "Casablanca")});
        {
            db::Connection c;
            c.open(fx->catalogue());
            QImage image(30, 45, QImage::Format_RGB32);
            image.fill(Qt::blue);
            db::covers::write(c, 1, *db::covers::fromImage(image).cover);
        }
        fx->openMain();
        fbt::reset();
    }
    void cleanup() { fx.reset(); }

    void theCataloguesOwnFilesAreNeverWritten_data()
    {
        QTest::addColumn<QString>("how");
        for (const char *how :
             {"the catalogue", "the catalogue by another spelling of its folder", "a link to the catalogue elsewhere",
              "a second name of the catalogue elsewhere", "its journal", "its write-ahead log", "Cinefile.BAK",
              "Cinefile1.Rpt", "Cinefile2.Rpt", "Cinefile (before upgrade to 5).mdb"})
            QTest::newRow(how) << QString(how);
    }
    void theCataloguesOwnFilesAreNeverWritten()
    {
        QFETCH(QString, how);
        const QString path = named(how);
        const QByteArray before = bytes(path), catalogue = bytes(fx->catalogue());
        QVERIFY(!db::ownfiles::refusalToWrite(path, "the cover").isEmpty());

        // Save Cover As...
        auto *cover = fx->main()->findChild<CoverBox *>();
        QVERIFY(cover);
        fbt::chooseFileNext(path);
        cover->saveCoverAs();
        QCOMPARE(fbt::boxes().size(), 1);
        QVERIFY2(fbt::lastBox().text.contains("The cover was not saved."), qPrintable(fbt::lastBox().text));
        QVERIFY(fbt::lastBox().text.contains(how.contains("catalogue") ? "is the catalogue itself"
                                                                       : "one of The Reelquist's own files"));

        // The CSV export.
        db::Connection &c = fx->session().connection();
        QVERIFY(!errorOf([&] { db::csv::exportView(c, *db::viewForField("Title"), path); }).isEmpty());

        // A report saved as PDF, and printed to a PDF file.
        reports::RunSettings settings;
        settings.templatePath = REELQUIST_DATA_DIR "/reports/Cinefile2.Rpt";
        const reports::PreparedReport report = reports::prepareReport(c, settings);
        QString refused;
        try {
            reports::renderToPdf(report, path);
        } catch (const reports::EngineError &e) {
            refused = e.text();
        }
        QVERIFY2(refused.contains(path), qPrintable(refused));
        QPrinter printer;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        refused.clear();
        try {
            reports::printReport(report, printer);
        } catch (const reports::EngineError &e) {
            refused = e.text();
        }
        QVERIFY(!refused.isEmpty());

        QCOMPARE(bytes(path), before);
        QCOMPARE(bytes(fx->catalogue()), catalogue);
        QCOMPARE(fx->endProgramCalls(), 0);
    }

    // Beside them, any other name is written as before.
    void anotherFileIsWritten()
    {
        const QString path = elsewhere.filePath("Casablanca.png");
        fbt::chooseFileNext(path);
        fx->main()->findChild<CoverBox *>()->saveCoverAs();
        QVERIFY(fbt::boxes().isEmpty());
        QCOMPARE(db::covers::decode(bytes(path)).pixel(0, 0), QColor(Qt::blue).rgb());
        QVERIFY(db::ownfiles::refusalToWrite(elsewhere.filePath("Cinefile.mdb"), "the cover").isEmpty());
        QVERIFY(db::ownfiles::refusalToWrite(fx->dir() + "/Films.csv", "the entries").isEmpty());
    }
};

QTEST_MAIN(TstOwnFiles)
#include "tst_own_files.moc"
