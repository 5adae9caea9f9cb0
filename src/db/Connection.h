#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

#include <memory>
#include <vector>

class QSqlQuery;
struct sqlite3;
struct sqlite3_stmt;

namespace db {

class Recordset;

// How long one step of a statement may run, by default, before it is stopped.
inline constexpr int kStatementTimeLimitMs = 30000;

// The one connection to the catalogue file. Values always travel as bound
// parameters; the SQL text is the program's own.
//
// A catalogue file may come from anywhere, so it is opened defensively: what
// is stored in the file (triggers, views) never runs, the schema is not
// trusted, the program's own SQL functions can only be called by its own
// statements, and no step of a statement runs without bound.
class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // Opens an existing catalogue; never creates a file. Throws DbError.
    void open(const QString &path);
    // Creates a new, empty SQLite file (used only by the catalogue tool and tests).
    void create(const QString &path);
    void close();
    bool isOpen() const;
    QString path() const { return m_path; }

    // Runs one statement; throws DbError with the engine's text on failure.
    void execute(const QString &sql, const QVariantList &params = {});
    QSqlQuery prepare(const QString &sql);
    QSqlDatabase database() const;
    // The engine's own handle, for reads too long for a row-by-row query; null when closed.
    sqlite3 *handle() const { return m_handle; }

    // Changes so far, through this connection or by anyone else; a cache of
    // rows stays good while this number does.
    qint64 changeCount() const;

    // Whether the file now at path() is another one than this connection
    // opened: another program swapped a compacted copy in, or put a backup
    // back. The connection still reads the old file and cannot write to it.
    bool fileReplaced() const;
    // Moves only when another connection commits a change to the file.
    qint64 othersVersion() const;

    // Whether a transaction is open on this connection (the engine's own view).
    bool inTransaction() const;

    // How long one step of a statement may run before it is stopped with a
    // plain message (milliseconds; 0: without limit, for the whole-file work
    // of Repair/Compact, whose length only the file's size decides).
    void setStatementTimeLimit(int ms);
    int statementTimeLimit() const;

    // Whether the file is in SQLite's write-ahead log mode. The program
    // keeps catalogues in the rollback journal mode: opening returns a file
    // that arrives in WAL mode to it, unless another program has the file
    // open at that moment.
    bool inWalMode() const;

    // Record sets opened on this connection; closing it closes them too.
    void attach(Recordset *rs);
    void detach(Recordset *rs);

private:
    void openWith(const QString &path, bool mustExist);
    QString m_name;
    sqlite3 *m_handle = nullptr;
    sqlite3_stmt *m_dataVersion = nullptr; // asked at every move: prepared once
    QString m_path;
    quint64 m_device = 0, m_inode = 0; // the file opened, to notice a replaced one
    bool m_noted = false;              // listed among the catalogues open in this process
    std::vector<Recordset *> m_sets;
    struct StatementWatch;
    std::unique_ptr<StatementWatch> m_watch;
};

// A write transaction that always ends. It begins at once (waiting briefly for
// another writer); commit() keeps its changes; leaving the scope any other
// way rolls it back. A COMMIT the engine refuses (another program still
// reading after the busy wait, a full disk) is rolled back before the error
// is thrown, so the file is never left inside a transaction nobody ends.
class Transaction {
public:
    // Immediate takes the write lock at once. Deferred reads first and takes
    // it at the first write, which fails if another program wrote since the
    // read began: for work that must write exactly what it read.
    enum class Begin { Immediate, Deferred };
    explicit Transaction(Connection &connection, Begin begin = Begin::Immediate);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    void commit();
    void rollback();
    bool isOpen() const { return m_open; }

private:
    Connection &m_connection;
    bool m_open = false;
};

// Throws a DbError describing a failed query, naming what was attempted.
[[noreturn]] void throwQueryError(const QSqlQuery &query, const QString &what);
// The same from the engine's own result code and message.
[[noreturn]] void throwEngineError(int engineCode, QString text, const QString &what);

} // namespace db
