// Inputs that once crashed, hung or misbehaved under the fuzzers, replayed
// through the same code without sanitizers. Errors are the right outcome;
// a crash, a hang or an unexpected exception type is not.

#include "db/AccessReader.h"
#include "db/CatalogueSchema.h"
#include "db/DbError.h"
#include "reports/EngineError.h"
#include "reports/ReportTemplate.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

namespace {

const int HelperLimitMs = 30000;

void addInputs(const char *target)
{
    QTest::addColumn<QString>("file");
    const QDir dir(QStringLiteral(REELQUIST_FUZZ_REGRESSIONS "/") + QLatin1String(target));
    const QStringList names = dir.entryList(QDir::Files, QDir::Name);
    for (const QString &name : names)
        if (!name.startsWith(QLatin1Char('.')) && !name.endsWith(QLatin1String(".md")))
            QTest::newRow(qPrintable(name)) << dir.filePath(name);
    if (QTest::currentTestFunction() && dir.entryList(QDir::Files).isEmpty())
        QTest::newRow("none") << QString();
}

QByteArray contents(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(file));
    return f.readAll();
}

} // namespace

class TstFuzzRegressions : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QStringList m_mainColumns;

    // Access inputs are kept qCompress()ed (".qz"): they are mostly pages of
    // zeros. Laid out whole in the temporary directory for the helper.
    QString accessFile(const QString &file)
    {
        if (!file.endsWith(QLatin1String(".qz")))
            return file;
        const QByteArray bytes = qUncompress(contents(file));
        if (bytes.isEmpty())
            qFatal("cannot uncompress %s", qPrintable(file));
        QFile out(m_dir.filePath(QFileInfo(file).completeBaseName()));
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(out.fileName()));
        return out.fileName();
    }

private slots:
    void initTestCase()
    {
        // The columns of table Main as a new catalogue has them, which is
        // where the report engine takes them from.
        QVERIFY(m_dir.isValid());
        const QString catalogue = m_dir.filePath(QStringLiteral("Cinefile.mdb"));
        db::createCatalogue(catalogue);
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fuzzcolumns"));
            db.setDatabaseName(catalogue);
            QVERIFY(db.open());
            const QSqlRecord main = db.record(QStringLiteral("Main"));
            for (int i = 0; i < main.count(); ++i)
                m_mainColumns.append(main.fieldName(i));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("fuzzcolumns"));
        QVERIFY(m_mainColumns.contains(QStringLiteral("Title")));
    }

    void reportTemplate_data() { addInputs("fuzz_report_template"); }
    void reportTemplate()
    {
        QFETCH(QString, file);
        if (file.isEmpty())
            QSKIP("no inputs kept for this target");
        const QString text = QString::fromUtf8(contents(file));
        try {
            const reports::Template t = reports::parseTemplate(text, file, m_mainColumns);
            (void)t.usedColumns();
            // What is accepted must be something the renderer can lay out.
            QVERIFY(std::isfinite(t.fontPoints));
            for (const reports::BandLine &b : t.header + t.footer)
                QVERIFY(std::isfinite(b.mm) && std::isfinite(b.style.points));
            for (const reports::Column &c : t.columns)
                QVERIFY(std::isfinite(c.width) && c.width > 0);
            for (const reports::DetailItem &d : t.detail)
                QVERIFY(std::isfinite(d.mm) && std::isfinite(d.indentMm) && std::isfinite(d.style.points));
        } catch (const reports::EngineError &e) {
            QCOMPARE(e.number(), int(reports::ErrTemplate));
        }
        // Through the loader too, which adds its own checks on the bytes.
        try {
            (void)reports::loadTemplate(file, m_mainColumns);
        } catch (const reports::EngineError &e) {
            QCOMPARE(e.number(), int(reports::ErrTemplate));
        }
    }

    void accessDump_data() { addInputs("fuzz_access_dump"); }
    void accessDump()
    {
        QFETCH(QString, file);
        if (file.isEmpty())
            QSKIP("no inputs kept for this target");
        try {
            (void)db::parseAccessDump(contents(file), file);
        } catch (const db::DbError &) {
        }
    }

    // The helper must end by itself, with success or its own failure code.
    void accessFileHelper_data() { addInputs("fuzz_access_file"); }
    void accessFileHelper()
    {
        QFETCH(QString, file);
        if (file.isEmpty())
            QSKIP("no inputs kept for this target");
        file = accessFile(file);
        QProcess helper;
        helper.setStandardInputFile(QProcess::nullDevice());
        helper.setStandardOutputFile(QProcess::nullDevice());
        QElapsedTimer clock;
        clock.start();
        helper.start(QStringLiteral(REELQUIST_MDBREAD), {file});
        QVERIFY2(helper.waitForStarted(), qPrintable(helper.errorString()));
        const bool finished = helper.waitForFinished(HelperLimitMs);
        if (!finished) {
            helper.kill();
            helper.waitForFinished();
        }
        QVERIFY2(finished, qPrintable(QStringLiteral("still running after %1 ms").arg(clock.elapsed())));
        QCOMPARE(helper.exitStatus(), QProcess::NormalExit);
        QVERIFY2(helper.exitCode() == 0 || helper.exitCode() == 3,
                 qPrintable(QStringLiteral("exit code %1: %2")
                                .arg(helper.exitCode())
                                .arg(QString::fromUtf8(helper.readAllStandardError()))));
    }

    // And the program's side of it: a damaged file is a DbError, nothing else.
    void accessFileReader_data() { addInputs("fuzz_access_file"); }
    void accessFileReader()
    {
        QFETCH(QString, file);
        if (file.isEmpty())
            QSKIP("no inputs kept for this target");
        file = accessFile(file);
        db::AccessReader reader(QStringLiteral(REELQUIST_MDBREAD));
        reader.setTimeout(HelperLimitMs);
        // Every input kept here is a damaged file.
        bool refused = false;
        try {
            (void)reader.read(file);
        } catch (const db::DbError &e) {
            refused = !e.description().isEmpty();
        }
        QVERIFY2(refused, "a damaged file was read without a DbError");
    }
};

QTEST_MAIN(TstFuzzRegressions)
#include "tst_fuzz_regressions.moc"
