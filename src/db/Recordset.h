#pragma once

#include <QHash>
#include <QList>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace db {

class Connection;

enum class CursorType { ForwardOnly, Static, Keyset, Dynamic };
enum class LockType { ReadOnly, Optimistic, BatchOptimistic };
enum class FindOp { Equal, Like };

// A position in a record set that stays valid while its row exists, also
// across reopenings of a record set over the same table.
struct Bookmark {
    QString table;
    qint64 key = 0;
    bool held = false;
    bool isEmpty() const { return !held; }
    bool operator==(const Bookmark &) const = default;
};

// A scrollable record set over the catalogue.
//
// Keyset and dynamic record sets over one table keep the ordered keys of
// their statement (the table's INTEGER PRIMARY KEY, such as Main's FilmId, or
// else its row ids) and read a row when it becomes current, so they open fast
// and cost 8 bytes a row. Forward-only and static ones hold their rows.
// Every failure is a DbError; "no current row" is error 3021.
class Recordset {
public:
    Recordset() = default;
    ~Recordset();
    Recordset(const Recordset &) = delete;
    Recordset &operator=(const Recordset &) = delete;

    void open(Connection &connection, const QString &sql, CursorType cursor, LockType lock,
              const QVariantList &params = {});
    void close();
    bool isOpen() const { return m_connection != nullptr; }

    bool bof() const;
    bool eof() const;
    qint64 recordCount() const;

    void moveFirst();
    void moveLast();
    void moveNext();
    void movePrevious();

    // Column names compare without regard to case. A Null value is a null QVariant.
    QVariant value(const QString &column) const;
    QStringList fieldNames() const;

    Bookmark bookmark() const;
    void setBookmark(const Bookmark &mark);

    // Searches forward from the current row (inclusive) for the first row whose
    // column matches; on failure the record set stands after its last row.
    bool find(const QString &column, FindOp op, const QVariant &value);

    // The same, for rows matching a condition of the program's own, with its
    // values bound ("MediaNo = ? AND Title = ?").
    bool findWhere(const QString &condition, const QVariantList &params);

    // Keyed record sets: the ordered keys (in Main the films' identities), for models that read rows themselves.
    const QList<qint64> &keys() const { return m_keys; }
    qsizetype position() const { return m_pos; }

    // The current row's values exactly as read (keyed record sets): a write
    // goes through only while the stored row still holds them.
    QByteArray signature() const;

    void addNew();
    void setValue(const QString &column, const QVariant &value);
    // Writes the values set. An edit writes only into the row as it was read
    // (same key, same values, checked in the writing statement itself);
    // otherwise nothing is written and ErrRowChanged or ErrRowDeleted is thrown.
    void update();
    // Forgets the values set; the row stays as it was read.
    void cancelUpdate();
    // Reads the current row again, as it is stored now.
    void rereadRow();
    // Reads the keys again, staying on the current row when it is still
    // there, otherwise at the same place in the order.
    void catchUp();
    bool isEditing() const { return m_edit != EditMode::None; }

    // Deletes the current row. With batch locking the delete is only collected
    // and written by updateBatch(); cancelBatch() forgets it.
    void deleteCurrent();
    void updateBatch();
    void cancelBatch();
    qsizetype pendingDeletes() const { return m_batchDeletes.size(); }

    void requery();

    // Rows of other tables that go with a row of this one (a film's loans):
    // statements run in the transaction that deletes the row, each with the
    // row's key bound (byKey), or with nothing bound when every row goes (all).
    struct Dependents {
        QStringList byKey, all;
    };
    Dependents dependents;

    // The view field the main record set was opened for ("Title" ...); kept
    // with the record set while it is open.
    QString viewField;

private:
    enum class EditMode { None, Edit, Add };

    void requireOpen() const;
    void requireCurrent() const;
    void requireUpdatable() const;
    int columnIndex(const QString &column) const;
    void loadKeys();
    void loadRows();
    const QVariantList &currentRow() const;
    void invalidateRow() const { m_rowLoaded = false; }
    void leaveRow();
    void moveToEnd(bool last);

    Connection *m_connection = nullptr;
    QString m_sql;
    QVariantList m_params;
    CursorType m_cursor = CursorType::ForwardOnly;
    LockType m_lock = LockType::ReadOnly;
    bool m_keyed = false;          // keyset/dynamic over one table
    QString m_table;               // table of a keyed record set
    QString m_key;                 // the column its rows are keyed by (FilmId in Main), quoted
    QString m_selectList;
    QString m_where;               // its WHERE condition, if any
    QString m_orderBy;             // its ORDER BY list, if any
    QStringList m_fields;

    QList<qint64> m_keys;          // keyed: keys in statement order
    qint64 m_keysStamp = -1;       // the catalogue's change count when they were read
    QList<QVariantList> m_rows;    // static/forward-only: the rows
    qsizetype m_pos = -1;          // -1 before the first row, size() after the last
    bool m_onDeleted = false;      // current row was deleted; the next row sits at m_pos

    void readBlockAround(qsizetype pos) const;
    bool m_movingBack = false;       // the last move went back: read blocks behind

    mutable QSqlQuery m_fetchBlock;  // the rows of a block of ids
    // Rows read ahead around the current one, good while nothing is written.
    mutable QHash<qint64, std::optional<QVariantList>> m_block;
    mutable qint64 m_blockStamp = -2;
    mutable bool m_rowLoaded = false;
    mutable std::optional<QVariantList> m_row;

    // Classifies a write that found no row as it was read, and throws.
    [[noreturn]] void throwConflict(qint64 key) const;

    EditMode m_edit = EditMode::None;
    QByteArray m_editSignature;    // the row as read when the edit began
    QList<std::pair<int, QVariant>> m_pending;
    QList<qint64> m_batchDeletes;
};

} // namespace db
