#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace db {

// One column of an Access table and its Access type, as the reader names it:
// "text", "memo", "bool", "byte", "int", "long", "money", "float", "double",
// "numeric", "datetime", "binary", "ole", "guid", "complex" or "unknown".
struct AccessColumn {
    QString name;
    QString type;
};

// A row holds one value per column: an invalid QVariant for Null, a bool for
// a Yes/No column, a QByteArray for binary and OLE data and a QString for
// anything else (numbers as text, dates as "yyyy-MM-dd hh:mm:ss").
using AccessRow = QVariantList;

struct AccessTable {
    QString name;
    QList<AccessColumn> columns;
    QList<AccessRow> rows;
    bool rowsRead = false;  // false when only the name and columns were asked for

    // Access names compare without regard to case; -1 when there is none.
    int columnIndex(const QString &column) const;
};

struct AccessDatabase {
    QString format;  // "JET3", "JET4", "ACE12" ...
    QList<AccessTable> tables;

    const AccessTable *table(const QString &name) const;  // case-insensitive; null when missing
};

// Reads Access files through the reelquist-mdbread helper beside the
// program. The Access library can crash or loop on a damaged file, so it
// only ever runs in that separate process; whatever goes wrong there comes
// back here as a DbError naming the file.
class AccessReader {
public:
    // An empty helper path means the one beside the running program.
    explicit AccessReader(const QString &helperPath = {});

    static QString defaultHelperPath();
    void setTimeout(int msecs) { m_timeout = msecs; }

    // Every table with its columns, and the rows of the tables named in
    // `rowsOf` (any case), or of every table when it is empty.
    AccessDatabase read(const QString &path, const QStringList &rowsOf = {}) const;

private:
    QString m_helper;
    int m_timeout = 120000;
};

// Turns the helper's output into tables; throws DbError naming `path` when
// the output is malformed or incomplete.
AccessDatabase parseAccessDump(const QByteArray &dump, const QString &path);

// Where a conversion takes its tables from: an Access file through the
// reader, or, in tests, tables made up on the spot.
class AccessTableSource {
public:
    virtual ~AccessTableSource() = default;
    // Every table with its columns; rows are not needed yet.
    virtual QList<AccessTable> tables() = 0;
    // The rows of one of those tables.
    virtual QList<AccessRow> rows(const QString &table) = 0;
};

// The tables of one Access file, read through the helper on first use; only
// the tables in `rowsOf` have their rows read.
class AccessFileSource : public AccessTableSource {
public:
    AccessFileSource(const QString &path, const QStringList &rowsOf, const AccessReader &reader = AccessReader());
    QList<AccessTable> tables() override;
    QList<AccessRow> rows(const QString &table) override;

private:
    const AccessDatabase &database();
    QString m_path;
    QStringList m_rowsOf;
    AccessReader m_reader;
    AccessDatabase m_database;
    bool m_read = false;
};

} // namespace db
