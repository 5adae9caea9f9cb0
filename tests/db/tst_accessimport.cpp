// Reading old Access catalogues through the helper, and their one-time
// conversion into the SQLite catalogue.
#include "support/TestSupport.h"

#include "db/AccessImport.h"
#include "db/AccessReader.h"
#include "db/CatalogueSchema.h"
#include "db/Connection.h"
#include "db/DbError.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

using testsupport::rowsOf;

namespace {

const QString Fixtures = QStringLiteral(REELQUIST_ACCESS_FIXTURES);

QString fixture(const QString &name)
{
    return QDir(Fixtures).filePath(name);
}

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

QStringList filesIn(const QString &dir)
{
    QStringList names = QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    names.sort();
    return names;
}

// Runs one of the mdbtools command-line programs; empty when it is missing.
QByteArray mdbTool(const QString &program, const QStringList &args)
{
    const QString exe = QStandardPaths::findExecutable(program);
    if (exe.isEmpty())
        return {};
    QProcess p;
    p.start(exe, args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    return p.readAllStandardOutput();
}

// Expects `call` to throw a DbError whose text names `file`; returns the text.
QString failureOf(const std::function<void()> &call, const QString &file)
{
    try {
        call();
    } catch (const db::DbError &e) {
        if (!e.description().contains(QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath())))
            return QStringLiteral("<does not name the file> ") + e.description();
        return e.description();
    }
    return QStringLiteral("<no error>");
}

db::AccessColumn col(const QString &name, const QString &type = QStringLiteral("text"))
{
    return {name, type};
}

// Catalogue tables made up on the spot and fed through the same conversion.
class FakeSource : public db::AccessTableSource {
public:
    QList<db::AccessTable> list;
    QString failOn;  // rows() of this table fail, as a damaged file would

    QList<db::AccessTable> tables() override { return list; }
    QList<db::AccessRow> rows(const QString &table) override
    {
        if (table.compare(failOn, Qt::CaseInsensitive) == 0)
            throw db::DbError(db::ErrUnspecified, QStringLiteral("Simulated read failure."));
        for (const db::AccessTable &t : list)
            if (t.name.compare(table, Qt::CaseInsensitive) == 0)
                return t.rows;
        return {};
    }
};

const QVariant Null;

QString longDescription()
{
    QString s = QStringLiteral("Paris, Montmartre: Amélie Poulain, serveuse au café des Deux Moulins, décide de "
                               "faire le bonheur des autres – un ½ conte moderne. ");
    while (s.size() < 275)
        s += QStringLiteral("Encore une scène, où l'on rit. ");
    return s.left(275);
}

FakeSource catalogueSource()
{
    FakeSource s;
    // Names in other cases, an extra column and another column order: the
    // conversion goes by name, not by position.
    s.list << db::AccessTable{QStringLiteral("MAIN"),
                              {col("ID", "long"), col("TITLE"), col("mediano"), col("MediaType"), col("Rating"),
                               col("Category"), col("Rated"), col("ACTOR1"), col("actor2"), col("Description", "memo")},
                              {{QStringLiteral("1"), QStringLiteral("Amélie"), QStringLiteral("000001"),
                                QStringLiteral("DVD"), QStringLiteral("****½"), QStringLiteral("Comedy"),
                                QStringLiteral("15"), QStringLiteral("Audrey Tautou"), Null, longDescription()},
                               {QStringLiteral("2"), QStringLiteral("Der Himmel über Berlin"), QStringLiteral("000002"),
                                QStringLiteral("VHS"), QString(QLatin1String("")), QStringLiteral("Drama"),
                                QStringLiteral("PG"), QStringLiteral("Bruno Ganz"), QStringLiteral("Zoë Kazan"),
                                QString(QLatin1String(""))},
                               {QStringLiteral("3"), Null, QStringLiteral("000003"), Null, Null, Null, Null, Null, Null,
                                Null}},
                              true};
    s.list << db::AccessTable{QStringLiteral("actors"),
                              {col("ACTORS")},
                              {{QStringLiteral("Audrey Tautou")}, {QStringLiteral("Bruno Ganz")},
                               {QStringLiteral("Zoë Kazan")}, {Null}},
                              true};
    s.list << db::AccessTable{QStringLiteral("Category"),
                              {col("Category")},
                              {{QStringLiteral("Comedy")}, {QStringLiteral("Drama")}},
                              true};
    s.list << db::AccessTable{QStringLiteral("Rated"), {col("rated")}, {{QStringLiteral("15")}, {QStringLiteral("PG")}}, true};
    s.list << db::AccessTable{QStringLiteral("MediaType"),
                              {col("MediaType")},
                              {{QStringLiteral("DVD")}, {QStringLiteral("VHS")}},
                              true};
    // Option values as the different Access column types give them.
    s.list << db::AccessTable{QStringLiteral("Options"),
                              {col("Option", "long"), col("OPTVALUE")},
                              {{QStringLiteral("1"), true},
                               {QStringLiteral("2"), QStringLiteral("0")},
                               {QStringLiteral("3"), QStringLiteral("True")},
                               {QStringLiteral("4"), false},
                               {QStringLiteral("5"), QStringLiteral("-1")},
                               {QStringLiteral("2"), QStringLiteral("-1")},  // a second row for 2 is never read
                               {Null, QStringLiteral("0")}},
                              true};
    s.list << db::AccessTable{QStringLiteral("ReportTitle"),
                              {col("Title")},
                              {{QStringLiteral("Meine Filme – ½ Sammlung")}},
                              true};
    s.list << db::AccessTable{QStringLiteral("Switchboard Items"), {col("ItemText")}, {}, true};
    return s;
}

} // namespace

// Skips the calling test when the sample Access files are not beside the checkout.
#define NEED_FIXTURES()                                                                                            \
    do {                                                                                                           \
        if (!QFileInfo::exists(fixture(QStringLiteral("nwind.mdb"))))                                             \
            QSKIP("The sample Access files are not available.");                                                   \
    } while (0)

class TstAccessImport : public QObject {
    Q_OBJECT

    QTemporaryDir m_tmp;


    // Lays an Access file as Cinefile.mdb in a fresh directory.
    QString layAccessFile(QTemporaryDir &dir, const QByteArray &bytes)
    {
        const QString path = dir.filePath(QStringLiteral("Cinefile.mdb"));
        writeFile(path, bytes);
        return path;
    }

    QString fakeHelper(const QString &name, const QByteArray &script)
    {
        const QString path = m_tmp.filePath(name);
        writeFile(path, "#!/bin/sh\n" + script);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

private slots:
    void recognisesAccessFilesByTheirHeader()
    {
        NEED_FIXTURES();
        for (const char *name : {"nwind.mdb", "DateTestDatabase.mdb", "ASampleDatabase.accdb"})
            QVERIFY2(db::isAccessFile(fixture(QLatin1String(name))), name);
        QTemporaryDir dir;
        const QString sqlite = dir.filePath(QStringLiteral("catalogue.db"));
        db::createCatalogue(sqlite);
        QVERIFY(!db::isAccessFile(sqlite));
        writeFile(dir.filePath(QStringLiteral("text.mdb")), "Standard Jet DB, said the note.\n");
        QVERIFY(!db::isAccessFile(dir.filePath(QStringLiteral("text.mdb"))));
        writeFile(dir.filePath(QStringLiteral("empty.mdb")), {});
        QVERIFY(!db::isAccessFile(dir.filePath(QStringLiteral("empty.mdb"))));
        QVERIFY(!db::isAccessFile(dir.filePath(QStringLiteral("missing.mdb"))));
    }

    void readerAgreesWithTheMdbTools_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QStringList>("tables");
        QTest::addColumn<QList<int>>("counts");
        QTest::newRow("Jet 3") << "nwind.mdb" << "JET3"
                               << QStringList{"Order Details", "Orders", "Products", "Shippers", "Categories",
                                              "Customers", "Employees", "Suppliers", "Umsätze"}
                               << QList<int>{2155, 830, 77, 3, 8, 91, 9, 29, 830};
        QTest::newRow("Jet 4") << "DateTestDatabase.mdb" << "JET4" << QStringList{"DateTest"} << QList<int>{6};
        QTest::newRow("ACE") << "ASampleDatabase.accdb" << "ACE12" << QStringList{"Asset Items"} << QList<int>{65};
    }
    void readerAgreesWithTheMdbTools()
    {
        NEED_FIXTURES();
        QFETCH(QString, file);
        QFETCH(QString, format);
        QFETCH(QStringList, tables);
        QFETCH(QList<int>, counts);
        const QString path = fixture(file);
        const db::AccessDatabase dbase = db::AccessReader().read(path);
        QCOMPARE(dbase.format, format);
        QStringList names;
        for (const db::AccessTable &t : dbase.tables)
            names << t.name;
        QCOMPARE(names, tables);

        const QByteArray listed = mdbTool(QStringLiteral("mdb-tables"), {QStringLiteral("-1"), path});
        if (listed.isEmpty())
            QSKIP("mdb-tables is not installed; compared with the figures noted above only.");
        QCOMPARE(QString::fromUtf8(listed).split(QLatin1Char('\n'), Qt::SkipEmptyParts), tables);

        const QString fs = QStringLiteral("\x1f"), rs = QStringLiteral("\x1e");
        for (qsizetype t = 0; t < dbase.tables.size(); ++t) {
            const db::AccessTable &table = dbase.tables[t];
            QVERIFY(table.rowsRead);
            QCOMPARE(table.rows.size(), counts[t]);
            QCOMPARE(QString::fromUtf8(mdbTool(QStringLiteral("mdb-count"), {path, table.name})).trimmed(),
                     QString::number(counts[t]));
            const QString exported = QString::fromUtf8(mdbTool(
                QStringLiteral("mdb-export"), {QStringLiteral("-Q"), QStringLiteral("-d"), fs, QStringLiteral("-R"), rs,
                                               QStringLiteral("-D"), QStringLiteral("%Y-%m-%d %H:%M:%S"),
                                               QStringLiteral("-T"), QStringLiteral("%Y-%m-%d %H:%M:%S"), path,
                                               table.name}));
            QStringList lines = exported.split(rs);
            QCOMPARE(lines.takeLast(), QString());
            QStringList header = lines.takeFirst().split(fs);
            QStringList columns;
            for (const db::AccessColumn &c : table.columns)
                columns << c.name;
            QCOMPARE(columns, header);
            QCOMPARE(lines.size(), table.rows.size());
            for (qsizetype r = 0; r < lines.size(); ++r) {
                const QStringList theirs = lines[r].split(fs);
                const db::AccessRow &ours = table.rows[r];
                QCOMPARE(ours.size(), table.columns.size());
                for (qsizetype c = 0; c < table.columns.size(); ++c) {
                    const QString type = table.columns[c].type;
                    const QString where = QStringLiteral("%1 row %2 column %3").arg(table.name).arg(r).arg(table.columns[c].name);
                    if (type == QLatin1String("ole") || type == QLatin1String("binary"))
                        continue;
                    // mdb-export cannot format dates outside 1900-4637.
                    if (type == QLatin1String("datetime") && theirs[c].startsWith(QLatin1String("1900-01-00")))
                        continue;
                    // mdb-export prints a Null as nothing at all.
                    const QString mine = !ours[c].isValid() ? QString()
                                         : type == QLatin1String("bool") ? (ours[c].toBool() ? "1" : "0")
                                                                         : ours[c].toString();
                    QVERIFY2(mine == theirs[c], qPrintable(where + ": " + mine + " <> " + theirs[c]));
                }
            }
        }
    }

    void readerTellsNullsFromTextsAndKeepsEveryCharacter()
    {
        NEED_FIXTURES();
        const db::AccessDatabase nwind = db::AccessReader().read(fixture(QStringLiteral("nwind.mdb")));
        const db::AccessTable *customers = nwind.table(QStringLiteral("CUSTOMERS"));
        QVERIFY(customers);
        const db::AccessRow &anatr = customers->rows[1];
        QCOMPARE(anatr[customers->columnIndex(QStringLiteral("customerid"))].toString(), QStringLiteral("ANATR"));
        QCOMPARE(anatr[customers->columnIndex(QStringLiteral("Address"))].toString(),
                 QStringLiteral("Avda. de la Constitución 2222"));
        QCOMPARE(anatr[customers->columnIndex(QStringLiteral("City"))].toString(), QStringLiteral("México D.F."));
        QVERIFY(!anatr[customers->columnIndex(QStringLiteral("Region"))].isValid());
        QVERIFY(nwind.table(QStringLiteral("umsätze")));
        const db::AccessTable *products = nwind.table(QStringLiteral("Products"));
        QCOMPARE(products->columns[9].type, QStringLiteral("bool"));
        QCOMPARE(products->rows[0][9].typeId(), QMetaType::Bool);
        QCOMPARE(products->rows[0][5].toString(), QStringLiteral("18.0000"));

        // Dates beyond what the Access library formats itself.
        const db::AccessTable dates = db::AccessReader().read(fixture(QStringLiteral("DateTestDatabase.mdb"))).tables[0];
        QCOMPARE(dates.rows[1][1].toString(), QStringLiteral("9999-01-01 00:00:00"));
        QCOMPARE(dates.rows[2][1].toString(), QStringLiteral("1898-01-01 00:00:00"));
        QCOMPARE(dates.rows[5][4].toString(), QStringLiteral("New line\r\nin field"));  // a memo, line break kept
        QCOMPARE(dates.columns[4].type, QStringLiteral("memo"));

        const db::AccessTable assets = db::AccessReader().read(fixture(QStringLiteral("ASampleDatabase.accdb"))).tables[0];
        QCOMPARE(assets.rows[0][7].toString(), QStringLiteral("1997-09-02 00:00:00"));
        QVERIFY(!assets.rows[0][12].isValid());  // an empty memo is Null there
    }

    void readerTellsAnEmptyTextFromNull()
    {
        NEED_FIXTURES();
        // The first row of Asset Items is the last one on its page, so the
        // page's last two bytes are that row's null mask. Its bit 12, Comments,
        // is clear (Null); set, the memo is there but empty.
        QByteArray bytes = bytesOf(fixture(QStringLiteral("ASampleDatabase.accdb")));
        const qsizetype at = bytes.indexOf(QByteArray("\xff\xfe" "30050"));
        QVERIFY(at > 0);
        const qsizetype end = (at / 4096 + 1) * 4096;
        QCOMPARE(bytes.mid(end - 2, 2), QByteArray("\xff\x0f"));
        bytes[end - 1] = char(bytes[end - 1] | 0x10);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("empty.accdb"));
        writeFile(path, bytes);
        const db::AccessTable assets = db::AccessReader().read(path).tables[0];
        QCOMPARE(assets.columns[12].name, QStringLiteral("Comments"));
        QVERIFY(assets.rows[0][12].isValid());
        QVERIFY(!assets.rows[0][12].toString().isNull());
        QCOMPARE(assets.rows[0][12].toString(), QString());
        QCOMPARE(assets.rows[0][11].toString(), QStringLiteral("44577"));
        QVERIFY(!assets.rows[1][12].isValid());
    }

    void readerDecodesTextsOfEveryFormat_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("from");
        QTest::addColumn<QByteArray>("to");
        QTest::addColumn<QString>("expected");
        // Jet 3 keeps single bytes of the Windows code page: 0xBD is ½, 0x80 is €.
        QTest::newRow("Jet 3 half") << "nwind.mdb" << QByteArray("B\xf3lido") << QByteArray("B\xbdlido")
                                    << "B½lido Comidas preparadas";
        QTest::newRow("Jet 3 euro") << "nwind.mdb" << QByteArray("Berguvsv\xe4gen") << QByteArray("Berguvsv\x80gen")
                                    << "Berguvsv€gen  8";
        // Jet 4 and ACE keep compressed UCS-2 (marked FF FE): one byte per character below 256.
        QTest::newRow("Jet 4 text and memo") << "DateTestDatabase.mdb" << QByteArray("\xff\xfeHello")
                                             << QByteArray("\xff\xfeH\xbdllo") << "H½llo";
        QTest::newRow("ACE") << "ASampleDatabase.accdb" << QByteArray("\xff\xfeGEO Rocket")
                             << QByteArray("\xff\xfeGE\xbd Rocket") << "GE½ Rocket";
    }
    void readerDecodesTextsOfEveryFormat()
    {
        NEED_FIXTURES();
        QFETCH(QString, file);
        QFETCH(QByteArray, from);
        QFETCH(QByteArray, to);
        QFETCH(QString, expected);
        QByteArray bytes = bytesOf(fixture(file));
        QVERIFY(bytes.contains(from));
        bytes.replace(from, to);
        QTemporaryDir dir;
        const QString path = dir.filePath(file);
        writeFile(path, bytes);
        int found = 0;
        for (const db::AccessTable &t : db::AccessReader().read(path).tables)
            for (const db::AccessRow &row : t.rows)
                found += int(row.contains(QVariant(expected)));
        QVERIFY(found > 0);
    }

    void readerReadsOnlyTheRowsAskedFor()
    {
        NEED_FIXTURES();
        const db::AccessDatabase nwind =
            db::AccessReader().read(fixture(QStringLiteral("nwind.mdb")), {QStringLiteral("customers")});
        QCOMPARE(nwind.tables.size(), 9);
        QVERIFY(nwind.table(QStringLiteral("Customers"))->rowsRead);
        QCOMPARE(nwind.table(QStringLiteral("Customers"))->rows.size(), 91);
        QVERIFY(!nwind.table(QStringLiteral("Orders"))->rowsRead);
        QCOMPARE(nwind.table(QStringLiteral("Orders"))->columns.size(), 14);
        QVERIFY(nwind.table(QStringLiteral("Orders"))->rows.isEmpty());
    }

    void damagedFilesAreRefused_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("reason");
        QTest::newRow("empty") << "nwind.mdb" << "empty" << "the file is empty";
        QTest::newRow("cut mid-page") << "nwind.mdb" << "cut 1500000" << "cut short";
        QTest::newRow("cut to two pages") << "DateTestDatabase.mdb" << "cut 8192" << "list of tables";
        QTest::newRow("cut to half its pages") << "ASampleDatabase.accdb" << "cut 270336" << "";
        QTest::newRow("version byte flipped") << "DateTestDatabase.mdb" << "flip 20" << "not an Access database";
        QTest::newRow("data page marks flipped") << "nwind.mdb" << "pages" << "seems damaged";
        QTest::newRow("data page marks flipped, ACE") << "ASampleDatabase.accdb" << "pages" << "seems damaged";
    }
    void damagedFilesAreRefused()
    {
        NEED_FIXTURES();
        QFETCH(QString, file);
        QFETCH(QString, damage);
        QFETCH(QString, reason);
        QByteArray bytes = bytesOf(fixture(file));
        const QStringList how = damage.split(QLatin1Char(' '));
        if (how[0] == QLatin1String("empty"))
            bytes.clear();
        else if (how[0] == QLatin1String("cut"))
            bytes.truncate(how[1].toInt());
        else if (how[0] == QLatin1String("flip"))
            bytes[how[1].toInt()] = char(bytes[how[1].toInt()] ^ 0x40);
        else {
            // Every data page of the user tables loses the bit that marks it
            // as one (type 1 becomes 0); the table list (kept on pages that
            // belong to page 2) stays readable.
            const int page = file.endsWith(QLatin1String(".accdb")) || file.startsWith(QLatin1String("Date")) ? 4096 : 2048;
            for (qsizetype at = page; at < bytes.size(); at += page)
                if (bytes[at] == 1 && bytes[at + 1] == 1 && bytes.mid(at + 4, 4) != QByteArray("\x02\0\0\0", 4))
                    bytes[at] = 0;
        }
        QTemporaryDir dir;
        const QString path = layAccessFile(dir, bytes);
        const QString text = failureOf([&] { db::AccessReader().read(path); }, path);
        QVERIFY2(text.startsWith(QLatin1String("Could not read the Access database")), qPrintable(text));
        QVERIFY2(text.contains(reason), qPrintable(text));

        // The conversion refuses it too, and changes nothing.
        const QString refused = failureOf([&] { db::convertAccessCatalogue(path); }, path);
        QVERIFY2(!refused.startsWith(QLatin1Char('<')), qPrintable(refused));
        QCOMPARE(bytesOf(path), bytes);
        QCOMPARE(filesIn(dir.path()), QStringList{"Cinefile.mdb"});
    }

    void randomBitFlipsNeverUpsetTheCaller()
    {
        NEED_FIXTURES();
        const QByteArray original = bytesOf(fixture(QStringLiteral("DateTestDatabase.mdb")));
        QTemporaryDir dir;
        quint32 seed = 12345;
        const auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
        int refused = 0;
        for (int n = 0; n < 25; ++n) {
            QByteArray bytes = original;
            for (int i = 0; i < 40; ++i) {
                const qsizetype at = (next() >> 4) % bytes.size();
                bytes[at] = char(bytes[at] ^ (1 << ((next() >> 8) % 8)));
            }
            const QString path = dir.filePath(QStringLiteral("flipped%1.mdb").arg(n));
            writeFile(path, bytes);
            try {
                db::AccessReader().read(path);
            } catch (const db::DbError &e) {
                QVERIFY2(e.description().contains(path), qPrintable(e.description()));
                ++refused;
            }
        }
        qInfo("%d of 25 damaged copies refused; the others only had texts or numbers changed", refused);
    }

    void helperFailuresBecomeErrors_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<int>("timeout");
        QTest::addColumn<QString>("reason");
        QTest::newRow("crash") << QByteArray("kill -SEGV $$\n") << 10000 << "stopped abnormally";
        QTest::newRow("own reason") << QByteArray("echo 'libmdb noise' >&2\necho 'reelquist-mdbread: the file is odd' >&2\nexit 3\n")
                                    << 10000 << "': the file is odd.";
        QTest::newRow("plain failure") << QByteArray("exit 1\n") << 10000 << "failed (exit code 1)";
        QTest::newRow("hangs") << QByteArray("exec sleep 30\n") << 300 << "did not finish within 0.3 seconds";
        QTest::newRow("garbage") << QByteArray("echo 'Segmentation fault'\n") << 10000 << "output is malformed";
        QTest::newRow("stops mid-way")
            << QByteArray("printf 'RQMDB 1 JET4\\nT 4:Main 1 1\\nC text 7:MediaNo\\nR\\nV 6:0000'\n") << 10000
            << "output ends too early";
        QTest::newRow("no end mark") << QByteArray("printf 'RQMDB 1 JET4\\nT 4:Main 1 1\\nC text 7:MediaNo\\nE 0\\n'\n")
                                     << 10000 << "output ends too early";
    }
    void helperFailuresBecomeErrors()
    {
        NEED_FIXTURES();
        QFETCH(QByteArray, script);
        QFETCH(int, timeout);
        QFETCH(QString, reason);
        db::AccessReader reader(fakeHelper(QStringLiteral("helper-%1").arg(QTest::currentDataTag()).replace(' ', '-'), script));
        reader.setTimeout(timeout);
        const QString path = fixture(QStringLiteral("DateTestDatabase.mdb"));
        QElapsedTimer clock;
        clock.start();
        const QString text = failureOf([&] { reader.read(path); }, path);
        QVERIFY2(text.contains(reason), qPrintable(text));
        QVERIFY(clock.elapsed() < 20000);
    }

    void missingHelperIsNamed()
    {
        NEED_FIXTURES();
        const QString path = fixture(QStringLiteral("DateTestDatabase.mdb"));
        const QString text =
            failureOf([&] { db::AccessReader(m_tmp.filePath(QStringLiteral("no-such-helper"))).read(path); }, path);
        QVERIFY2(text.contains(QLatin1String("no-such-helper' could not be started")), qPrintable(text));
    }

    void parserKeepsNullsAndEmptyTextsApart()
    {
        const db::AccessDatabase d = db::parseAccessDump(QByteArray("RQMDB 1 JET4\n"
                                                                    "T 4:Main 3 1\n"
                                                                    "C text 5:Title\nC bool 2:On\nC ole 3:Pic\n"
                                                                    "R\nN\nV 1:1\nV 3:a\nb\n"
                                                                    "R\nV 0:\nV 1:0\nN\n"
                                                                    "E 2\n"
                                                                    "T 5:Other 0 0\n"
                                                                    "END 2\n"),
                                                         QStringLiteral("/x.mdb"));
        QCOMPARE(d.format, QStringLiteral("JET4"));
        QCOMPARE(d.tables.size(), 2);
        const db::AccessTable &t = d.tables[0];
        QVERIFY(!t.rows[0][0].isValid());
        QCOMPARE(t.rows[0][1], QVariant(true));
        QCOMPARE(t.rows[0][2], QVariant(QByteArray("a\nb")));
        QVERIFY(t.rows[1][0].isValid());
        QVERIFY(!t.rows[1][0].toString().isNull());
        QCOMPARE(t.rows[1][0].toString(), QString());
        QCOMPARE(t.rows[1][1], QVariant(false));
        QVERIFY(!d.tables[1].rowsRead);

        for (const char *bad : {"", "RQMDB 2 JET4\nEND 0\n", "RQMDB 1 JET4\nEND 1\n", "RQMDB 1 JET4\nEND 0\nmore",
                                "RQMDB 1 JET4\nT 99:Main 0 0\nEND 1\n", "RQMDB 1 JET4\nT 4:Main 1 1\nC bool 2:On\nR\nV 1:x\nE 1\nEND 1\n",
                                "RQMDB 1 JET4\nT 4:Main 1 1\nC text 1:a\nR\nV 1:x\nE 2\nEND 1\n"}) {
            const QString text = failureOf([&] { db::parseAccessDump(bad, QStringLiteral("/x.mdb")); }, "/x.mdb");
            QVERIFY2(text.contains(QLatin1String("output is malformed")), bad);
        }
    }

    void northwindIsRefusedAndLeftAsItIs()
    {
        NEED_FIXTURES();
        QTemporaryDir dir;
        const QByteArray original = bytesOf(fixture(QStringLiteral("nwind.mdb")));
        const QString path = layAccessFile(dir, original);
        const QString text = failureOf([&] { db::convertAccessCatalogue(path); }, path);
        QVERIFY2(text.contains(QLatin1String("is an Access database, but not a film catalogue: it has no table Main, "
                                             "Actors, Category, Rated, MediaType, Options, ReportTitle")),
                 qPrintable(text));
        QVERIFY2(text.contains(QLatin1String("Main, Actors, Category, Rated, MediaType, Options and ReportTitle")),
                 qPrintable(text));
        QVERIFY(text.endsWith(QLatin1String("The file was left as it is.")));
        QCOMPARE(bytesOf(path), original);
        QCOMPARE(filesIn(dir.path()), QStringList{"Cinefile.mdb"});
    }

    void missingColumnsAreNamed()
    {
        NEED_FIXTURES();
        QTemporaryDir dir;
        const QByteArray original = bytesOf(fixture(QStringLiteral("DateTestDatabase.mdb")));
        const QString path = layAccessFile(dir, original);
        FakeSource source = catalogueSource();
        source.list[0].columns[9].name = QStringLiteral("Notes");
        const QString text = failureOf([&] { db::convertAccessCatalogue(path, source); }, path);
        QVERIFY2(text.contains(QLatin1String("it has no column Main.Description")), qPrintable(text));
        QCOMPARE(bytesOf(path), original);
        QCOMPARE(filesIn(dir.path()), QStringList{"Cinefile.mdb"});
    }

    void otherFilesAreRefused()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Cinefile.mdb"));
        writeFile(path, "not a database\n");
        FakeSource source = catalogueSource();
        const QString text = failureOf([&] { db::convertAccessCatalogue(path, source); }, path);
        QVERIFY2(text.endsWith(QLatin1String("' is not an Access database.")), qPrintable(text));
        QCOMPARE(bytesOf(path), QByteArray("not a database\n"));
        QCOMPARE(filesIn(dir.path()), QStringList{"Cinefile.mdb"});
    }

    void catalogueIsConvertedWithEveryValue()
    {
        NEED_FIXTURES();
        QTemporaryDir dir;
        // Any real Access file will do for the bytes; the tables come from the source.
        const QByteArray original = bytesOf(fixture(QStringLiteral("DateTestDatabase.mdb")));
        const QString path = layAccessFile(dir, original);
        FakeSource source = catalogueSource();
        const QString kept = db::convertAccessCatalogue(path, source);

        QCOMPARE(kept, dir.filePath(QStringLiteral("Cinefile (Access original).mdb")));
        QCOMPARE(bytesOf(kept), original);
        QCOMPARE(filesIn(dir.path()), (QStringList{"Cinefile (Access original).mdb", "Cinefile.mdb"}));
        QVERIFY(!db::isAccessFile(path));

        db::Connection c;
        c.open(path);
        QCOMPARE(rowsOf(c, "PRAGMA integrity_check"), QList<QVariantList>{{QStringLiteral("ok")}});
        QStringList made;
        for (const QVariantList &r : rowsOf(c, "SELECT sql FROM sqlite_master WHERE sql IS NOT NULL ORDER BY rowid"))
            made << r[0].toString();
        QCOMPARE(made, db::schemaStatements());

        const QList<QVariantList> main = rowsOf(
            c, "SELECT MediaNo, MediaType, Rating, Title, Category, Rated, Actor1, Actor2, Description FROM Main ORDER BY rowid");
        QCOMPARE(main.size(), 3);
        // An Access catalogue has no facts: its films have none, and the directors' list is there, empty.
        QCOMPARE(rowsOf(c, "SELECT count(*) FROM Main WHERE Year IS NULL AND Director IS NULL AND RunningTime IS NULL "
                           "AND Seen IS NULL AND Barcode IS NULL"),
                 QList<QVariantList>{{3}});
        QCOMPARE(rowsOf(c, "SELECT count(*) FROM Directors"), QList<QVariantList>{{0}});
        QCOMPARE(main[0], (QVariantList{"000001", "DVD", "****½", "Amélie", "Comedy", "15", "Audrey Tautou", Null,
                                       longDescription()}));
        QCOMPARE(main[0][8].toString().size(), 275);
        QCOMPARE(main[1], (QVariantList{"000002", "VHS", "", "Der Himmel über Berlin", "Drama", "PG", "Bruno Ganz",
                                       "Zoë Kazan", ""}));
        QVERIFY(main[1][2].isValid() && main[1][8].isValid());  // empty, not Null
        QCOMPARE(main[2], (QVariantList{"000003", Null, Null, Null, Null, Null, Null, Null, Null}));
        for (const QVariant &v : main[2].mid(1))
            QVERIFY(!v.isValid());

        QCOMPARE(rowsOf(c, "SELECT Actors FROM Actors ORDER BY rowid"),
                 (QList<QVariantList>{{"Audrey Tautou"}, {"Bruno Ganz"}, {"Zoë Kazan"}, {Null}}));
        QCOMPARE(rowsOf(c, "SELECT Category FROM Category ORDER BY rowid"),
                 (QList<QVariantList>{{"Comedy"}, {"Drama"}}));
        QCOMPARE(rowsOf(c, "SELECT Rated FROM Rated ORDER BY rowid"), (QList<QVariantList>{{"15"}, {"PG"}}));
        QCOMPARE(rowsOf(c, "SELECT MediaType FROM MediaType ORDER BY rowid"), (QList<QVariantList>{{"DVD"}, {"VHS"}}));
        QCOMPARE(rowsOf(c, "SELECT option, optValue, typeof(optValue) FROM Options ORDER BY option"),
                 (QList<QVariantList>{{1, "-1", "text"}, {2, "0", "text"}, {3, "-1", "text"}, {4, "0", "text"},
                                      {5, "-1", "text"}}));
        QCOMPARE(rowsOf(c, "SELECT Title FROM ReportTitle"), QList<QVariantList>{{QStringLiteral("Meine Filme – ½ Sammlung")}});
        // The catalogue collation is in force on the converted file too.
        QCOMPARE(rowsOf(c, "SELECT count(*) FROM Main WHERE Title = 'AMÉLIE'"), QList<QVariantList>{{1}});
    }

    void keptOriginalsAreNeverOverwritten()
    {
        NEED_FIXTURES();
        QTemporaryDir dir;
        const QString earlier = dir.filePath(QStringLiteral("Cinefile (Access original).mdb"));
        writeFile(earlier, "an earlier copy");
        const QByteArray original = bytesOf(fixture(QStringLiteral("DateTestDatabase.mdb")));
        const QString path = layAccessFile(dir, original);
        FakeSource source = catalogueSource();
        const QString kept = db::convertAccessCatalogue(path, source);
        QCOMPARE(kept, dir.filePath(QStringLiteral("Cinefile (Access original 2).mdb")));
        QCOMPARE(bytesOf(kept), original);
        QCOMPARE(bytesOf(earlier), QByteArray("an earlier copy"));
    }

    void failureHalfWayLeavesTheAccessFile()
    {
        NEED_FIXTURES();
        QTemporaryDir dir;
        const QByteArray original = bytesOf(fixture(QStringLiteral("DateTestDatabase.mdb")));
        const QString path = layAccessFile(dir, original);
        FakeSource source = catalogueSource();
        source.failOn = QStringLiteral("REPORTTITLE");  // read last, after Main and the lists are written
        const QString text = failureOf([&] { db::convertAccessCatalogue(path, source); }, path);
        QVERIFY2(text.contains(QLatin1String("Simulated read failure.")), qPrintable(text));
        QVERIFY2(text.endsWith(QLatin1String("The Access file was left as it is.")), qPrintable(text));
        QCOMPARE(bytesOf(path), original);
        QCOMPARE(filesIn(dir.path()), QStringList{"Cinefile.mdb"});
    }

    void unwritableWorkFileLeavesTheAccessFile()
    {
        NEED_FIXTURES();
        QTemporaryDir dir;
        const QByteArray original = bytesOf(fixture(QStringLiteral("DateTestDatabase.mdb")));
        const QString path = layAccessFile(dir, original);
        // A directory where the new catalogue would be built (a plain file
        // permission would not stop a test run as root).
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("Cinefile.mdb.converting/blocked")));
        FakeSource source = catalogueSource();
        const QString text = failureOf([&] { db::convertAccessCatalogue(path, source); }, path);
        QVERIFY2(text.startsWith(QLatin1String("Could not convert the Access database")), qPrintable(text));
        QCOMPARE(bytesOf(path), original);
        QCOMPARE(filesIn(dir.path()), (QStringList{"Cinefile.mdb", "Cinefile.mdb.converting"}));
    }
};

QTEST_GUILESS_MAIN(TstAccessImport)
#include "tst_accessimport.moc"
