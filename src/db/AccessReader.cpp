#include "db/AccessReader.h"

#include "db/DbError.h"
#include "ProgramLayout.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <cstring>

namespace db {
namespace {

const char *const HelperName = "reelquist-mdbread";

[[noreturn]] void readFailure(const QString &path, const QString &what)
{
    throw DbError(ErrUnspecified,
                  QStringLiteral("Could not read the Access database '%1': %2.").arg(QDir::toNativeSeparators(path), what));
}

// Reads the helper's output format (described in tools/mdbread.cpp) strictly:
// anything unexpected, including output that simply stops, is an error.
class DumpParser {
public:
    DumpParser(const QByteArray &data, const QString &path) : m_data(data), m_path(path) {}

    AccessDatabase parse()
    {
        AccessDatabase db;
        expect("RQMDB 1 ");
        db.format = QString::fromLatin1(word());
        expect("\n");
        while (!at("END ")) {
            expect("T ");
            AccessTable table;
            table.name = text(counted());
            expect(" ");
            const qint64 columns = number();
            if (columns > 4096)
                malformed("too many columns");
            expect(" ");
            table.rowsRead = at("1");
            expect(table.rowsRead ? "1\n" : "0\n");
            for (qint64 c = 0; c < columns; ++c) {
                expect("C ");
                AccessColumn column;
                column.type = QString::fromLatin1(word());
                expect(" ");
                column.name = text(counted());
                expect("\n");
                table.columns.append(column);
            }
            if (table.rowsRead) {
                while (at("R\n")) {
                    expect("R\n");
                    AccessRow row;
                    row.reserve(table.columns.size());
                    for (const AccessColumn &column : std::as_const(table.columns))
                        row.append(value(column.type));
                    table.rows.append(row);
                }
                expect("E ");
                if (number() != table.rows.size())
                    malformed("row count does not match");
                expect("\n");
            }
            db.tables.append(table);
        }
        expect("END ");
        if (number() != db.tables.size())
            malformed("table count does not match");
        expect("\n");
        if (m_pos != m_data.size())
            malformed("data after the end");
        return db;
    }

private:
    [[noreturn]] void malformed(const char *what) const
    {
        readFailure(m_path, QStringLiteral("the reader's output is malformed (%1 at byte %2)")
                                .arg(QLatin1String(what))
                                .arg(m_pos));
    }

    bool at(const char *literal) const
    {
        const qsizetype n = qstrlen(literal);
        return m_data.size() - m_pos >= n && std::memcmp(m_data.constData() + m_pos, literal, size_t(n)) == 0;
    }

    void expect(const char *literal)
    {
        if (!at(literal))
            malformed(m_pos >= m_data.size() ? "output ends too early" : "unexpected data");
        m_pos += qstrlen(literal);
    }

    qint64 number()
    {
        qint64 n = 0;
        const qsizetype start = m_pos;
        while (m_pos < m_data.size() && m_pos - start < 15 && m_data[m_pos] >= '0' && m_data[m_pos] <= '9')
            n = n * 10 + (m_data[m_pos++] - '0');
        if (m_pos == start)
            malformed(m_pos >= m_data.size() ? "output ends too early" : "number expected");
        return n;
    }

    QByteArray word()
    {
        const qsizetype start = m_pos;
        const auto alnum = [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        };
        while (m_pos < m_data.size() && m_pos - start < 32 && alnum(m_data[m_pos]))
            ++m_pos;
        if (m_pos == start)
            malformed(m_pos >= m_data.size() ? "output ends too early" : "word expected");
        return m_data.mid(start, m_pos - start);
    }

    QByteArray counted()
    {
        const qint64 length = number();
        expect(":");
        if (length > m_data.size() - m_pos)
            malformed("output ends too early");
        const QByteArray bytes = m_data.mid(m_pos, length);
        m_pos += length;
        return bytes;
    }

    // An empty text must stay a non-null QString: a null one is stored as Null.
    static QString text(const QByteArray &bytes)
    {
        const QString s = QString::fromUtf8(bytes);
        return s.isNull() ? QString(QLatin1String("")) : s;
    }

    QVariant value(const QString &type)
    {
        if (at("N\n")) {
            expect("N\n");
            return {};
        }
        expect("V ");
        const QByteArray bytes = counted();
        expect("\n");
        if (type == QLatin1String("bool")) {
            if (bytes != "0" && bytes != "1")
                malformed("Yes/No value expected");
            return bytes == "1";
        }
        if (type == QLatin1String("binary") || type == QLatin1String("ole"))
            return bytes;
        return text(bytes);
    }

    const QByteArray &m_data;
    const QString m_path;
    qsizetype m_pos = 0;
};

// The helper's own reason for failing: its last line that names it.
QString helperReason(const QByteArray &stderrText)
{
    const QByteArray prefix = QByteArray(HelperName) + ": ";
    const QList<QByteArray> lines = stderrText.split('\n');
    for (auto it = lines.crbegin(); it != lines.crend(); ++it)
        if (it->startsWith(prefix))
            return QString::fromUtf8(it->mid(prefix.size()).trimmed().left(400));
    return {};
}

} // namespace

int AccessTable::columnIndex(const QString &column) const
{
    for (qsizetype i = 0; i < columns.size(); ++i)
        if (columns[i].name.compare(column, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

const AccessTable *AccessDatabase::table(const QString &name) const
{
    for (const AccessTable &t : tables)
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

AccessReader::AccessReader(const QString &helperPath)
    : m_helper(helperPath.isEmpty() ? defaultHelperPath() : helperPath)
{
}

QString AccessReader::defaultHelperPath()
{
    // Beside the program in the build; installed, with the program's other helpers.
    const QDir bin(QCoreApplication::applicationDirPath());
    const QString beside = bin.filePath(QLatin1String(HelperName));
    const QString installed =
        QDir::cleanPath(bin.filePath(QStringLiteral(REELQUIST_HELPERS_FROM_BIN "/") + QLatin1String(HelperName)));
    return !QFileInfo(beside).isFile() && QFileInfo(installed).isFile() ? installed : beside;
}

AccessDatabase AccessReader::read(const QString &path, const QStringList &rowsOf) const
{
    const QString file = QFileInfo(path).absoluteFilePath();
    if (!QFileInfo(file).isFile())
        readFailure(file, QStringLiteral("the file does not exist"));

    QProcess helper;
    helper.setStandardInputFile(QProcess::nullDevice());
    helper.start(m_helper, QStringList{file} + rowsOf);
    if (!helper.waitForStarted(30000))
        readFailure(file, QStringLiteral("its reader program '%1' could not be started (%2)")
                              .arg(QDir::toNativeSeparators(m_helper), helper.errorString()));
    if (!helper.waitForFinished(m_timeout) && helper.state() != QProcess::NotRunning) {
        helper.kill();
        helper.waitForFinished(5000);
        readFailure(file, QStringLiteral("the reader program did not finish within %1 seconds; the file may be damaged")
                              .arg(m_timeout / 1000.0));
    }
    if (helper.exitStatus() == QProcess::CrashExit)
        readFailure(file, QStringLiteral("the reader program stopped abnormally; the file may be damaged"));
    if (helper.exitCode() != 0) {
        const QString reason = helperReason(helper.readAllStandardError());
        readFailure(file, reason.isEmpty()
                              ? QStringLiteral("the reader program failed (exit code %1)").arg(helper.exitCode())
                              : reason);
    }
    return parseAccessDump(helper.readAllStandardOutput(), file);
}

AccessDatabase parseAccessDump(const QByteArray &dump, const QString &path)
{
    return DumpParser(dump, path).parse();
}

AccessFileSource::AccessFileSource(const QString &path, const QStringList &rowsOf, const AccessReader &reader)
    : m_path(path), m_rowsOf(rowsOf), m_reader(reader)
{
}

const AccessDatabase &AccessFileSource::database()
{
    if (!m_read) {
        m_database = m_reader.read(m_path, m_rowsOf);
        m_read = true;
    }
    return m_database;
}

QList<AccessTable> AccessFileSource::tables()
{
    return database().tables;
}

QList<AccessRow> AccessFileSource::rows(const QString &table)
{
    const AccessTable *t = database().table(table);
    if (!t || !t->rowsRead)
        readFailure(QFileInfo(m_path).absoluteFilePath(), QStringLiteral("table %1 was not read").arg(table));
    return t->rows;
}

} // namespace db
