#include "db/Recordset.h"

#include "db/Collation.h"
#include "db/Connection.h"
#include "db/DbError.h"

#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QSqlRecord>

#include <algorithm>
#include <cstring>
#include <optional>

#include <sqlite3.h>

namespace db {
namespace {

constexpr qsizetype kBlock = 64; // rows read ahead at once

qsizetype sizeOf(bool keyed, const QList<qint64> &keys, const QList<QVariantList> &rows)
{
    return keyed ? keys.size() : rows.size();
}

QString quoteIdentifier(const QString &name)
{
    QString n = name;
    return QLatin1Char('"') + n.replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

// The statement part giving a row's signature over these columns.
QString signatureOf(const QStringList &fields)
{
    QStringList quoted;
    for (const QString &f : fields)
        quoted.append(quoteIdentifier(f));
    return QStringLiteral("entry_signature(%1)").arg(quoted.join(QLatin1String(", ")));
}

// The part of a signature that stands for its first value.
QByteArray firstValueOf(const QByteArray &signature)
{
    if (signature.isEmpty())
        return {};
    if (signature.size() < 5 || signature.at(0) == 5 /* Null */)
        return signature.left(1);
    quint32 length = 0;
    memcpy(&length, signature.constData() + 1, sizeof length);
    return signature.left(qsizetype(1 + sizeof length + length));
}

// The column that keys a table's rows: its INTEGER PRIMARY KEY, which is the
// rows' lasting identity (Main's FilmId), or else SQLite's row id.
QString keyColumnOf(Connection &c, const QString &table)
{
    QSqlQuery q = c.prepare(QStringLiteral("SELECT name, type, pk FROM pragma_table_info(?)"));
    q.addBindValue(table);
    if (!q.exec())
        throwQueryError(q, QStringLiteral("The entries could not be read"));
    QString key;
    int keys = 0;
    while (q.next()) {
        if (q.value(2).toInt() > 0)
            ++keys;
        if (q.value(2).toInt() == 1 && q.value(1).toString().compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0)
            key = q.value(0).toString();
    }
    return keys == 1 && !key.isEmpty() ? quoteIdentifier(key) : QStringLiteral("rowid");
}

} // namespace

Recordset::~Recordset()
{
    close();
}

void Recordset::open(Connection &connection, const QString &sql, CursorType cursor, LockType lock,
                     const QVariantList &params)
{
    close();
    connection.database(); // throws when the connection is closed
    m_sql = sql;
    m_params = params;
    m_cursor = cursor;
    m_lock = lock;

    // A keyed record set needs a plain SELECT over one table, with at most a
    // condition and an order; its parts are kept for the statements built on it.
    static const QRegularExpression plainSelect(
        QStringLiteral(R"(^\s*select\s+(.+?)\s+from\s+(\w+)(?:\s+where\s+(.+?))?(?:\s+order\s+by\s+(.+?))?\s*$)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const auto match = plainSelect.match(sql);
    m_keyed = (cursor == CursorType::Keyset || cursor == CursorType::Dynamic) && match.hasMatch()
        && !match.captured(1).contains(QLatin1Char('('));
    m_connection = &connection;
    try {
        if (m_keyed) {
            m_table = match.captured(2);
            m_key = keyColumnOf(connection, m_table);
            m_selectList = match.captured(1);
            m_where = match.captured(3);
            m_orderBy = match.captured(4);
            loadKeys();
        } else {
            m_lock = LockType::ReadOnly; // held rows are a snapshot: nothing to write back to
            loadRows();
        }
    } catch (...) {
        m_connection = nullptr;
        throw;
    }
    connection.attach(this);
    m_pos = 0; // the first row; when there is none, BOF and EOF together
}

void Recordset::loadKeys()
{
    // Straight through the engine: a million keys read row by row through
    // the query classes cost more than the statement itself.
    m_keys.clear();
    sqlite3 *h = m_connection->handle();
    const QByteArray sql = (QStringLiteral("SELECT %1.%2 FROM %1").arg(m_table, m_key)
                            + (m_where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + m_where)
                            + (m_orderBy.isEmpty() ? QString() : QStringLiteral(" ORDER BY ") + m_orderBy))
                               .toUtf8();
    sqlite3_stmt *st = nullptr;
    if (!h || sqlite3_prepare_v2(h, sql.constData(), int(sql.size()), &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        throwEngineError(h ? sqlite3_extended_errcode(h) : SQLITE_MISUSE,
                         h ? QString::fromUtf8(sqlite3_errmsg(h)) : QStringLiteral("the catalogue is closed"),
                         QStringLiteral("The entries could not be read"));
    }
    const auto guard = qScopeGuard([st] { sqlite3_finalize(st); });
    for (int i = 0; i < m_params.size(); ++i) {
        const QVariant &p = m_params[i];
        const int at = i + 1;
        switch (p.metaType().id()) {
        case QMetaType::UnknownType:
        case QMetaType::Nullptr:
            sqlite3_bind_null(st, at);
            break;
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::Bool:
            sqlite3_bind_int64(st, at, p.toLongLong());
            break;
        case QMetaType::Double:
            sqlite3_bind_double(st, at, p.toDouble());
            break;
        default: {
            const QString text = p.toString();
            if (p.isNull() || text.isNull()) { // a null text is Null, as the query classes bind it
                sqlite3_bind_null(st, at);
            } else {
                const QByteArray utf8 = text.toUtf8();
                sqlite3_bind_text(st, at, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
            }
        }
        }
    }
    m_keysStamp = m_connection->changeCount();
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
        m_keys.append(sqlite3_column_int64(st, 0));
    if (rc != SQLITE_DONE) {
        m_keys.clear();
        throwEngineError(sqlite3_extended_errcode(h), QString::fromUtf8(sqlite3_errmsg(h)),
                         QStringLiteral("The entries could not be read"));
    }

    // The column names, from a statement that finds no row.
    QSqlQuery names = m_connection->prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(m_selectList, m_table, m_key));
    names.addBindValue(qint64(-1));
    if (!names.exec())
        throwQueryError(names, QStringLiteral("The entries could not be read"));
    const QSqlRecord rec = names.record();
    m_fields.clear();
    // "*" gives the row's values, not its key: the key is the bookmark (a
    // film's identity in Main), and the values are what a write checks.
    const bool everyColumn = m_selectList.trimmed() == QLatin1String("*");
    for (int i = 0; i < rec.count(); ++i)
        if (!everyColumn || quoteIdentifier(rec.fieldName(i)).compare(m_key, Qt::CaseInsensitive) != 0)
            m_fields.append(rec.fieldName(i));
    QStringList fetched;
    for (const QString &f : std::as_const(m_fields))
        fetched.append(quoteIdentifier(f));
    QStringList marks(kBlock, QStringLiteral("?"));
    // Each row comes with its signature, the values exactly as stored, for the writes that check it.
    m_fetchBlock = m_connection->prepare(QStringLiteral("SELECT %5, %1, %2 FROM %3 WHERE %5 IN (%4)")
                                             .arg(fetched.join(QLatin1String(", ")), signatureOf(m_fields), m_table,
                                                  marks.join(QLatin1Char(',')), m_key));
    m_block.clear();
    invalidateRow();
}

void Recordset::readBlockAround(qsizetype pos) const
{
    // Most of the block lies the way the record set is moving: ahead after
    // a move on, behind after a move back (or to the last row).
    const qsizetype behind = m_movingBack ? kBlock - kBlock / 4 - 1 : kBlock / 4;
    const qsizetype first = std::max<qsizetype>(0, pos - behind);
    const qsizetype last = std::min<qsizetype>(m_keys.size(), first + kBlock);
    for (qsizetype i = 0; i < kBlock; ++i)
        m_fetchBlock.bindValue(int(i), first + i < last ? m_keys[first + i] : qint64(-1));
    if (!m_fetchBlock.exec())
        throwQueryError(m_fetchBlock, QStringLiteral("The entries could not be read"));
    for (qsizetype i = first; i < last; ++i)
        m_block[m_keys[i]].reset(); // gone, unless read below
    while (m_fetchBlock.next()) {
        QVariantList row;
        row.reserve(m_fields.size() + 1);
        for (int c = 0; c < m_fields.size(); ++c)
            row.append(m_fetchBlock.value(c + 1));
        row.append(m_fetchBlock.value(int(m_fields.size()) + 1).toByteArray()); // the signature, last
        m_block[m_fetchBlock.value(0).toLongLong()].emplace(std::move(row));
    }
    m_fetchBlock.finish();
}

void Recordset::loadRows()
{
    QSqlQuery q = m_connection->prepare(m_sql);
    for (const QVariant &p : m_params)
        q.addBindValue(p);
    if (!q.exec())
        throwQueryError(q, QStringLiteral("The entries could not be read"));
    const QSqlRecord rec = q.record();
    m_fields.clear();
    for (int i = 0; i < rec.count(); ++i)
        m_fields.append(rec.fieldName(i));
    m_rows.clear();
    while (q.next()) {
        QVariantList row;
        row.reserve(rec.count());
        for (int i = 0; i < rec.count(); ++i)
            row.append(q.value(i));
        m_rows.append(row);
    }
}

void Recordset::close()
{
    if (!m_connection)
        return;
    Connection *c = m_connection;
    m_connection = nullptr;
    c->detach(this);
    m_fetchBlock = QSqlQuery();
    m_where.clear();
    m_orderBy.clear();
    m_block.clear();
    m_keys.clear();
    m_rows.clear();
    m_fields.clear();
    m_pending.clear();
    m_batchDeletes.clear();
    m_edit = EditMode::None;
    m_pos = -1;
    m_onDeleted = false;
    m_row.reset();
    m_rowLoaded = false;
    viewField.clear();
}

void Recordset::requireOpen() const
{
    if (!m_connection)
        throw DbError::closed();
}

bool Recordset::bof() const
{
    requireOpen();
    if (m_onDeleted)
        return false;
    return sizeOf(m_keyed, m_keys, m_rows) == 0 || m_pos < 0;
}

bool Recordset::eof() const
{
    requireOpen();
    if (m_onDeleted)
        return false;
    const qsizetype n = sizeOf(m_keyed, m_keys, m_rows);
    return n == 0 || m_pos >= n;
}

qint64 Recordset::recordCount() const
{
    requireOpen();
    return sizeOf(m_keyed, m_keys, m_rows);
}

void Recordset::leaveRow()
{
    m_pending.clear();
    m_edit = EditMode::None;
    m_onDeleted = false;
    invalidateRow();
}

void Recordset::moveFirst()
{
    moveToEnd(false);
}

void Recordset::moveLast()
{
    moveToEnd(true);
}

void Recordset::moveToEnd(bool last)
{
    requireOpen();
    const qsizetype n = sizeOf(m_keyed, m_keys, m_rows);
    leaveRow();
    m_pos = last && n > 0 ? n - 1 : 0;
    m_movingBack = last;
    if (n == 0)
        throw DbError::noCurrentRow();
}

void Recordset::moveNext()
{
    requireOpen();
    const qsizetype n = sizeOf(m_keyed, m_keys, m_rows);
    if (m_onDeleted) {
        // The row after the deleted one already stands at m_pos.
        leaveRow();
        m_pos = std::min(m_pos, n);
        return;
    }
    if (eof())
        throw DbError::noCurrentRow();
    leaveRow();
    m_movingBack = false;
    m_pos = std::min(m_pos + 1, n);
}

void Recordset::movePrevious()
{
    requireOpen();
    if (m_onDeleted) {
        leaveRow();
        m_pos = std::max<qsizetype>(m_pos - 1, -1);
        return;
    }
    if (bof())
        throw DbError::noCurrentRow();
    leaveRow();
    m_movingBack = true;
    m_pos = std::max<qsizetype>(m_pos - 1, -1);
}

void Recordset::requireCurrent() const
{
    requireOpen();
    if (m_onDeleted || bof() || eof())
        throw DbError::noCurrentRow();
}

int Recordset::columnIndex(const QString &column) const
{
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].compare(column, Qt::CaseInsensitive) == 0)
            return i;
    throw DbError(ErrItemNotFound,
                  QStringLiteral("Item cannot be found in the collection corresponding to the requested name or "
                                 "ordinal (%1).").arg(column));
}

const QVariantList &Recordset::currentRow() const
{
    requireCurrent();
    if (!m_keyed)
        return m_rows[m_pos];
    if (!m_rowLoaded) {
        const qint64 stamp = m_connection->changeCount();
        if (stamp != m_blockStamp) {
            m_block.clear();
            m_blockStamp = stamp;
        }
        const qint64 key = m_keys[m_pos];
        auto hit = m_block.constFind(key);
        if (hit == m_block.constEnd()) {
            if (m_block.size() > 4 * kBlock)
                m_block.clear();
            readBlockAround(m_pos);
            hit = m_block.constFind(key);
        }
        m_row = hit != m_block.constEnd() ? *hit : std::nullopt;
        m_rowLoaded = true;
    }
    if (!m_row) // deleted through another record set
        throw DbError::noCurrentRow();
    return *m_row;
}

QVariant Recordset::value(const QString &column) const
{
    requireOpen();
    const int i = columnIndex(column);
    if (m_edit == EditMode::Add) {
        for (const auto &[idx, v] : m_pending)
            if (idx == i)
                return v;
        return QVariant();
    }
    const QVariantList &row = currentRow();
    if (m_edit == EditMode::Edit)
        for (const auto &[idx, v] : m_pending)
            if (idx == i)
                return v;
    return row.value(i);
}

QStringList Recordset::fieldNames() const
{
    requireOpen();
    return m_fields;
}

Bookmark Recordset::bookmark() const
{
    requireCurrent();
    Bookmark b;
    b.held = true;
    if (m_keyed) {
        b.table = m_table.toLower();
        b.key = m_keys[m_pos];
    } else {
        b.key = m_pos;
    }
    return b;
}

void Recordset::setBookmark(const Bookmark &mark)
{
    requireOpen();
    if (!mark.held || mark.table != m_table.toLower())
        throw DbError(ErrBadArgument, QStringLiteral("The bookmark does not belong to this record set."));
    qsizetype idx = -1;
    if (m_keyed)
        idx = m_keys.indexOf(mark.key);
    else if (mark.key >= 0 && mark.key < m_rows.size())
        idx = mark.key;
    if (idx < 0)
        throw DbError::noCurrentRow();
    leaveRow();
    m_pos = idx;
}

bool Recordset::find(const QString &column, FindOp op, const QVariant &value)
{
    requireOpen();
    const int col = columnIndex(column);
    if (m_keyed) {
        const QString op_ = op == FindOp::Equal ? QStringLiteral("=") : QStringLiteral("LIKE");
        return findWhere(QStringLiteral("%1 %2 ?").arg(quoteIdentifier(m_fields[col]), op_), {value});
    }
    const qsizetype n = m_rows.size();
    const qsizetype start = m_onDeleted ? m_pos : std::max<qsizetype>(m_pos, 0);
    leaveRow();
    const QString wanted = value.toString();
    for (qsizetype i = start; i < n; ++i) {
        const QVariant v = m_rows[i].value(col);
        if (!v.isNull() && compareCatalogueText(v.toString(), wanted) == 0) {
            m_pos = i;
            return true;
        }
    }
    m_pos = n;
    return false;
}

bool Recordset::findWhere(const QString &condition, const QVariantList &params)
{
    requireOpen();
    if (!m_keyed)
        throw DbError(ErrBadArgument, QStringLiteral("This record set cannot be searched by a condition."));
    const qsizetype n = m_keys.size();
    const qsizetype start = m_onDeleted ? m_pos : std::max<qsizetype>(m_pos, 0);
    leaveRow();
    if (start == 0 && n > 0) {
        // From the top, the first match in this record set's order is the
        // database's first one in that order: it walks the view's index and
        // stops there, instead of reading every match.
        QSqlQuery first = m_connection->prepare(
            QStringLiteral("SELECT ") + m_key + QStringLiteral(" FROM %1 WHERE %2(%3)%4 LIMIT 1")
                .arg(m_table, m_where.isEmpty() ? QString() : QStringLiteral("(%1) AND ").arg(m_where), condition,
                     m_orderBy.isEmpty() ? QString() : QStringLiteral(" ORDER BY ") + m_orderBy));
        for (const QVariant &p : m_params)
            first.addBindValue(p);
        for (const QVariant &p : params)
            first.addBindValue(p);
        if (!first.exec())
            throwQueryError(first, QStringLiteral("The search could not be run"));
        if (!first.next()) {
            m_pos = n;
            return false;
        }
        const qsizetype at = m_keys.indexOf(first.value(0).toLongLong());
        if (at >= 0) {
            m_pos = at;
            return true;
        }
        // Written since the keys were read: the long way below decides.
    }
    QSqlQuery q = m_connection->prepare(QStringLiteral("SELECT %3 FROM %1 WHERE %2").arg(m_table, condition, m_key));
    for (const QVariant &p : params)
        q.addBindValue(p);
    if (!q.exec())
        throwQueryError(q, QStringLiteral("The search could not be run"));
    QSet<qint64> hits;
    while (q.next())
        hits.insert(q.value(0).toLongLong());
    for (qsizetype i = start; i < n && !hits.isEmpty(); ++i) {
        if (hits.contains(m_keys[i])) {
            m_pos = i;
            return true;
        }
    }
    m_pos = n;
    return false;
}

QByteArray Recordset::signature() const
{
    const QVariantList &row = currentRow();
    return m_keyed ? row.value(m_fields.size()).toByteArray() : QByteArray();
}

void Recordset::throwConflict(qint64 key) const
{
    // A key that now holds another first value (another media number, another
    // name) belongs to another entry: the one read is gone, whatever took its id.
    QSqlQuery q = m_connection->prepare(QStringLiteral("SELECT entry_signature(%1) FROM %2 WHERE %3 = ?")
                                            .arg(quoteIdentifier(m_fields.value(0)), m_table, m_key));
    q.addBindValue(key);
    if (!q.exec())
        throwQueryError(q, QStringLiteral("The entry could not be read"));
    const bool sameEntry = q.next() && q.value(0).toByteArray() == firstValueOf(m_editSignature);
    if (sameEntry)
        throw DbError(ErrRowChanged, QStringLiteral("Another program changed this entry after it was read here; "
                                                    "nothing was written."));
    throw DbError(ErrRowDeleted, QStringLiteral("Another program deleted this entry after it was read here; "
                                                "nothing was written."));
}

void Recordset::requireUpdatable() const
{
    requireOpen();
    if (m_lock == LockType::ReadOnly || !m_keyed)
        throw DbError(ErrNotUpdatable,
                      QStringLiteral("Current Recordset does not support updating. This may be a limitation of "
                                     "the provider, or of the selected locktype."));
}

void Recordset::addNew()
{
    requireUpdatable();
    m_pending.clear();
    m_edit = EditMode::Add;
}

void Recordset::setValue(const QString &column, const QVariant &value)
{
    requireUpdatable();
    const int i = columnIndex(column);
    if (m_edit == EditMode::None) {
        requireCurrent();
        m_editSignature = signature(); // a row deleted elsewhere cannot be edited
        m_edit = EditMode::Edit;
    }
    for (auto &[idx, v] : m_pending) {
        if (idx == i) {
            v = value;
            return;
        }
    }
    m_pending.append({i, value});
}

void Recordset::update()
{
    requireUpdatable();
    if (m_edit == EditMode::None)
        return;
    QStringList cols;
    QVariantList values;
    for (const auto &[idx, v] : m_pending) {
        cols.append(quoteIdentifier(m_fields[idx]));
        values.append(v);
    }
    if (m_edit == EditMode::Add) {
        QString sql;
        if (cols.isEmpty()) {
            sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(m_table);
        } else {
            QStringList marks(cols.size(), QStringLiteral("?"));
            sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(m_table, cols.join(QLatin1String(", ")),
                                                                     marks.join(QLatin1String(", ")));
        }
        QSqlQuery q = m_connection->prepare(sql);
        for (const QVariant &v : values)
            q.addBindValue(v);
        if (!q.exec())
            throwQueryError(q, QStringLiteral("The new entry could not be stored"));
        const qint64 key = q.lastInsertId().toLongLong();
        m_keys.append(key);
        m_pos = m_keys.size() - 1;
    } else {
        requireCurrent();
        if (!cols.isEmpty()) {
            QStringList sets;
            for (const QString &c : cols)
                sets.append(c + QStringLiteral(" = ?"));
            // Only into the row as it was read: the check is part of the statement.
            QSqlQuery q = m_connection->prepare(QStringLiteral("UPDATE %1 SET %2 WHERE %4 = ? AND %3 = ?")
                                                    .arg(m_table, sets.join(QLatin1String(", ")),
                                                         signatureOf(m_fields), m_key));
            for (const QVariant &v : values)
                q.addBindValue(v);
            q.addBindValue(m_keys[m_pos]);
            q.addBindValue(m_editSignature);
            if (!q.exec())
                throwQueryError(q, QStringLiteral("The entry could not be saved"));
            if (q.numRowsAffected() == 0)
                throwConflict(m_keys[m_pos]);
        }
    }
    leaveRow();
}

void Recordset::cancelUpdate()
{
    m_pending.clear();
    m_edit = EditMode::None;
}

void Recordset::rereadRow()
{
    requireCurrent();
    m_pending.clear();
    m_edit = EditMode::None;
    if (m_keyed)
        m_block.remove(m_keys[m_pos]);
    invalidateRow();
}

void Recordset::catchUp()
{
    requireOpen();
    if (!m_keyed)
        return;
    std::optional<qint64> key;
    if (!m_onDeleted && m_pos >= 0 && m_pos < m_keys.size())
        key = m_keys[m_pos];
    const qsizetype was = m_pos;
    leaveRow();
    loadKeys();
    const qsizetype at = key ? m_keys.indexOf(*key) : -1;
    m_pos = at >= 0 ? at : std::clamp<qsizetype>(was, 0, std::max<qsizetype>(m_keys.size() - 1, 0));
}

void Recordset::deleteCurrent()
{
    requireUpdatable();
    requireCurrent();
    const qint64 key = m_keys[m_pos];
    if (m_lock == LockType::BatchOptimistic) {
        m_batchDeletes.append(key);
    } else {
        // Only the row as it was read: one another program changed or put in its place stays.
        m_editSignature = signature();
        // What goes with the row goes in the same transaction, or not at all.
        std::optional<Transaction> t;
        if (!dependents.byKey.isEmpty() && !m_connection->inTransaction())
            t.emplace(*m_connection);
        for (const QString &statement : std::as_const(dependents.byKey))
            m_connection->execute(statement, {key});
        QSqlQuery q = m_connection->prepare(
            QStringLiteral("DELETE FROM %1 WHERE %3 = ? AND %2 = ?").arg(m_table, signatureOf(m_fields), m_key));
        q.addBindValue(key);
        q.addBindValue(m_editSignature);
        if (!q.exec())
            throwQueryError(q, QStringLiteral("The entry could not be deleted"));
        if (q.numRowsAffected() == 0)
            throwConflict(key); // the transaction, if any, is rolled back
        q.finish();
        if (t)
            t->commit();
    }
    m_keys.removeAt(m_pos);
    leaveRow();
    m_onDeleted = true;
}

void Recordset::updateBatch()
{
    requireOpen();
    if (m_batchDeletes.isEmpty())
        return;
    {
        Transaction t(*m_connection);
        // Every row goes in one statement only while nobody else has written
        // since the rows were counted: entries another program added since
        // were never shown here, and stay.
        if (m_keys.isEmpty() && m_selectList == QLatin1String("*") && m_where.isEmpty() && m_orderBy.isEmpty()
            && m_connection->changeCount() == m_keysStamp) {
            // Every row of the table goes: one statement does it, however
            // long the table's size makes it.
            const int limit = m_connection->statementTimeLimit();
            m_connection->setStatementTimeLimit(0);
            try {
                for (const QString &statement : std::as_const(dependents.all))
                    m_connection->execute(statement);
                m_connection->execute(QStringLiteral("DELETE FROM %1").arg(m_table));
            } catch (...) {
                m_connection->setStatementTimeLimit(limit);
                throw;
            }
            m_connection->setStatementTimeLimit(limit);
        } else {
            QSqlQuery q = m_connection->prepare(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(m_table, m_key));
            for (qint64 key : std::as_const(m_batchDeletes)) {
                for (const QString &statement : std::as_const(dependents.byKey))
                    m_connection->execute(statement, {key});
                q.bindValue(0, key);
                if (!q.exec())
                    throwQueryError(q, QStringLiteral("The entries could not be deleted"));
            }
        }
        t.commit();
    }
    m_batchDeletes.clear();
}

void Recordset::cancelBatch()
{
    requireOpen();
    m_batchDeletes.clear();
    requery();
}

void Recordset::requery()
{
    requireOpen();
    leaveRow();
    if (m_keyed)
        loadKeys();
    else
        loadRows();
    m_pos = 0;
}

} // namespace db
