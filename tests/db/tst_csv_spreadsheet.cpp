// The program's CSV files as spreadsheet users open them: LibreOffice Calc,
// headless, opens an export, keeps every formula-like value as text, saves it
// as a spreadsheet (.ods and .xlsx) and back as CSV, and the import of that
// file gives back every film. Skipped, saying so, where LibreOffice is absent.
#include "support/TestSupport.h"

#include "db/CatalogueSchema.h"
#include "db/Connection.h"
#include "db/CsvTransfer.h"
#include "db/MainTable.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace testsupport;

namespace {

// Films that hold what spreadsheets change: formulas, numbers with leading
// zeros, signs, apostrophes, accents, line breaks, quotes and separators.
QList<db::Film> films()
{
    return {
        {"000018", "DVD", "***½", "=HYPERLINK(\"http://x\",\"y\")", "Drama", "15", "=1+1", "-1", "-30-"},
        {"000007", "VHS", "*", "+1+1", "Comedy", "18", "@SUM(1,1)", "=cmd|' /C calc'!A0", "+1"},
        {"000100", "Blu-r", "", "'Round Midnight", "Jazz", "PG", "Dexter Gordon", "''=x", "007"},
        {"000019", "DVD", "****", "Amélie", "Comédie", "15", "Audrey Tautou", "Zoë Ölund",
         "\"Quoted\", with a comma; and a semicolon\r\nLine two\tand a tab\nLine three"},
        {"001984", "DVD", "**", "1984", "Drama", "18", "John Hurt", "", "0.50"},
        {"A-7", "4K", "", "  blanks around  ", "", "", "", "", "@"},
    };
}

QStringList rowsAsText(const QString &catalogue, bool asCalcSavesThem = false)
{
    // A spreadsheet keeps no difference between an empty text and a Null.
    // LibreOffice saves a line break inside a value as LF alone, and drops a
    // tab inside a value when it saves from .ods: that much of a film is the
    // spreadsheet's to change, and is left out of the comparison.
    QStringList out;
    for (const QVariantList &r : rowsOf(catalogue, "SELECT " + db::mainColumnNames().join(", ") + " FROM Main ORDER BY MediaNo")) {
        QStringList cells;
        for (const QVariant &v : r) {
            QString text = v.toString();
            if (asCalcSavesThem)
                text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).remove(QLatin1Char('\t'));
            cells << text;
        }
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

} // namespace

class TstCsvSpreadsheet : public QObject {
    Q_OBJECT

    QString soffice;
    QTemporaryDir work;

    // Converts files with LibreOffice into `format` in `outDir`; its own
    // profile in the work folder, so no user's settings count.
    void convert(const QStringList &files, const QString &format, const QString &outDir)
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        QStringList args{"-env:UserInstallation=file://" + work.filePath("profile"), "--headless", "--norestore",
                         "--infilter=CSV:44,34,76,1", "--convert-to", format, "--outdir", outDir};
        p.start(soffice, args + files);
        QVERIFY2(p.waitForFinished(240000), "LibreOffice did not finish");
        QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0, p.readAll().constData());
    }

private slots:
    void initTestCase()
    {
        soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
        if (soffice.isEmpty())
            QSKIP("LibreOffice (soffice) is not installed: the spreadsheet round trips are not tried. "
                  "scripts/setup.sh --tests installs it (libreoffice-calc-nogui).");
        QVERIFY(work.isValid());
    }

    void exportThroughASpreadsheetAndBackKeepsEveryFilm()
    {
        Fixture fx;
        fx.lay(films());
        const QString csv = work.filePath("films.csv");
        {
            db::Connection c;
            c.open(fx.catalogue());
            db::csv::exportView(c, *db::viewForField("Title"), csv);
        }
        // The export opened as a spreadsheet, saved as one, and saved back as CSV.
        convert({csv}, "ods", work.path());
        convert({csv}, "xlsx", work.path());
        QVERIFY(QFile::rename(work.filePath("films.ods"), work.filePath("from-ods.ods")));
        QVERIFY(QFile::rename(work.filePath("films.xlsx"), work.filePath("from-xlsx.xlsx")));
        convert({work.filePath("from-ods.ods"), work.filePath("from-xlsx.xlsx")},
                "csv:Text - txt - csv (StarCalc):44,34,76,1", work.filePath("back"));

        for (const char *name : {"from-ods", "from-xlsx"}) {
            const QString back = work.filePath(QStringLiteral("back/%1.csv").arg(QLatin1String(name)));
            QFile f(back);
            QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(back));
            const QString saved = QString::fromUtf8(f.readAll());
            // No formula ran: the spreadsheet kept the texts, marked, and no results.
            QVERIFY2(saved.contains("'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")"), qPrintable(saved));
            QVERIFY2(saved.contains("'=cmd|' /C calc'!A0"), qPrintable(saved));
            QVERIFY2(saved.contains("'000018"), qPrintable(saved));
            QVERIFY2(!saved.contains("Err:") && !saved.contains("#NAME"), qPrintable(saved));
            const QStringList cells = saved.split(QRegularExpression("[,\r\n]"));
            QVERIFY2(!cells.contains("y") && !cells.contains("2"), qPrintable(saved));

            const QString empty = work.filePath(QStringLiteral("%1.mdb").arg(QLatin1String(name)));
            db::createCatalogue(empty);
            db::Connection c;
            c.open(empty);
            const db::csv::ImportPlan plan = db::csv::planImport(back);
            QVERIFY(plan.ownLayout);
            const db::csv::ImportSummary s = db::csv::importFile(c, plan);
            QCOMPARE(s.imported, qint64(films().size()));
            QCOMPARE(s.replacedCharacters + s.valuesCut + s.numbered, qint64(0));
            c.close();
            QCOMPARE(rowsAsText(empty, true), rowsAsText(fx.catalogue(), true));
        }
    }
};

QTEST_MAIN(TstCsvSpreadsheet)
#include "tst_csv_spreadsheet.moc"
