// Catalogue entries to and from CSV files: the reader and writer, export,
// the import's plan and the import itself, and the catalogue tool's options.
#include "support/TestSupport.h"

#include "db/Connection.h"
#include "db/Csv.h"
#include "db/Covers.h"
#include "db/CsvTransfer.h"
#include "db/DbError.h"
#include "db/MainTable.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtTest>

using namespace testsupport;
using db::csv::Target;

namespace {

const QString kNull = QStringLiteral("<null>");

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every record of a file, a Null shown as <null>.
QList<QStringList> records(const QString &path, char *separator = nullptr, qsizetype *replaced = nullptr)
{
    db::csv::Reader in(path);
    if (separator)
        *separator = in.separator();
    QList<QStringList> out;
    while (in.next()) {
        QStringList r;
        for (int i = 0; i < in.count(); ++i)
            r << (in.isNull(i) ? kNull : in.text(i, replaced));
        out << r;
    }
    return out;
}

// Rows of table Main in the given order, Nulls as invalid variants.
QList<QVariantList> mainRows(const QString &file, const QString &order = "rowid")
{
    return rowsOf(file, "SELECT " + db::mainColumnNames().join(", ") + " FROM Main ORDER BY " + order);
}

QStringList column(const QString &file, const QString &sql)
{
    QStringList out;
    for (const QVariantList &r : rowsOf(file, sql))
        out << (r.value(0).isNull() ? kNull : r.value(0).toString());
    return out;
}

db::csv::ImportSummary importInto(const QString &catalogue, const QString &csv, bool renumber = false,
                                  const db::csv::Progress &progress = {}, bool trial = false)
{
    db::Connection c;
    c.open(catalogue);
    db::csv::ImportPlan plan = db::csv::planImport(csv);
    plan.renumberDuplicates = renumber;
    return db::csv::importFile(c, plan, progress, trial);
}

// Entries that hold everything a CSV file can make hard.
QList<db::Film> hardFilms()
{
    db::Film nulls;
    nulls[db::Col::MediaNo] = "000003";
    nulls[db::Col::Title] = "Only a title";
    db::Film empties{"000004", "", "", "Empty texts", "", "", "", "", ""};
    db::Film casablanca = film("000001", "Casablanca");
    casablanca[db::Col::Year] = "1942";
    casablanca[db::Col::Director] = "Michael Curtiz";
    casablanca[db::Col::RunningTime] = "102";
    casablanca[db::Col::Seen] = "2026-11-30";
    casablanca[db::Col::Barcode] = "0012569123453";
    return {
        casablanca,
        {"000002", "DVD", "***½", "\"Quoted\", with a comma", "Film-Noir", "PG", "Zoë Ölund", "Ångström, A.",
         "Line one\r\nline two\nline three; \"quoted\"\ttab"},
        nulls,
        empties,
        {"000042", "VHS", "*", "  blanks around  ", "Drama", "R", "Émile", "O'Brien", QString(100000, QChar(0x00E9))},
        {"A-7", "4K", "", "Überfall", "Crime", "18", "=1+1", "", "Ends with a quote\""},
        // What a spreadsheet would take for a formula or a number, and apostrophes of their own.
        {"000005", "DVD", "-", "+1", "-30-", "@x", "'Round Midnight", "''=x", "007"},
        {"000006", "DVD", "", "=HYPERLINK(\"http://x\",\"y\")", "", "", "=cmd|' /C calc'!A0", "@SUM(1,1)", "\t=1+1"},
    };
}

} // namespace

class TstCsv : public QObject {
    Q_OBJECT

private slots:
    void valuesAreWrittenAsRfc4180Has_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QByteArray>("written");
        QTest::newRow("plain") << QByteArray("Casablanca") << QByteArray("Casablanca");
        QTest::newRow("comma") << QByteArray("Bogart, Humphrey") << QByteArray("\"Bogart, Humphrey\"");
        QTest::newRow("quote") << QByteArray("The \"Third\" Man") << QByteArray("\"The \"\"Third\"\" Man\"");
        QTest::newRow("line feed") << QByteArray("a\nb") << QByteArray("\"a\nb\"");
        QTest::newRow("carriage return") << QByteArray("a\r\nb") << QByteArray("\"a\r\nb\"");
        QTest::newRow("blank at an end") << QByteArray(" a") << QByteArray("\" a\"");
        QTest::newRow("empty text") << QByteArray("") << QByteArray("\"\"");
        QTest::newRow("semicolon is plain") << QByteArray("a;b") << QByteArray("a;b");
        QTest::newRow("utf-8 as it is") << QByteArray("Zo\xc3\xab") << QByteArray("Zo\xc3\xab");
    }
    void valuesAreWrittenAsRfc4180Has()
    {
        QFETCH(QByteArray, value);
        QFETCH(QByteArray, written);
        QByteArray out;
        db::csv::appendField(out, value);
        QCOMPARE(out, written);
    }

    // What a spreadsheet would take for a formula or a number gets an
    // apostrophe in front; taking it off gives back every value.
    void spreadsheetFormulasAndNumbersAreMarkedAsText_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("written");
        QTest::newRow("formula") << "=HYPERLINK(\"http://x\",\"y\")"
                                 << QByteArray("\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\"");
        QTest::newRow("plus") << "+1+1" << QByteArray("'+1+1");
        QTest::newRow("minus") << "-30-" << QByteArray("'-30-");
        QTest::newRow("at") << "@SUM(1,1)" << QByteArray("\"'@SUM(1,1)\"");
        QTest::newRow("tab") << "\t=1+1" << QByteArray("'\t=1+1");
        QTest::newRow("carriage return") << "\r=1" << QByteArray("\"'\r=1\"");
        QTest::newRow("dde") << "=cmd|' /C calc'!A0" << QByteArray("'=cmd|' /C calc'!A0");
        QTest::newRow("media number") << "000018" << QByteArray("'000018");
        QTest::newRow("two zeros") << "00" << QByteArray("'00");
        QTest::newRow("an apostrophe of its own before a formula") << "'=1" << QByteArray("''=1");
        QTest::newRow("and before a number") << "''000018" << QByteArray("'''000018");
        QTest::newRow("an apostrophe before a word stays") << "'Round Midnight" << QByteArray("'Round Midnight");
        QTest::newRow("apostrophes alone") << "''" << QByteArray("''");
        QTest::newRow("zero alone") << "0" << QByteArray("0");
        QTest::newRow("a number without leading zeros") << "1984" << QByteArray("1984");
        QTest::newRow("a fraction as a spreadsheet writes it") << "0.5" << QByteArray("0.5");
        QTest::newRow("a fraction closing in zero") << "0.50" << QByteArray("'0.50");
        QTest::newRow("a point first") << ".5" << QByteArray("'.5");
        QTest::newRow("a point last") << "1." << QByteArray("'1.");
        QTest::newRow("an exponent") << "1e3" << QByteArray("'1e3");
        QTest::newRow("more digits than a spreadsheet keeps") << "1234567890123456" << QByteArray("'1234567890123456");
        QTest::newRow("a barcode's thirteen") << "4006381333931" << QByteArray("4006381333931");
        QTest::newRow("a number in a title") << "2001: A Space Odyssey" << QByteArray("2001: A Space Odyssey");
        QTest::newRow("a point alone") << "." << QByteArray(".");
        QTest::newRow("equals inside") << "x=1" << QByteArray("x=1");
        QTest::newRow("blank before a formula") << " =1" << QByteArray("\" =1\"");
        QTest::newRow("empty") << "" << QByteArray("\"\"");
    }
    void spreadsheetFormulasAndNumbersAreMarkedAsText()
    {
        QFETCH(QString, value);
        QFETCH(QByteArray, written);
        QByteArray out;
        db::csv::appendValue(out, value.toUtf8());
        QCOMPARE(out, written);
        // Read back as the file has it, then without the mark.
        QTemporaryDir dir;
        writeFile(dir.filePath("v.csv"), "v\r\n" + out + "\r\n");
        const QList<QStringList> rows = records(dir.filePath("v.csv"));
        QCOMPARE(db::csv::withoutTextMark(rows.value(1).value(0)), value);
    }

    // The encoding is found from the file: a byte-order mark, UTF-16's zero
    // bytes, UTF-8 when every byte of it is, else Windows-1252. What the
    // encoding cannot read is counted.
    void encodingsAreFoundAndRead_data()
    {
        using E = db::csv::Encoding;
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<E>("encoding");
        QTest::addColumn<bool>("mark");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("replaced");
        const auto utf16 = [](const QString &text, bool little, bool mark) {
            QByteArray out = mark ? QByteArray(little ? "\xff\xfe" : "\xfe\xff") : QByteArray();
            for (QChar c : text) {
                const char lo = char(c.unicode() & 0xff), hi = char(c.unicode() >> 8);
                out.append(little ? lo : hi);
                out.append(little ? hi : lo);
            }
            return out;
        };
        const QString text = QStringLiteral("Title\r\nAm\u00e9lie \U0001F3AC \u20ac\r\n");
        QTest::newRow("UTF-8") << text.toUtf8() << E::Utf8 << false << "Amélie 🎬 €" << 0;
        QTest::newRow("UTF-8, byte-order mark") << "\xef\xbb\xbf" + text.toUtf8() << E::Utf8 << true << "Amélie 🎬 €" << 0;
        QTest::newRow("UTF-16 LE, byte-order mark") << utf16(text, true, true) << E::Utf16LE << true << "Amélie 🎬 €" << 0;
        QTest::newRow("UTF-16 BE, byte-order mark") << utf16(text, false, true) << E::Utf16BE << true << "Amélie 🎬 €" << 0;
        QTest::newRow("UTF-16 LE without") << utf16(text, true, false) << E::Utf16LE << false << "Amélie 🎬 €" << 0;
        QTest::newRow("UTF-16, half a pair and a byte cut off")
            << utf16(QStringLiteral("Title\r\nA") + QChar(0xD83C) + QStringLiteral("B\r\n"), true, true) + "x"
            << E::Utf16LE << true << "A\uFFFDB" << 1;
        QTest::newRow("Windows-1252") << QByteArray("Title\r\nAm\xe9lie \x93quoted\x94 \x80 \x81\r\n")
                                      << E::Windows1252 << false << "Amélie “quoted” € \u0081" << 0;
        // Past the first block of the file: the whole file is looked at.
        QTest::newRow("Windows-1252 late in a large file")
            << QByteArray("Title\r\n") + QByteArray(3 << 20, 'a') + "\r\nAm\xe9lie\r\n" << E::Windows1252 << false
            << QString(3 << 20, 'a') << 0;
        // A character across two blocks of the file is still UTF-8.
        QTest::newRow("UTF-8 across a block's end")
            << QByteArray("Title\r\n") + QByteArray((1 << 20) - 8, 'a') + "\xc3\xa9\xe2\x82\xac\r\n" << E::Utf8 << false
            << QString((1 << 20) - 8, 'a') + "é€" << 0;
    }
    void encodingsAreFoundAndRead()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(db::csv::Encoding, encoding);
        QFETCH(bool, mark);
        QFETCH(QString, value);
        QFETCH(int, replaced);
        QTemporaryDir dir;
        const QString path = dir.filePath("in.csv");
        writeFile(path, bytes);
        const db::csv::DetectedEncoding found = db::csv::detectEncoding(path);
        QCOMPARE(found.encoding, encoding);
        QCOMPARE(found.byteOrderMark, mark);
        db::csv::Reader in(path);
        QCOMPARE(in.encoding(), encoding);
        QVERIFY(in.next());
        QCOMPARE(in.texts(), QStringList{"Title"});
        QVERIFY(in.next());
        qsizetype bad = 0;
        QCOMPARE(in.text(0, &bad), value);
        QCOMPARE(bad, qsizetype(replaced));
        while (in.next()) {
        }
        QCOMPARE(in.position(), in.size());
    }

    void hostileFilesReadAsTheirRecords_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QList<QStringList>>("expected");
        QTest::addColumn<char>("separator");
        QTest::addColumn<int>("replaced");
        using R = QList<QStringList>;
        QTest::newRow("byte-order mark, CRLF") << QByteArray("\xef\xbb\xbfTitle,Rated\r\nAlien,15\r\n")
                                               << R{{"Title", "Rated"}, {"Alien", "15"}} << ',' << 0;
        QTest::newRow("semicolons") << QByteArray("Title;Plot\nAlien;\"In space, no one; hears\"\n")
                                    << R{{"Title", "Plot"}, {"Alien", "In space, no one; hears"}} << ';' << 0;
        QTest::newRow("tabs") << QByteArray("Title\tGenre\nAlien, the film\tHorror\n")
                              << R{{"Title", "Genre"}, {"Alien, the film", "Horror"}} << '\t' << 0;
        QTest::newRow("separator inside quotes is not counted")
            << QByteArray("\"a;b;c\",d\n\"e;f\",g\n") << R{{"a;b;c", "d"}, {"e;f", "g"}} << ',' << 0;
        QTest::newRow("quotes doubled, line breaks inside")
            << QByteArray("a,b\n\"say \"\"hi\"\"\",\"one\r\ntwo\nthree\rfour\"\n")
            << R{{"a", "b"}, {"say \"hi\"", "one\r\ntwo\nthree\rfour"}} << ',' << 0;
        QTest::newRow("null and empty text") << QByteArray("a,b,c\n,\"\",x\n")
                                             << R{{"a", "b", "c"}, {kNull, "", "x"}} << ',' << 0;
        QTest::newRow("short and long records") << QByteArray("a,b,c\n1\n1,2,3,4\n")
                                                << R{{"a", "b", "c"}, {"1"}, {"1", "2", "3", "4"}} << ',' << 0;
        QTest::newRow("lone CRs, no end at the end") << QByteArray("a,b\r1,2\r3,4")
                                                     << R{{"a", "b"}, {"1", "2"}, {"3", "4"}} << ',' << 0;
        QTest::newRow("blank lines passed over") << QByteArray("a,b\n\n1,2\r\n\r\n")
                                                 << R{{"a", "b"}, {"1", "2"}} << ',' << 0;
        QTest::newRow("text after a closing quote, quote inside a value")
            << QByteArray("a,b\n\"x\"y,5\"6\n") << R{{"a", "b"}, {"xy", "5\"6"}} << ',' << 0;
        QTest::newRow("a NUL") << QByteArray("a,b\nx\0y,2\n", 10) << R{{"a", "b"}, {"x\uFFFDy", "2"}} << ',' << 1;
        QTest::newRow("not UTF-8 is Windows-1252") << QByteArray("a,b\nCaf\xe9,\xc3\x28\xff\n")
                                                   << R{{"a", "b"}, {"Café", "Ã(ÿ"}} << ',' << 0;
        QTest::newRow("cut-off character at the end") << QByteArray("a\n\xe2\x82")
                                                      << R{{"a"}, {"â‚"}} << ',' << 0;
    }
    void hostileFilesReadAsTheirRecords()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QList<QStringList>, expected);
        QFETCH(char, separator);
        QFETCH(int, replaced);
        QTemporaryDir dir;
        const QString path = dir.filePath("in.csv");
        writeFile(path, bytes);
        char sep = 0;
        qsizetype bad = 0;
        QCOMPARE(records(path, &sep, &bad), expected);
        QCOMPARE(sep, separator);
        QCOMPARE(bad, qsizetype(replaced));
    }

    void recordsKnowTheirLinesAndAQuoteNeverClosedIsNamed()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("in.csv");
        writeFile(path, "a,b\r\n1,\"two\r\nlines\"\r\n\r\n3,4\r\n5,\"never closed\r\n6,7\r\n");
        db::csv::Reader in(path);
        QList<qint64> lines;
        QString error;
        try {
            while (in.next())
                lines << in.line();
        } catch (const db::DbError &e) {
            error = e.description();
        }
        QCOMPARE(lines, QList<qint64>({1, 2, 5}));
        QCOMPARE(error, QString("Line 6: a value in quotes is never closed."));
    }

    void aLongValueAcrossTheReadBlocksIsReadWhole()
    {
        // Enough rows that the long value begins in one block of the file and ends in the next.
        QTemporaryDir dir;
        const QString path = dir.filePath("in.csv");
        QByteArray bytes("n,text\r\n");
        int rows = 0;
        while (bytes.size() < (1 << 20) - 50000) {
            bytes += QByteArray::number(++rows) + ",row\r\n";
        }
        QByteArray cell;
        for (int i = 0; i < 100000 / 4; ++i)
            cell += i % 1000 == 0 ? "a\"\"\n" : "abcd";
        bytes += "long,\"" + cell + "\"\r\nafter,1\r\n";
        writeFile(path, bytes);
        db::csv::Reader in(path);
        QVERIFY(in.next());
        for (int i = 0; i < rows; ++i)
            QVERIFY(in.next());
        QVERIFY(in.next());
        QCOMPARE(in.text(0), QString("long"));
        QCOMPARE(in.bytes(1).toByteArray(), QByteArray(cell).replace("\"\"", "\""));
        QCOMPARE(in.text(1).size(), 100000 - 25);
        QVERIFY(in.next());
        QCOMPARE(in.line(), qint64(rows + 2 + 25 + 1));
        QCOMPARE(in.text(0), QString("after"));
        QVERIFY(!in.next());
    }

    void binaryFilesAreRefused()
    {
        QTemporaryDir dir;
        Fixture fx;
        fx.lay({film("000001", "Alien")});
        QVERIFY(errorOf([&] { db::csv::planImport(fx.catalogue()); }).contains("is not a text file"));
        QVERIFY(errorOf([&] { db::csv::planImport(dir.filePath("missing.csv")); }).contains("could not be read"));
        writeFile(dir.filePath("empty.csv"), "");
        QVERIFY(errorOf([&] { db::csv::planImport(dir.filePath("empty.csv")); }).contains("is empty"));
    }

    void ratingsBecomeStars_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("outOf");
        QTest::addColumn<QString>("stars");
        QTest::newRow("7 of 10") << "7" << 10 << "***½";
        QTest::newRow("7/10 written") << "7/10" << 5 << "***½";
        QTest::newRow("4 of 5") << "4" << 5 << "****";
        QTest::newRow("4/5 written") << " 4 / 5 " << 10 << "****";
        QTest::newRow("half up") << "3.75" << 5 << "****";
        QTest::newRow("below a half down") << "7.4" << 10 << "***½";
        QTest::newRow("decimal comma") << "8,5" << 10 << "****½";
        QTest::newRow("a quarter is half a star") << "0.25" << 5 << "½";
        QTest::newRow("full marks") << "10" << 10 << "*****";
        QTest::newRow("zero") << "0" << 10 << "";
        QTest::newRow("past the scale stays") << "6" << 5 << "6";
        QTest::newRow("stars stay") << "***½" << 10 << "***½";
        QTest::newRow("words stay") << "great" << 10 << "great";
        QTest::newRow("negative stays") << "-1" << 10 << "-1";
    }
    void ratingsBecomeStars()
    {
        QFETCH(QString, text);
        QFETCH(int, outOf);
        QFETCH(QString, stars);
        QCOMPARE(db::csv::ratingStars(text, outOf), stars);
    }

    void columnsAreMatchedByTheirNames_data()
    {
        QTest::addColumn<QString>("header");
        QTest::addColumn<QStringList>("targets");
        QTest::newRow("the program's own") << db::csv::csvNames().join(',') << db::mainColumnNames();
        QTest::newRow("the program's own before the film's facts")
            << db::mainColumnNames(1).join(',') << db::mainColumnNames(1);
        QTest::newRow("captions and case")
            << "MEDIANO NO.,media type,Leading Actor,supporting actor,TITLE"
            << QStringList{"MediaNo", "MediaType", "Actor1", "Actor2", "Title"};
        QTest::newRow("other programs")
            << "Film Title,Genre,MPAA Rating,Cast,Summary,Format,Your Rating,Year,Media Number"
            << QStringList{"Title", "Category", "Rated", "Cast", "Description", "MediaType", "Rating", "Year", "MediaNo"};
        QTest::newRow("others' names give way to the program's")
            << "Genre,Category,Actors,Actor1,Plot,Certification"
            << QStringList{"", "Category", "", "Actor1", "Description", "Rated"};
        QTest::newRow("each field once") << "Title,Movie,Name,Medium,Format"
                                         << QStringList{"Title", "", "", "MediaType", ""};
    }
    void columnsAreMatchedByTheirNames()
    {
        QFETCH(QString, header);
        QFETCH(QStringList, targets);
        QTemporaryDir dir;
        writeFile(dir.filePath("in.csv"), header.toUtf8() + "\r\n");
        const db::csv::ImportPlan plan = db::csv::planImport(dir.filePath("in.csv"));
        QStringList got;
        for (const db::csv::ColumnPlan &c : plan.columns)
            got << db::csv::targetName(c.target);
        QCOMPARE(got, targets);
        QCOMPARE(plan.ownLayout, targets == db::mainColumnNames() || targets == db::mainColumnNames(1));
    }

    void aChosenTargetLeavesTheColumnThatHadIt()
    {
        QTemporaryDir dir;
        writeFile(dir.filePath("in.csv"), "Title,Cast,Notes,Star\r\n");
        db::csv::ImportPlan plan = db::csv::planImport(dir.filePath("in.csv"));
        QCOMPARE(plan.columns[1].target, Target::Cast);
        plan.setTarget(3, Target::Actor1);
        QCOMPARE(plan.columns[1].target, Target::None);
        plan.setTarget(2, Target::Title);
        QCOMPARE(plan.columns[0].target, Target::None);
        plan.setTarget(1, Target::Cast);
        QCOMPARE(plan.columns[3].target, Target::None);
        QCOMPARE(plan.columnOf(Target::Title), 2);
    }

    void exportThenImportIntoAnEmptyCatalogueGivesTheSameRows()
    {
        Fixture fx;
        fx.lay(hardFilms());
        const QString csv = fx.dir() + "/films.csv";
        {
            db::Connection c;
            c.open(fx.catalogue());
            const db::csv::ExportResult r = db::csv::exportView(c, *db::viewForField("Title"), csv);
            QCOMPARE(r.rows, qint64(hardFilms().size()));
            QVERIFY(!r.cancelled);
        }
        const QByteArray bytes = readFile(csv);
        QVERIFY(bytes.startsWith("MediaNo,MediaType,Rating,Title,Category,Rated,Actor1,Actor2,Description,Year,"
                                 "Director,Running Time,Seen,Barcode\r\n"));
        QVERIFY(bytes.contains("\r\n'000003,,,Only a title,,,,,,,,,,\r\n"));
        QVERIFY(bytes.contains("\r\n'000004,\"\",\"\",Empty texts,\"\",\"\",\"\",\"\",\"\",,,,,\r\n"));
        QVERIFY(bytes.contains("\r\n'000005,DVD,'-,'+1,'-30-,'@x,'Round Midnight,'''=x,'007,,,,,\r\n"));
        // The facts: numbers as numbers, the day seen as YYYY-MM-DD, a barcode's leading zero kept.
        QVERIFY(bytes.contains(",1942,Michael Curtiz,102,2026-11-30,'0012569123453\r\n"));
        // For Excel, the same with a byte-order mark in front.
        {
            db::Connection c;
            c.open(fx.catalogue());
            db::csv::ExportOptions excel;
            excel.byteOrderMark = true;
            db::csv::exportView(c, *db::viewForField("Title"), fx.dir() + "/excel.csv", {}, excel);
        }
        QCOMPARE(readFile(fx.dir() + "/excel.csv"), "\xef\xbb\xbf" + bytes);

        const QString empty = fx.dir() + "/Empty.mdb";
        db::createCatalogue(empty);
        const db::csv::ImportSummary s = importInto(empty, csv);
        QCOMPARE(s.imported, qint64(hardFilms().size()));
        QCOMPARE(s.valuesCut + s.numbered + s.duplicates.size() + s.replacedCharacters, qint64(0));
        QCOMPARE(mainRows(empty), mainRows(fx.catalogue(), "Title, MediaNo"));
        QCOMPARE(s.firstFilmId, 1);
    }

    void aCriteriaSetExportsItsRowsInItsOrder()
    {
        Fixture fx;
        fx.lay({film("000001", "Alien"), film("000002", "Brazil"), film("000003", "Casablanca")});
        const QString csv = fx.dir() + "/some.csv";
        db::Connection c;
        c.open(fx.catalogue());
        const db::csv::ExportResult r = db::csv::exportRows(c, {3, 99, 1}, csv);
        QCOMPARE(r.rows, 2);
        const QList<QStringList> rows = records(csv);
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[1][3], QString("Casablanca"));
        QCOMPARE(rows[2][3], QString("Alien"));
    }

    void anotherProgramsExportIsImportedAsTheMainWindowWouldStoreIt()
    {
        Fixture fx;
        fx.lay({film("000040", "Already here")});
        const QString csv = QStringLiteral(REELQUIST_SOURCE_DIR "/tests/db/data/films-from-a-spreadsheet.csv");
        const db::csv::ImportPlan plan = db::csv::planImport(csv);
        QCOMPARE(plan.separator, ';');
        QVERIFY(!plan.ownLayout);
        QCOMPARE(plan.sample.size(), 4);
        QCOMPARE(plan.sample[1][0], QString("The \"Third\" Man"));
        QCOMPARE(plan.columns[plan.columnOf(Target::Rating)].ratingOutOf, 10);
        QCOMPARE(plan.columnOf(Target::Year), 1);

        const db::csv::ImportSummary s = importInto(fx.catalogue(), csv);
        QCOMPARE(s.imported, 4);
        QCOMPARE(s.numbered, 4);
        QCOMPARE(s.valuesCut, 2); // Blu-ray and 4K UHD, as a media type
        const QList<QVariantList> rows = mainRows(fx.catalogue());
        QCOMPARE(rows.size(), 5);
        const auto text = [](const QVariant &v) { return v.isNull() ? kNull : v.toString(); };
        QStringList got;
        for (const QVariantList &r : rows.mid(1)) {
            QStringList cells;
            for (const QVariant &v : r)
                cells << text(v);
            got << cells.join('|');
        }
        QCOMPARE(got, QStringList({
                          "000041|DVD|****½|Casablanca|Romance|PG|Humphrey Bogart|Ingrid Bergman|"
                          "A nightclub owner; an old flame.|1942|<null>|<null>|<null>|<null>",
                          "000042|Blu-r|****|The \"Third\" Man|Film Noir|PG|Joseph Cotten|Orson Welles|"
                          "Vienna after the war.\r\nRuins and zithers.|1949|<null>|<null>|<null>|<null>",
                          "000043|VHS|***½|Metropolis|Science Fiction|U|Brigitte Helm|<null>|<null>|1927|<null>|<null>|"
                          "<null>|<null>",
                          "000044|4K UH|<null>|Amélie|Comedy|15|Audrey Tautou|Mathieu Kassovitz|"
                          "A shy waitress in Montmartre.|2001|<null>|<null>|<null>|<null>",
                      }));
        QCOMPARE(s.firstFilmId, 2);
        QCOMPARE(s.lookupsAdded[0], QStringList({"Humphrey Bogart", "Ingrid Bergman", "Joseph Cotten", "Orson Welles",
                                                 "Brigitte Helm", "Audrey Tautou", "Mathieu Kassovitz"}));
        QCOMPARE(s.lookupsAdded[1], QStringList({"Film Noir"}));
        QCOMPARE(s.lookupsAdded[2], QStringList());
        QCOMPARE(s.lookupsAdded[3], QStringList({"4K UH"}));
        QCOMPARE(column(fx.catalogue(), "SELECT Category FROM Category WHERE Category = 'FILM NOIR'"),
                 QStringList({"Film Noir"}));
    }

    void mediaNumbersAreGivenAndDuplicatesSkippedOrRenumbered_data()
    {
        QTest::addColumn<bool>("renumber");
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QStringList>("duplicates");
        // Stored 000005 and 000010; the file's largest number is 12.
        QTest::newRow("skipped") << false
                                 << QStringList{"000013 A", "000007 B", "000014 E", "000012 F"}
                                 << QStringList{"4 000010 ", "5 000007 "};
        QTest::newRow("renumbered") << true
                                    << QStringList{"000013 A", "000007 B", "000014 C", "000015 D", "000016 E",
                                                   "000012 F"}
                                    << QStringList{"4 000010 000014", "5 000007 000015"};
    }
    void mediaNumbersAreGivenAndDuplicatesSkippedOrRenumbered()
    {
        QFETCH(bool, renumber);
        QFETCH(QStringList, stored);
        QFETCH(QStringList, duplicates);
        Fixture fx;
        fx.lay({film("000005", "Five"), film("000010", "Ten")});
        const QString csv = fx.dir() + "/in.csv";
        writeFile(csv, "Media No.,Title\r\n,A\r\n7,B\r\n000010,C\r\n7,D\r\n\"\",E\r\n12,F\r\n");
        const db::csv::ImportSummary s = importInto(fx.catalogue(), csv, renumber);
        QStringList got;
        for (const QVariantList &r : mainRows(fx.catalogue()).mid(2))
            got << r[0].toString() + ' ' + r[3].toString();
        QCOMPARE(got, stored);
        QStringList dups;
        for (const db::csv::Duplicate &d : s.duplicates)
            dups << QStringLiteral("%1 %2 %3").arg(d.line).arg(d.mediaNo, d.newMediaNo);
        QCOMPARE(dups, duplicates);
        QCOMPARE(s.numbered, 2);
        QCOMPARE(s.rows, 6);
    }

    void valuesAreCutAsAnUpdateCutsThemAndLookupsGrowAsTheEditorsStoreThem()
    {
        Fixture fx;
        fx.lay({}, {"Zoë Ölund"});
        const QString longActor = "Maximilian Alexander von Longname-Smith"; // 39 characters
        const QString csv = fx.dir() + "/in.csv";
        writeFile(csv, ("Title,Category,Rated,MediaType,Actor1,Actor2,Description\r\n"
                        "One,drama,PG-13X,Laserdisc," + longActor + ",ZOË ÖLUND," + QString(5000, 'x') + "\r\n"
                        "Two,Film Noir Classics Extended,TV-MA,LASERDISC,zoë ölund," + longActor + ",\r\n"
                        + QString(300, 'T') + ",Film Noir Classics,tv-ma,laser,New One,new one,\r\n")
                           .toUtf8());
        const db::csv::ImportSummary s = importInto(fx.catalogue(), csv);
        QCOMPARE(s.imported, 3);
        // Laserdisc, the long actor and the long category twice each; PG-13X is kept whole in the entry.
        QCOMPARE(s.valuesCut, 6);
        QCOMPARE(column(fx.catalogue(), "SELECT Category || '|' || MediaType || '|' || Actor1 || '|' || Rated "
                                        "FROM Main ORDER BY rowid"),
                 QStringList({"drama|Laser|Maximilian Alexander von Longn|PG-13X", "Film Noir Class|LASER|zoë ölund|TV-MA",
                              "Film Noir Class|laser|New One|tv-ma"}));
        QCOMPARE(column(fx.catalogue(), "SELECT length(Title) || ' ' || ifnull(length(Description), 'null') FROM Main ORDER BY rowid"),
                 QStringList({"3 5000", "3 null", "300 null"}));
        QCOMPARE(s.lookupsAdded[0], QStringList({longActor, "New One"}));
        QCOMPARE(s.lookupsAdded[1], QStringList({"Film Noir Class"}));
        QCOMPARE(s.lookupsAdded[2], QStringList({"TV-MA"}));
        QCOMPARE(s.lookupsAdded[3], QStringList({"Laser"}));
        QCOMPARE(column(fx.catalogue(), "SELECT count(*) FROM Actors"), QStringList({"3"}));
        // Each field cut is named, with its first value and what was kept of it.
        QStringList cuts;
        for (const db::csv::Cut &c : s.cuts)
            cuts << QStringLiteral("%1 %2 %3 %4>%5").arg(db::fieldCaption(c.field)).arg(c.count).arg(c.line).arg(c.value, c.stored);
        QCOMPARE(cuts, QStringList({"Media Type 2 2 Laserdisc>Laser", "Category 2 3 Film Noir Classics Extended>Film Noir Class",
                                    "Leading Actor 1 2 " + longActor + ">Maximilian Alexander von Longn",
                                    "Supporting Actor 1 3 " + longActor + ">Maximilian Alexander von Longn"}));
        const QStringList said = db::csv::describe(s);
        QVERIFY2(said.contains("2 values were cut to the 5 characters Media Type stores (line 2: Laserdisc \u2192 Laser)."),
                 qPrintable(said.join('\n')));
        QVERIFY(said.contains("2 values were cut to the 15 characters Category stores (line 3: Film Noir Classics "
                              "Extended \u2192 Film Noir Class)."));
    }

    // A file of titles without names, a "sep=" line, names over numbers: the
    // first row is taken for names only when it holds them, and the choice can be made.
    void theFirstRowIsTakenForNamesOnlyWhenItHoldsThem_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("header");
        QTest::addColumn<char>("separator");
        QTest::addColumn<QStringList>("columns"); // each as name=target
        QTest::addColumn<qint64>("firstSampleLine");
        QTest::addColumn<QStringList>("firstSample");
        QTest::newRow("titles, one a line") << QByteArray("Heat\r\nAlien\r\nBrazil\r\n") << false << ','
                                            << QStringList{"Column 1=Title"} << qint64(1) << QStringList{"Heat"};
        QTest::newRow("a title column") << QByteArray("Title\r\nHeat\r\nAlien\r\n") << true << ','
                                        << QStringList{"Title=Title"} << qint64(2) << QStringList{"Heat"};
        QTest::newRow("names over numbers") << QByteArray("Film name,Discs\nHeat,2\nAlien,1\n") << true << ','
                                            << QStringList{"Film name=", "Discs="} << qint64(2) << QStringList{"Heat", "2"};
        QTest::newRow("numbers and titles") << QByteArray("000018,Heat\n000019,Alien,DVD\n") << false << ','
                                            << QStringList{"Column 1=", "Column 2=", "Column 3="} << qint64(1)
                                            << QStringList{"000018", "Heat"};
        QTest::newRow("sep line") << QByteArray("sep=;\r\nTitle;Media Type\r\nHeat, the film;DVD\r\n") << true << ';'
                                  << QStringList{"Title=Title", "Media Type=MediaType"} << qint64(3)
                                  << QStringList{"Heat, the film", "DVD"};
        QTest::newRow("sep line, no names") << QByteArray("SEP=,\nHeat\nAlien\n") << false << ','
                                            << QStringList{"Column 1=Title"} << qint64(2) << QStringList{"Heat"};
    }

    void theFirstRowIsTakenForNamesOnlyWhenItHoldsThem()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, header);
        QFETCH(char, separator);
        QFETCH(QStringList, columns);
        QFETCH(qint64, firstSampleLine);
        QFETCH(QStringList, firstSample);
        Fixture fx;
        fx.lay();
        const QString csv = fx.dir() + "/in.csv";
        writeFile(csv, bytes);
        const db::csv::ImportPlan plan = db::csv::planImport(csv);
        QCOMPARE(plan.headerRow, header);
        QCOMPARE(plan.separator, separator);
        QStringList got;
        for (const db::csv::ColumnPlan &c : plan.columns)
            got << c.header + "=" + db::csv::targetName(c.target);
        QCOMPARE(got, columns);
        QCOMPARE(plan.sampleLines.value(0), firstSampleLine);
        QCOMPARE(plan.sample.value(0), firstSample);

        // Every row of entries is imported; the other choice takes the first row the other way.
        if (plan.columnOf(Target::Title) >= 0) {
            db::Connection c;
            c.open(fx.catalogue());
            const db::csv::ImportSummary trial = db::csv::importFile(c, plan, {}, true);
            QCOMPARE(trial.rows, qint64(bytes.count('\n') - (header ? 1 : 0) - (bytes.startsWith("sep") || bytes.startsWith("SEP") ? 1 : 0)));
            QCOMPARE(trial.imported, trial.rows);
            db::csv::ImportPlan other = db::csv::planImport(csv, 10, std::nullopt, !header);
            QCOMPARE(other.headerRow, !header);
            QCOMPARE(other.sample.size(), plan.sample.size() + (header ? 1 : -1));
        }
    }

    // Values lose the blanks around them (but for those the program's own
    // export keeps in quotes), and rows of another width are named by line.
    void valuesAreTrimmedAndRowsOfAnotherWidthAreNamed()
    {
        Fixture fx;
        fx.lay({}, {});
        const QString csv = fx.dir() + "/in.csv";
        writeFile(csv, "Title,Media Type,Category\r\n"
                       "Heat , VHS ,\"  Crime \"\r\n"
                       "Alien,VHS\r\n"
                       "Brazil,DVD,Comedy,1985,extra\r\n"
                       "Casablanca,VHS,Romance\r\n");
        const db::csv::ImportSummary s = importInto(fx.catalogue(), csv);
        QCOMPARE(s.imported, 4);
        QCOMPARE(column(fx.catalogue(), "SELECT Title || '|' || MediaType || '|' || ifnull(Category, '<null>') FROM Main ORDER BY rowid"),
                 QStringList({"Heat|VHS|Crime", "Alien|VHS|<null>", "Brazil|DVD|Comedy", "Casablanca|VHS|Romance"}));
        QCOMPARE(column(fx.catalogue(), "SELECT '[' || MediaType || ']' FROM MediaType WHERE MediaType LIKE '%VHS%'"),
                 QStringList({"[VHS]"}));
        QCOMPARE(s.shortRows.first, QList<qint64>({3}));
        QCOMPARE(s.longRows.first, QList<qint64>({4}));
        const QStringList said = db::csv::describe(s);
        QVERIFY2(said.contains("1 row has fewer values than the file has columns (line 3); the missing ones are left empty."),
                 qPrintable(said.join('\n')));
        QVERIFY(said.contains("1 row has more values than the file has columns (line 4); those past the last column are not imported."));

        // The program's own export keeps blanks in quotes; others are blanks around a value.
        Fixture own;
        own.lay();
        writeFile(csv, "MediaNo,MediaType,Rating,Title,Category,Rated,Actor1,Actor2,Description\r\n"
                       "000001,\" VHS\",,  Heat ,,,,,\"two lines \r\n\"\r\n");
        QCOMPARE(importInto(own.catalogue(), csv).imported, 1);
        QCOMPARE(column(own.catalogue(), "SELECT '[' || MediaType || '|' || Title || '|' || Description || ']' FROM Main"),
                 QStringList({"[ VHS|Heat|two lines \r\n]"}));
    }

    // The main window never stores an entry without a title: such rows are
    // stored only when the user says so, or left out.
    void rowsWithoutATitleAreStoredOnlyWhenTheUserSays_data()
    {
        QTest::addColumn<int>("untitled");
        QTest::addColumn<bool>("trial");
        QTest::addColumn<bool>("stopped");
        QTest::addColumn<qint64>("imported");
        QTest::addColumn<qint64>("stored");
        QTest::newRow("ask") << int(db::csv::Untitled::Ask) << false << true << qint64(0) << qint64(0);
        QTest::newRow("ask, trial") << int(db::csv::Untitled::Ask) << true << false << qint64(3) << qint64(0);
        QTest::newRow("import") << int(db::csv::Untitled::Import) << false << false << qint64(3) << qint64(3);
        QTest::newRow("skip") << int(db::csv::Untitled::Skip) << false << false << qint64(1) << qint64(1);
    }

    void rowsWithoutATitleAreStoredOnlyWhenTheUserSays()
    {
        QFETCH(int, untitled);
        QFETCH(bool, trial);
        QFETCH(bool, stopped);
        QFETCH(qint64, imported);
        QFETCH(qint64, stored);
        Fixture fx;
        fx.lay();
        const QString csv = fx.dir() + "/in.csv";
        writeFile(csv, "Title,Media Type\r\n,DVD\r\nHeat,VHS\r\n\"  \",VHS\r\n");
        db::Connection c;
        c.open(fx.catalogue());
        db::csv::ImportPlan plan = db::csv::planImport(csv);
        plan.untitled = db::csv::Untitled(untitled);
        const db::csv::ImportSummary s = db::csv::importFile(c, plan, {}, trial);
        QCOMPARE(s.untitledStopped, stopped);
        QCOMPARE(s.imported, imported);
        QCOMPARE(s.untitled.first, QList<qint64>({2, 4}));
        QCOMPARE(column(fx.catalogue(), "SELECT count(*) FROM Main"), QStringList({QString::number(stored)}));
        if (!stopped)
            QVERIFY(db::csv::describe(s).contains(
                db::csv::Untitled(untitled) == db::csv::Untitled::Skip
                    ? QString("2 rows without a title left out (lines 2, 4).")
                    : QString("2 rows have no title (lines 2, 4); the main window stores no entry without one.")));

        // No column into Title: every row is one without a title.
        plan.setTarget(plan.columnOf(Target::Title), Target::None);
        const db::csv::ImportSummary none = db::csv::importFile(c, plan, {}, true);
        QCOMPARE(none.untitled.count, 3);
    }

    // A Western spreadsheet's file in Windows-1252: found, and its accents
    // stored in the entries and the lookup lists as they are.
    void aWindows1252FileIsReadAsItWasWritten()
    {
        Fixture fx;
        fx.lay();
        const QString csv = QStringLiteral(REELQUIST_SOURCE_DIR "/tests/db/data/films-windows-1252.csv");
        const db::csv::ImportPlan plan = db::csv::planImport(csv);
        QCOMPARE(plan.encoding, db::csv::Encoding::Windows1252);
        QCOMPARE(plan.sampleReplaced, 0);
        QCOMPARE(plan.sample[0][0], QString("Amélie"));
        const db::csv::ImportSummary s = importInto(fx.catalogue(), csv);
        QCOMPARE(s.imported, 3);
        QCOMPARE(s.replacedCharacters, 0);
        QCOMPARE(column(fx.catalogue(), "SELECT MediaNo || '|' || Title || '|' || Category || '|' || Actor1 || '|' || "
                                        "Description FROM Main ORDER BY rowid"),
                 QStringList({"000018|Amélie|Comédie|Audrey Tautou|Une serveuse à Montmartre",
                              "000007|Jean de Florette|Drame|Gérard Depardieu|L’eau de la source – «\u00a0Manon\u00a0»",
                              "000019|Les Misérables|Drame|Gérard Depardieu|Prix : 12 €"}));
        QCOMPARE(s.lookupsAdded[0], QStringList({"Audrey Tautou", "Mathieu Kassovitz", "Gérard Depardieu", "Yves Montand"}));
        QCOMPARE(s.lookupsAdded[1], QStringList({"Comédie", "Drame"}));
        QCOMPARE(column(fx.catalogue(), "SELECT count(*) FROM Main WHERE instr(Title || Description || Actor1, "
                                        "char(65533))"),
                 QStringList({"0"}));
    }

    // Bytes that are not text in the file's encoding, and NULs, are stored as
    // U+FFFD only when asked: otherwise nothing is stored and the line is named.
    void textThatCannotBeReadIsStoredReplacedOnlyWhenAsked()
    {
        Fixture fx;
        fx.lay({film("000001", "Kept")});
        const QString csv = QStringLiteral(REELQUIST_SOURCE_DIR "/tests/db/data/films-windows-1252.csv");
        db::csv::ImportPlan plan = db::csv::planImport(csv, 10, db::csv::Encoding::Utf8);
        QCOMPARE(plan.sampleReplaced, 13);
        QCOMPARE(plan.firstReplacedLine, 2);
        QCOMPARE(plan.sample[0][0], QString("Am\uFFFDlie"));
        const QStringList categories = column(fx.catalogue(), "SELECT Category FROM Category ORDER BY rowid");
        db::Connection c;
        c.open(fx.catalogue());
        const db::csv::ImportSummary refused = db::csv::importFile(c, plan);
        QVERIFY(refused.refused);
        QCOMPARE(refused.firstReplacedLine, 2);
        QCOMPARE(refused.imported, 0);
        QCOMPARE(db::csv::describe(refused),
                 QStringList{"Nothing was imported: line 2 holds bytes that are not UTF-8 text, which would be stored as \uFFFD."});
        QCOMPARE(column(fx.catalogue(), "SELECT Title FROM Main"), QStringList({"Kept"}));
        QCOMPARE(column(fx.catalogue(), "SELECT Category FROM Category ORDER BY rowid"), categories);
        const db::csv::ImportSummary trial = db::csv::importFile(c, plan, {}, true);
        QCOMPARE(trial.replacedCharacters, 13);
        QVERIFY(db::csv::describe(trial).contains("13 bytes were not UTF-8 text and would be stored as \uFFFD (first on line 2)."));

        plan.acceptReplacements = true;
        const db::csv::ImportSummary s = db::csv::importFile(c, plan);
        QCOMPARE(s.imported, 3);
        QCOMPARE(s.replacedCharacters, 13);
        QCOMPARE(column(fx.catalogue(), "SELECT Title FROM Main ORDER BY rowid").value(1), QString("Am\uFFFDlie"));

        // A NUL in UTF-8 text is the same.
        const QString nul = fx.dir() + "/nul.csv";
        writeFile(nul, QByteArray("Title,Description\r\nfine,a") + QByteArray(1, '\0') + "b\r\n");
        QVERIFY(importInto(fx.catalogue(), nul).refused);
        db::csv::ImportPlan nulPlan = db::csv::planImport(nul);
        QCOMPARE(nulPlan.encoding, db::csv::Encoding::Utf8);
        nulPlan.acceptReplacements = true;
        QCOMPARE(db::csv::importFile(c, nulPlan).replacedCharacters, 1);
        QCOMPARE(column(fx.catalogue(), "SELECT Description FROM Main WHERE Title = 'fine'"), QStringList({"a\uFFFDb"}));
    }

    // What a spreadsheet saves of the program's export: media numbers without
    // their zeros, the apostrophes before formulas kept. The numbers are
    // stored in six digits (10 is taken, so it is skipped, not stored as 10),
    // the apostrophes taken off.
    void aFileSavedByASpreadsheetComesBackAsExported()
    {
        Fixture fx;
        fx.lay({film("000010", "Ten")});
        const QString csv = QStringLiteral(REELQUIST_SOURCE_DIR "/tests/db/data/films-saved-by-a-spreadsheet.csv");
        const db::csv::ImportPlan plan = db::csv::planImport(csv);
        QVERIFY(plan.ownLayout);
        const db::csv::ImportSummary s = importInto(fx.catalogue(), csv);
        QCOMPARE(s.imported, 3);
        QCOMPARE(s.duplicates.size(), 1);
        QCOMPARE(s.duplicates[0].mediaNo, QString("000010"));
        QCOMPARE(column(fx.catalogue(), "SELECT MediaNo || '|' || Title || '|' || ifnull(Actor1, '') || '|' || "
                                        "ifnull(Description, '') FROM Main ORDER BY MediaNo"),
                 QStringList({"000007|Brazil|Jonathan Pryce|", "000010|Ten|Actor One|About Ten",
                              "000011|+1||@SUM(1,1)", "000018|=HYPERLINK(\"http://x\",\"y\")|=1+1|-30-"}));
    }

    void aFailureNamesTheLineAndStoresNothing_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("error");
        QTest::newRow("quote never closed") << QByteArray("Title,Category\r\nA,Noir\r\nB\r\n\"C\r\nD\r\n")
                                            << "Line 4: a value in quotes is never closed.";
        QTest::newRow("the catalogue refuses a row")
            << QByteArray("Title,Category\r\nA,Noir\r\n\"two\r\nlines\",Giallo\r\nKept,Western\r\n")
            << "Line 5: the entry could not be stored: UNIQUE constraint failed: Main.Title.";
    }
    void aFailureNamesTheLineAndStoresNothing()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        Fixture fx;
        fx.lay({film("000001", "Kept")});
        fx.sql("CREATE UNIQUE INDEX NoTwins ON Main (Title)");
        const QString csv = fx.dir() + "/in.csv";
        writeFile(csv, bytes);
        const QStringList categories = column(fx.catalogue(), "SELECT Category FROM Category ORDER BY rowid");
        QCOMPARE(errorOf([&] { importInto(fx.catalogue(), csv); }), error);
        QCOMPARE(column(fx.catalogue(), "SELECT Title FROM Main"), QStringList({"Kept"}));
        QCOMPARE(column(fx.catalogue(), "SELECT Category FROM Category ORDER BY rowid"), categories);
    }

    void cancelOrATrialStoresNothingAndCancelWritesNoFile()
    {
        Fixture fx;
        fx.lay({film("000001", "Kept")});
        const QString csv = fx.dir() + "/in.csv";
        QByteArray bytes("Title,Actor1,Category\r\n");
        for (int i = 0; i < 2500; ++i)
            bytes += "Film " + QByteArray::number(i) + ",Actor " + QByteArray::number(i) + ",Genre " +
                     QByteArray::number(i % 7) + "\r\n";
        writeFile(csv, bytes);
        int calls = 0;
        const db::csv::ImportSummary cancelled =
            importInto(fx.catalogue(), csv, false, [&](qint64 done, qint64 total) {
                [&] { QVERIFY(done > 0 && done <= total); }();
                return ++calls < 2;
            });
        QVERIFY(cancelled.cancelled);
        const db::csv::ImportSummary trial = importInto(fx.catalogue(), csv, false, {}, true);
        QVERIFY(trial.trial && !trial.cancelled);
        QCOMPARE(trial.imported, 2500);
        QCOMPARE(trial.lookupsAdded[1].size(), 7);
        QCOMPARE(column(fx.catalogue(), "SELECT Title FROM Main"), QStringList({"Kept"}));
        QCOMPARE(column(fx.catalogue(), "SELECT count(*) FROM Actors"), QStringList({"0"}));
        QCOMPARE(column(fx.catalogue(), "SELECT count(*) FROM Category WHERE Category LIKE 'Genre%'"), QStringList({"0"}));

        // An export stopped half way leaves the file that was there before, and nothing beside it.
        QFile::remove(csv);
        db::Connection c;
        c.open(fx.catalogue());
        {
            db::Transaction t(c);
            for (int i = 0; i < 2500; ++i)
                c.execute("INSERT INTO Main (MediaNo, Title) VALUES (?, ?)",
                          {QString::number(i + 2), QString("T%1").arg(i)});
            t.commit();
        }
        const QString out = fx.dir() + "/out.csv";
        writeFile(out, "what was there");
        const db::csv::ExportResult r =
            db::csv::exportView(c, db::views()[0], out, [](qint64 done, qint64) { return done < 2000; });
        QVERIFY(r.cancelled);
        QCOMPARE(readFile(out), QByteArray("what was there"));
        QCOMPARE(QDir(fx.dir()).entryList({"out.csv*"}, QDir::Files), QStringList({"out.csv"}));
    }

    void anExportThatCannotBeWrittenSaysWhy()
    {
        Fixture fx;
        fx.lay({film("000001", "Alien")});
        db::Connection c;
        c.open(fx.catalogue());
        const db::View &title = *db::viewForField("Title");
        QVERIFY(errorOf([&] { db::csv::exportView(c, title, fx.dir() + "/no/such/dir/out.csv"); })
                    .contains("could not be written"));
        QVERIFY(errorOf([&] { db::csv::exportView(c, title, fx.catalogue()); }).contains("is the catalogue itself"));
        QCOMPARE(fx.scalar("PRAGMA integrity_check").toString(), QString("ok"));
    }

    void theCatalogueToolExportsAndImports()
    {
        Fixture fx;
        fx.lay(hardFilms());
        const QString csv = fx.dir() + "/tool.csv";
        const QString other = fx.dir() + "/Other.mdb";
        db::createCatalogue(other);
        const auto run = [](const QStringList &args, QString *out = nullptr) {
            QProcess p;
            p.start(QStringLiteral(REELQUIST_CATALOGUE_TOOL), args);
            p.waitForFinished(60000);
            if (out)
                *out = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
            return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        };
        const int n = int(hardFilms().size());
        // One film with a cover: it goes out into a folder beside the file, and comes back.
        QImage picture(40, 60, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        const db::covers::Cover cover = *db::covers::fromImage(picture).cover;
        {
            db::Connection c;
            c.open(fx.catalogue());
            db::covers::write(c, fx.scalar("SELECT FilmId FROM Main WHERE MediaNo = '000001'").toLongLong(), cover);
        }
        QString said;
        QCOMPARE(run({"--export-csv", fx.catalogue(), csv}, &said), 0);
        QVERIFY2(said.contains(QString("Wrote %1 entries").arg(n)), qPrintable(said));
        QVERIFY2(said.contains("Wrote 1 covers"), qPrintable(said));
        QVERIFY(QFile::exists(fx.dir() + "/tool covers/000001.png"));
        QCOMPARE(run({"--import-csv", other, csv}, &said), 0);
        QVERIFY2(said.contains(QString("%1 entries imported of %1 rows read.").arg(n)), qPrintable(said));
        QVERIFY2(said.contains("Took 1 covers"), qPrintable(said));
        QCOMPARE(rowsOf(other, "SELECT Image FROM Covers JOIN Main USING (FilmId) WHERE MediaNo = '000001'")
                     .value(0).value(0).toByteArray(),
                 cover.image);
        QCOMPARE(mainRows(other), mainRows(fx.catalogue(), "Title, MediaNo"));
        QCOMPARE(run({"--import-csv", other, csv}, &said), 0);
        QVERIFY2(said.contains(QString("%1 rows skipped").arg(n)), qPrintable(said));
        writeFile(csv, "Title\r\n\"never closed\r\n");
        QCOMPARE(run({"--import-csv", other, csv}, &said), 1);
        QVERIFY2(said.contains("Line 2: a value in quotes is never closed."), qPrintable(said));
        // Text that would be stored as U+FFFD is refused: the tool cannot ask.
        writeFile(csv, QByteArray("Title\r\nfine\r\na") + QByteArray(1, '\0') + "b\r\n");
        QCOMPARE(run({"--import-csv", other, csv}, &said), 1);
        QVERIFY2(said.contains("Nothing was imported: line 3 holds bytes that are not UTF-8 text"), qPrintable(said));
        QCOMPARE(mainRows(other).size(), n);

        // Its version and licence, and an unknown option said to be one (status 2).
        QCOMPARE(run({"--version"}, &said), 0);
        QVERIFY2(said.startsWith("reelquist-catalogue ") && said.contains("GPL-3.0-or-later"), qPrintable(said));
        QCOMPARE(run({"--frobnicate"}, &said), 2);
        QVERIFY2(said.contains("unknown option '--frobnicate'"), qPrintable(said));

        // Asking for help answers and never lays a catalogue named after the option.
        const QDir here(fx.dir());
        QProcess p;
        p.setWorkingDirectory(fx.dir());
        for (const char *option : {"--help", "--frobnicate"}) {
            p.start(QStringLiteral(REELQUIST_CATALOGUE_TOOL), {QString::fromLatin1(option)});
            p.waitForFinished(60000);
            QVERIFY(QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError()).contains("usage:"));
            QVERIFY2(!here.exists(QString::fromLatin1(option)), option);
        }
    }
};

QTEST_MAIN(TstCsv)
#include "tst_csv.moc"
