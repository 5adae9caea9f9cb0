#include "db/Connection.h"

#include "db/Collation.h"
#include "db/DbError.h"
#include "db/OwnFiles.h"
#include "db/Recordset.h"
#include "db/SqliteFile.h"
#include "db/Upgrade.h"

#include <sqlite3.h>

#include <QAtomicInt>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

#include <chrono>
#include <cstring>
#include <sys/stat.h>

namespace db {

// Times each step of a statement: a step that runs longer than the limit is
// interrupted. A step starts when a statement begins and again after each
// row it gives; the time the program spends between two steps is not counted.
struct Connection::StatementWatch {
    using Clock = std::chrono::steady_clock;
    int limitMs = kStatementTimeLimitMs;
    bool stepStarts = true;
    Clock::time_point started;

    static int onTrace(unsigned kind, void *context, void *, void *x)
    {
        auto *self = static_cast<StatementWatch *>(context);
        // A trigger's own program reports itself as "-- TRIGGER name": it is
        // part of the step already being timed.
        if (kind == SQLITE_TRACE_STMT && x && std::strncmp(static_cast<const char *>(x), "--", 2) == 0)
            return 0;
        self->stepStarts = true;
        return 0;
    }
    static int onProgress(void *context)
    {
        auto *self = static_cast<StatementWatch *>(context);
        const Clock::time_point now = Clock::now();
        if (self->stepStarts) {
            self->stepStarts = false;
            self->started = now;
            return 0;
        }
        return self->limitMs > 0
            && std::chrono::duration_cast<std::chrono::milliseconds>(now - self->started).count() > self->limitMs;
    }
};

namespace {

QAtomicInt nextConnectionId;
constexpr int kBusyTimeoutMs = 3000; // how long a statement waits for another program's lock

sqlite3 *handleOf(const QSqlDatabase &db)
{
    const QVariant v = db.driver()->handle();
    if (v.isValid() && qstrcmp(v.typeName(), "sqlite3*") == 0)
        return *static_cast<sqlite3 *const *>(v.constData());
    return nullptr;
}

// Read through SQLite's file layer: another connection of this program may
// hold the file locked, and a plain open and close would drop its locks.
bool looksLikeSqlite(const QString &path)
{
    return sqlitefile::head(path, 16) == QByteArray("SQLite format 3\0", 16);
}

// entry_signature(v1, v2, ...): the values exactly as stored (type, length,
// bytes), so a write can check in its own statement that a row still holds
// what was read. Text is taken as its stored bytes: a text that is not valid
// UTF-8 compares as itself, not as the replacement characters it reads as.
void entrySignature(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    // Sized first and refused past the connection's own limit on a value, so
    // a stored value fed to it (however long) never asks for memory without bound.
    sqlite3_int64 size = 0;
    for (int i = 0; i < argc; ++i) {
        size += 1;
        if (sqlite3_value_type(argv[i]) != SQLITE_NULL)
            size += sizeof(quint32) + sqlite3_value_bytes(argv[i]);
    }
    if (size > sqlite3_limit(sqlite3_context_db_handle(context), SQLITE_LIMIT_LENGTH, -1)) {
        sqlite3_result_error_toobig(context);
        return;
    }
    auto *out = static_cast<char *>(sqlite3_malloc64(sqlite3_uint64(std::max<sqlite3_int64>(size, 1))));
    if (!out) {
        sqlite3_result_error_nomem(context);
        return;
    }
    char *at = out;
    for (int i = 0; i < argc; ++i) {
        const int type = sqlite3_value_type(argv[i]);
        *at++ = char(type);
        if (type == SQLITE_NULL)
            continue;
        const char *data = static_cast<const char *>(sqlite3_value_blob(argv[i]));
        const int n = sqlite3_value_bytes(argv[i]);
        const quint32 length = quint32(n);
        std::memcpy(at, &length, sizeof length);
        at += sizeof length;
        if (n > 0 && data)
            std::memcpy(at, data, size_t(n));
        at += n;
    }
    sqlite3_result_blob64(context, out, sqlite3_uint64(size), sqlite3_free);
}

// Settings for a file that may come from anywhere (SQLite's own advice):
// nothing stored in it runs, and its schema is not trusted.
bool openDefensively(sqlite3 *h)
{
    const std::pair<int, int> settings[] = {
        {SQLITE_DBCONFIG_DEFENSIVE, 1},      {SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0},
        {SQLITE_DBCONFIG_ENABLE_TRIGGER, 0}, {SQLITE_DBCONFIG_ENABLE_VIEW, 0},
    };
    for (const auto &[option, value] : settings) {
        int now = -1;
        if (sqlite3_db_config(h, option, value, &now) != SQLITE_OK || now != value)
            return false;
    }
    return true;
}

// A file another tool put in WAL mode goes back to the rollback journal the
// program keeps it in. SQLite allows that only while no other program has
// the file open; then the file stays as it is, and the program works with it
// in WAL mode. Asked without waiting: an open file is no reason to wait.
void returnToRollbackJournal(sqlite3 *h, int busyTimeoutMs)
{
    sqlite3_stmt *st = nullptr;
    bool wal = false;
    if (sqlite3_prepare_v2(h, "PRAGMA journal_mode", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        wal = qstricmp(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)), "wal") == 0;
    sqlite3_finalize(st);
    if (!wal)
        return;
    sqlite3_busy_timeout(h, 0);
    sqlite3_exec(h, "PRAGMA journal_mode = DELETE", nullptr, nullptr, nullptr);
    sqlite3_busy_timeout(h, busyTimeoutMs);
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
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyTimeoutMs));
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
    sqlite3 *h = handleOf(db);
    if (!h || !openDefensively(h)) {
        db = QSqlDatabase();
        close();
        throw DbError(ErrUnspecified, QStringLiteral("Could not open '%1': the catalogue could not be opened safely "
                                                     "(the SQLite library is too old).").arg(native));
    }
    if (!registerCatalogueFunctions(h, true)
        || sqlite3_create_function_v2(h, "entry_signature", -1,
                                      SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_DIRECTONLY, nullptr,
                                      entrySignature, nullptr, nullptr, nullptr)
            != SQLITE_OK) {
        db = QSqlDatabase();
        close();
        throw DbError(ErrUnspecified, QStringLiteral("Could not open '%1': the catalogue's text comparison could not "
                                                     "be set up.").arg(native));
    }
    sqlite3_extended_result_codes(h, 1); // a file moved away is told from one that is read-only
    m_watch = std::make_unique<StatementWatch>();
    sqlite3_progress_handler(h, 1000, &StatementWatch::onProgress, m_watch.get());
    sqlite3_trace_v2(h, SQLITE_TRACE_STMT | SQLITE_TRACE_ROW, &StatementWatch::onTrace, m_watch.get());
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
    // A file of a newer layout is left byte for byte as it is, its journal mode too.
    const bool newer = probe.exec(QStringLiteral("PRAGMA user_version")) && probe.next()
        && probe.value(0).toInt() > upgrade::kLatestVersion;
    probe = QSqlQuery();
    if (!newer)
        returnToRollbackJournal(h, kBusyTimeoutMs);
    m_handle = h;
    ownfiles::noteOpened(m_path); // no file named by the user is ever this one
    m_noted = true;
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
    if (m_noted)
        ownfiles::noteClosed(m_path);
    m_noted = false;
    if (m_name.isEmpty())
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
    m_name.clear();
    m_path.clear();
    m_watch.reset(); // the handle that called it is gone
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

void Connection::setStatementTimeLimit(int ms)
{
    if (m_watch)
        m_watch->limitMs = ms;
}

int Connection::statementTimeLimit() const
{
    return m_watch ? m_watch->limitMs : kStatementTimeLimitMs;
}

bool Connection::inWalMode() const
{
    if (!m_handle)
        return false;
    sqlite3_stmt *st = nullptr;
    bool wal = false;
    if (sqlite3_prepare_v2(m_handle, "PRAGMA journal_mode", -1, &st, nullptr) == SQLITE_OK
        && sqlite3_step(st) == SQLITE_ROW)
        wal = qstricmp(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)), "wal") == 0;
    sqlite3_finalize(st);
    return wal;
}

Transaction::Transaction(Connection &connection, Begin begin) : m_connection(connection)
{
    m_connection.execute(begin == Begin::Immediate ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"));
    m_open = true;
    if (begin == Begin::Deferred)
        m_connection.execute(QStringLiteral("SELECT count(*) FROM sqlite_master")); // the read begins here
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
    else if (engineCode == SQLITE_READONLY_DBMOVED)
        text = QStringLiteral("the catalogue file was moved or renamed while The Reelquist was running (perhaps with "
                              "its folder), so nothing could be written to it. Put it back where it was, or close The "
                              "Reelquist and start it again");
    else if (code == SQLITE_READONLY)
        text = QStringLiteral("the catalogue file is read-only (%1). Make it writable, then try again").arg(text);
    else if (code == SQLITE_INTERRUPT)
        text = QStringLiteral("the catalogue took too long to answer (more than %1 seconds for one step), so the work "
                              "was stopped and nothing of it was stored. If the catalogue is very large or on a slow "
                              "disk, try again; if it happens again, run Repair/Compact from the File menu")
                   .arg(kStatementTimeLimitMs / 1000);
    else if (text.contains(QLatin1String("unsafe use of")))
        // A definition stored in the file calls one of the program's own functions, which only its own statements may.
        text = QStringLiteral("the catalogue holds a definition that another program added to it (%1), and The "
                              "Reelquist does not run such definitions. Remove it with the program that added it, or "
                              "put back a copy of the catalogue, such as Cinefile.BAK")
                   .arg(text);
    else if (code == SQLITE_CORRUPT || code == SQLITE_NOTADB)
        text = QStringLiteral("the catalogue file is damaged (%1). If The Reelquist is running, choose Repair/Compact "
                              "Database in the File menu, which can mend it; if it cannot open the file, put back a "
                              "copy of it, such as Cinefile.BAK, then start the program again")
                   .arg(text);
    throw DbError(ErrUnspecified, QStringLiteral("%1: %2.").arg(what, text.trimmed()));
}

} // namespace db
