#include "db/Connection.h"

#include "db/Collation.h"
#include "db/DbError.h"
#include "db/Recordset.h"

#include <sqlite3.h>

#include <QAtomicInt>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

#include <sys/stat.h>

namespace db {
namespace {

QAtomicInt nextConnectionId;

sqlite3 *handleOf(const QSqlDatabase &db)
{
    const QVariant v = db.driver()->handle();
    if (v.isValid() && qstrcmp(v.typeName(), "sqlite3*") == 0)
        return *static_cast<sqlite3 *const *>(v.constData());
    return nullptr;
}

bool looksLikeSqlite(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    return f.read(16) == QByteArray("SQLite format 3\0", 16);
}

// entry_signature(v1, v2, ...): the values exactly as stored (type, length,
// bytes), so a write can check in its own statement that a row still holds
// what was read. Text is taken as its stored bytes: a text that is not valid
// UTF-8 compares as itself, not as the replacement characters it reads as.
void entrySignature(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    QByteArray out;
    for (int i = 0; i < argc; ++i) {
        const int type = sqlite3_value_type(argv[i]);
        out.append(char(type));
        if (type == SQLITE_NULL)
            continue;
        const char *data = static_cast<const char *>(sqlite3_value_blob(argv[i]));
        const int n = sqlite3_value_bytes(argv[i]);
        const quint32 length = quint32(n);
        out.append(reinterpret_cast<const char *>(&length), sizeof length);
        if (n > 0 && data)
            out.append(data, n);
    }
    sqlite3_result_blob(context, out.constData(), int(out.size()), SQLITE_TRANSIENT);
}

bool identify(const QString &path, quint64 &device, quint64 &inode)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    device = quint64(info.st_dev);
    inode = quint64(info.st_ino);
    return true;
}

} // namespace

Connection::Connection() = default;

Connection::~Connection()
{
    close();
}

void Connection::open(const QString &path)
{
    openWith(path, true);
}

void Connection::create(const QString &path)
{
    openWith(path, false);
}

void Connection::openWith(const QString &path, bool mustExist)
{
    close();
    const QString native = QFileInfo(path).absoluteFilePath();
    if (mustExist) {
        const QFileInfo info(native);
        if (info.isSymLink() && !info.exists())
            throw DbError(ErrUnspecified, QStringLiteral("The catalogue '%1' is a link to '%2', which does not exist. "
                                                         "Put the catalogue there, or replace the link with the "
                                                         "catalogue file.")
                                              .arg(native, info.symLinkTarget()));
        if (!info.exists() || !info.isFile())
            throw DbError(ErrUnspecified, QStringLiteral("Could not find file '%1'.").arg(native));
        if (!info.isReadable())
            throw DbError(ErrUnspecified, QStringLiteral("Could not read file '%1': permission denied.").arg(native));
        if (!looksLikeSqlite(native))
            throw DbError(ErrUnspecified, QStringLiteral("Unrecognized database format '%1'.").arg(native));
    }

    m_name = QStringLiteral("reelquist-%1").arg(nextConnectionId.fetchAndAddRelaxed(1));
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    // A URI with mode=rw never creates a missing file behind our back.
    QUrl uri = QUrl::fromLocalFile(native);
    uri.setQuery(mustExist ? QStringLiteral("mode=rw") : QStringLiteral("mode=rwc"));
    db.setDatabaseName(uri.toString(QUrl::FullyEncoded));
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=3000"));
    if (!db.open()) {
        const QString text = db.lastError().text();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
        m_name.clear();
        throw DbError(ErrUnspecified, QStringLiteral("Could not open '%1': %2").arg(native, text));
    }
    m_path = native;
    identify(native, m_device, m_inode);
    // Without the catalogue's collation every text column would fail later, and obscurely.
    if (!registerCatalogueFunctions(handleOf(db))
        || sqlite3_create_function_v2(handleOf(db), "entry_signature", -1, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                      nullptr, entrySignature, nullptr, nullptr, nullptr)
            != SQLITE_OK) {
        db = QSqlDatabase();
        close();
        throw DbError(ErrUnspecified, QStringLiteral("Could not open '%1': the catalogue's text comparison could not "
                                                     "be set up.").arg(native));
    }
    // A damaged file opens fine and only fails on the first read: find out now.
    QSqlQuery probe(db);
    if (!probe.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"))) {
        const QSqlError e = probe.lastError();
        probe = QSqlQuery();
        db = QSqlDatabase();
        close();
        // Damaged, or locked by another program (after the same wait as any
        // other statement): said as the running program says it.
        const int code = e.nativeErrorCode().toInt() & 0xff;
        if (code == SQLITE_CORRUPT || code == SQLITE_NOTADB || code == SQLITE_BUSY || code == SQLITE_LOCKED)
            throwEngineError(code, e.databaseText(), QStringLiteral("Could not open '%1'").arg(native));
        throw DbError(ErrUnspecified,
                      QStringLiteral("Unrecognized database format '%1' (%2).").arg(native, e.databaseText()));
    }
    probe.exec(QStringLiteral("PRAGMA synchronous = FULL"));
    m_handle = handleOf(db);
    if (m_handle
        && sqlite3_prepare_v3(m_handle, "PRAGMA data_version", -1, SQLITE_PREPARE_PERSISTENT, &m_dataVersion, nullptr)
            != SQLITE_OK)
        m_dataVersion = nullptr;
}

void Connection::close()
{
    const std::vector<Recordset *> sets = m_sets;
    for (Recordset *rs : sets)
        rs->close();
    m_sets.clear();
    sqlite3_finalize(m_dataVersion); // before the handle closes
    m_dataVersion = nullptr;
    m_handle = nullptr;
    if (m_name.isEmpty())
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
    m_name.clear();
    m_path.clear();
}

bool Connection::isOpen() const
{
    return !m_name.isEmpty() && QSqlDatabase::database(m_name, false).isOpen();
}

QSqlDatabase Connection::database() const
{
    if (m_name.isEmpty())
        throw DbError::closed();
    return QSqlDatabase::database(m_name, false);
}

QSqlQuery Connection::prepare(const QString &sql)
{
    QSqlQuery q(database());
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throwQueryError(q, QStringLiteral("The statement could not be prepared"));
    return q;
}

void Connection::execute(const QString &sql, const QVariantList &params)
{
    QSqlQuery q = prepare(sql);
    for (const QVariant &p : params)
        q.addBindValue(p);
    if (!q.exec())
        throwQueryError(q, QStringLiteral("The catalogue could not be changed"));
}

void Connection::attach(Recordset *rs)
{
    if (std::find(m_sets.begin(), m_sets.end(), rs) == m_sets.end())
        m_sets.push_back(rs);
}

void Connection::detach(Recordset *rs)
{
    m_sets.erase(std::remove(m_sets.begin(), m_sets.end(), rs), m_sets.end());
}

qint64 Connection::othersVersion() const
{
    if (!m_handle || !m_dataVersion)
        return -1;
    qint64 version = 0;
    if (sqlite3_step(m_dataVersion) == SQLITE_ROW)
        version = sqlite3_column_int64(m_dataVersion, 0);
    sqlite3_reset(m_dataVersion); // ends its read at once: no lock is kept
    return version;
}

qint64 Connection::changeCount() const
{
    if (!m_handle || !m_dataVersion)
        return -1;
    // data_version moves when another connection commits; total_changes when we write.
    return (othersVersion() << 40) ^ sqlite3_total_changes64(m_handle);
}

bool Connection::fileReplaced() const
{
    if (m_path.isEmpty() || !m_handle)
        return false;
    quint64 device = 0, inode = 0;
    // A file that is missing for now is not taken for a replaced one: there is nothing to reopen.
    return identify(m_path, device, inode) && (device != m_device || inode != m_inode);
}

bool Connection::inTransaction() const
{
    return m_handle && sqlite3_get_autocommit(m_handle) == 0;
}

Transaction::Transaction(Connection &connection) : m_connection(connection)
{
    m_connection.execute(QStringLiteral("BEGIN IMMEDIATE"));
    m_open = true;
}

Transaction::~Transaction()
{
    rollback();
}

void Transaction::commit()
{
    if (!m_open)
        return;
    try {
        m_connection.execute(QStringLiteral("COMMIT"));
    } catch (const DbError &) {
        // A refused COMMIT leaves the transaction open: end it here.
        rollback();
        throw;
    }
    m_open = false;
}

void Transaction::rollback()
{
    if (!m_open)
        return;
    m_open = false;
    if (!m_connection.inTransaction())
        return; // the engine already ended it (a failed statement can)
    try {
        m_connection.execute(QStringLiteral("ROLLBACK"));
    } catch (const DbError &) {
        // Nothing left to roll back.
    }
}

void throwQueryError(const QSqlQuery &query, const QString &what)
{
    const QSqlError e = query.lastError();
    throwEngineError(e.nativeErrorCode().toInt(), e.databaseText().isEmpty() ? e.text() : e.databaseText(), what);
}

void throwEngineError(int engineCode, QString text, const QString &what)
{
    // SQLITE_BUSY and SQLITE_LOCKED, after the busy wait ran out.
    const int code = engineCode & 0xff;
    if (code == SQLITE_BUSY || code == SQLITE_LOCKED)
        text = QStringLiteral("the catalogue file is in use by another program, which holds it locked. Close that "
                              "program (or wait until it has finished) and try again");
    else if (code == SQLITE_FULL || code == SQLITE_IOERR)
        text = QStringLiteral("the catalogue file could not be written: the disk is full or cannot be written to (%1). "
                              "Free some space or check the disk, then try again")
                   .arg(text);
    else if (code == SQLITE_READONLY)
        text = QStringLiteral("the catalogue file is read-only (%1). Make it writable, then try again").arg(text);
    else if (code == SQLITE_CORRUPT || code == SQLITE_NOTADB)
        text = QStringLiteral("the catalogue file is damaged (%1). Put back a copy of it, such as Cinefile.BAK, "
                              "then start the program again")
                   .arg(text);
    throw DbError(ErrUnspecified, QStringLiteral("%1: %2.").arg(what, text.trimmed()));
}

} // namespace db
