#include "db/CatalogueCheck.h"

#include "db/CatalogueSchema.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/FileSync.h"
#include "db/MainTable.h"
#include "db/OwnFiles.h"
#include "db/Statements.h"

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>

#include <algorithm>
#include <cerrno>
#include <sys/vfs.h>

namespace db::check {
namespace {

// What the program makes itself: its tables, its triggers and views (type
// and name, folded), and its indexes (name, folded, with the statement).
struct Own {
    QSet<QString> tables;
    QSet<QString> objects;
    QHash<QString, QString> indexes;
};

// A statement as the file keeps it, compared without regard to blanks and case.
QString normalized(const QString &statement)
{
    return statement.simplified().remove(QLatin1Char(' ')).toCaseFolded();
}

const Own &own()
{
    static const Own made = [] {
        static const QRegularExpression object(QStringLiteral(R"(^CREATE\s+(TRIGGER|VIEW)\s+(\w+))"),
                                               QRegularExpression::CaseInsensitiveOption);
        static const QRegularExpression table(QStringLiteral(R"(^CREATE\s+TABLE\s+(\w+))"),
                                              QRegularExpression::CaseInsensitiveOption);
        static const QRegularExpression index(QStringLiteral(R"(^CREATE\s+(?:UNIQUE\s+)?INDEX\s+(\w+))"),
                                              QRegularExpression::CaseInsensitiveOption);
        Own o;
        for (const QString &statement : schemaStatements()) {
            if (const QRegularExpressionMatch m = object.match(statement); m.hasMatch())
                o.objects.insert(m.captured(1).toLower() + QLatin1Char(' ') + m.captured(2).toCaseFolded());
            else if (const QRegularExpressionMatch t = table.match(statement); t.hasMatch())
                o.tables.insert(t.captured(1).toCaseFolded());
            else if (const QRegularExpressionMatch i = index.match(statement); i.hasMatch())
                o.indexes.insert(i.captured(1).toCaseFolded(), normalized(statement));
        }
        return o;
    }();
    return made;
}

QVariant scalarOf(Connection &c, const QString &sql, const QVariantList &params)
{
    QSqlQuery q = c.prepare(sql);
    for (const QVariant &p : params)
        q.addBindValue(p);
    if (!q.exec())
        throwQueryError(q, QStringLiteral("The catalogue could not be read"));
    return q.next() ? q.value(0) : QVariant();
}

// Whether an index computes expressions or holds only some rows: it runs
// what another program wrote whenever its table is written or rebuilt.
bool runsExpressions(Connection &c, const QString &index, const QString &table)
{
    return scalarOf(c, sql::kIndexExpressionColumns, {index}).toLongLong() > 0
           || scalarOf(c, sql::kIndexIsPartial, {table, index}).toLongLong() > 0;
}

[[noreturn]] void cannotClean(const QString &path, const QString &why)
{
    throw DbError(ErrUnspecified,
                  QStringLiteral("The catalogue '%1' was not changed: %2").arg(QDir::toNativeSeparators(path), why));
}

} // namespace

namespace {

// Whether two files hold the same bytes. Neither may be a file SQLite holds:
// reading one would drop this process's locks on it.
bool sameBytes(const QString &a, const QString &b)
{
    if (QFileInfo(a).size() != QFileInfo(b).size() || ownfiles::isHeldBySqlite(a) || ownfiles::isHeldBySqlite(b))
        return false;
    QFile fa(a), fb(b);
    if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly))
        return false;
    while (!fa.atEnd()) {
        const QByteArray x = fa.read(1 << 20), y = fb.read(1 << 20);
        if (x != y || x.isEmpty())
            return false;
    }
    return fb.atEnd();
}

} // namespace

QString keepCopy(Connection &c, const QString &label, bool *made)
{
    if (made)
        *made = false;
    const QFileInfo info(c.path());
    const QString work = c.path() + QStringLiteral(".keeping");
    QFile::remove(work);
    // Read by a connection of its own, so the caller may hold the write lock
    // meanwhile (SQLite copies nothing from a connection that is writing):
    // what it reads is then exactly what the caller's transaction starts from.
    sqlite3 *source = nullptr;
    sqlite3 *copy = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(c.path()).constData(), &source, SQLITE_OPEN_READONLY, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_open_v2(QFile::encodeName(work).constData(), &copy, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                             nullptr);
    QString why;
    if (rc == SQLITE_OK) {
        sqlite3_backup *b = sqlite3_backup_init(copy, "main", source, "main");
        rc = b ? sqlite3_backup_step(b, -1) : sqlite3_errcode(copy);
        if (b)
            rc = rc == SQLITE_DONE ? sqlite3_backup_finish(b) : (sqlite3_backup_finish(b), rc);
        if (rc == SQLITE_OK) // the copy keeps the rollback journal whatever the original had
            rc = sqlite3_exec(copy, "PRAGMA journal_mode = DELETE", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            why = QString::fromUtf8(sqlite3_errstr(rc));
    } else {
        why = QString::fromUtf8(sqlite3_errstr(rc));
    }
    sqlite3_close_v2(copy);
    sqlite3_close_v2(source);
    if (why.isEmpty())
        if (const int err = filesync::syncFile(work))
            why = filesync::reason(err);
    const auto nameFor = [&](int n) {
        return info.dir().filePath(
            QStringLiteral("%1 (%2%3).%4")
                .arg(info.completeBaseName(), label, n > 1 ? QStringLiteral(" %1").arg(n) : QString(), info.suffix()));
    };
    // A file not changed since its last copy (an upgrade that was stopped or
    // refused, tried again) keeps that one copy.
    if (why.isEmpty())
        for (int n = 1; n < 1000 && QFileInfo::exists(nameFor(n)); ++n)
            if (sameBytes(work, nameFor(n))) {
                QFile::remove(work);
                return nameFor(n);
            }
    QString kept;
    if (why.isEmpty()) {
        if (const int err = filesync::keepUnderFreeName(work, nameFor, &kept))
            why = filesync::reason(err);
        else if (made)
            *made = true;
    }
    if (!why.isEmpty()) {
        QFile::remove(work);
        for (const char *tail : {"-journal", "-wal", "-shm"})
            QFile::remove(work + QLatin1String(tail));
        cannotClean(c.path(), QStringLiteral("a copy of it could not be kept first (%1).").arg(why));
    }
    return kept;
}

QString Findings::refusal(const QString &path) const
{
    const QString file = QDir::toNativeSeparators(path);
    if (mainIsView)
        return QStringLiteral("'%1' is not a Reelquist catalogue: its Main is a view that another program made, not "
                              "the table of films. The file was left as it is.")
            .arg(file);
    if (!hasMain)
        return QStringLiteral("'%1' is not a Reelquist catalogue: it has no table Main.").arg(file);
    if (!missingColumns.isEmpty())
        return QStringLiteral("'%1' is not a Reelquist catalogue: its table Main has no column %2.")
            .arg(file, missingColumns.join(QStringLiteral(", ")));
    return {};
}

bool Findings::mustClean() const
{
    return std::any_of(foreign.begin(), foreign.end(), [](const SchemaObject &o) { return o.cannotKeep; });
}

Findings inspect(Connection &c)
{
    Findings f;
    const Own &made = own();
    {
        QList<SchemaObject> indexes;
        QSqlQuery q = c.prepare(sql::kSchemaObjects);
        if (!q.exec())
            throwQueryError(q, QStringLiteral("The catalogue could not be read"));
        while (q.next()) {
            const QString type = q.value(0).toString(), name = q.value(1).toString(), table = q.value(2).toString();
            if (name.compare(QLatin1String("Main"), Qt::CaseInsensitive) == 0) {
                f.hasMain = true;
                f.mainIsView = type == QLatin1String("view");
            }
            // Tables are never another program's doing to warn of: those a
            // tool added are left alone, and sqlite_sequence is SQLite's
            // counter of Main's identities.
            if (type == QLatin1String("table"))
                continue;
            if (type == QLatin1String("index")) {
                // SQLite's own (for a table's UNIQUE or PRIMARY KEY) have no statement.
                if (q.value(3).isNull())
                    continue;
                const QString ours = made.indexes.value(name.toCaseFolded());
                if (!ours.isEmpty() && ours == normalized(q.value(3).toString()))
                    continue;
                indexes.append({type, name, table, false});
                continue;
            }
            if (made.objects.contains(type + QLatin1Char(' ') + name.toCaseFolded()))
                continue;
            // A view named like one of the catalogue's tables stands where the table should be.
            f.foreign.append({type, name, table,
                              type == QLatin1String("view") && made.tables.contains(name.toCaseFolded())
                                  && name.compare(QLatin1String("Main"), Qt::CaseInsensitive) != 0});
        }
        q.finish();
        // Indexes another tool made on its own tables of plain columns are
        // left alone with them; on the catalogue's tables, or on
        // expressions, they run on the program's writes.
        for (SchemaObject &index : indexes) {
            index.cannotKeep = made.tables.contains(index.table.toCaseFolded())
                               || runsExpressions(c, index.name, index.table);
            if (index.cannotKeep)
                f.foreign.append(index);
        }
    }
    if (f.hasMain && !f.mainIsView) {
        QSqlQuery q = c.prepare(sql::kMainColumns);
        if (!q.exec())
            throwQueryError(q, QStringLiteral("The catalogue could not be read"));
        QStringList present;
        while (q.next())
            present.append(q.value(1).toString());
        // The columns of later layouts are the upgrade's to add.
        for (const Column &column : mainColumns())
            if (column.since == 1 && !present.contains(QLatin1String(column.name), Qt::CaseInsensitive))
                f.missingColumns.append(QLatin1String(column.name));
    }
    f.sharedFileSystem = sharedFileSystemOf(c.path());
    return f;
}

QString sharedFileSystemNamed(unsigned long magic)
{
    // The type numbers statfs() reports (linux/magic.h and the file systems' own sources).
    static const struct {
        unsigned long magic;
        const char *name;
    } kinds[] = {
        {0x6969, "NFS"},          {0x517B, "SMB"},        {0xFF534D42, "CIFS"},      {0xFE534D42, "SMB2"},
        {0x65735546, "FUSE"},     {0x564C, "NCP"},        {0x01021997, "9P"},        {0x5346414F, "AFS"},
        {0x6B414653, "AFS"},      {0x73757245, "Coda"},   {0x00C36400, "Ceph"},      {0x01161970, "GFS2"},
        {0x7461636F, "OCFS2"},    {0x0BD00BD0, "Lustre"}, {0x20030528, "OrangeFS"},  {0x47504653, "GPFS"},
    };
    for (const auto &k : kinds)
        if (k.magic == (magic & 0xFFFFFFFFul))
            return QLatin1String(k.name);
    return {};
}

QString sharedFileSystemOf(const QString &path)
{
    if (fileSystemTypeHook)
        return sharedFileSystemNamed(fileSystemTypeHook(path));
    struct statfs info {};
    if (::statfs(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    return sharedFileSystemNamed(static_cast<unsigned long>(info.f_type));
}

QString describe(const QList<SchemaObject> &objects)
{
    QStringList lines;
    for (const SchemaObject &o : objects)
        lines << (o.type != QLatin1String("view")
                      ? QStringLiteral("    %1 \"%2\" on table %3").arg(o.type, o.name, o.table)
                  : o.cannotKeep
                      ? QStringLiteral("    view \"%1\", in the place of the catalogue's table %1").arg(o.name)
                      : QStringLiteral("    view \"%1\"").arg(o.name));
    return lines.join(QStringLiteral("\r\n"));
}

QString removeForeign(Connection &c, const QList<SchemaObject> &objects)
{
    // The write lock is held from before the copy is read until the removal
    // is written, so the copy is exactly the file the removal starts from.
    Transaction t(c);
    const QString kept = keepCopy(c, QStringLiteral("before cleaning"));
    for (const SchemaObject &o : objects)
        c.execute(sql::dropSchemaObject(o.type.toUpper(), o.name));
    // An index of the program's that another program made over its own way is made again as the program makes it.
    for (const QString &statement : schemaStatements()) {
        static const QRegularExpression index(QStringLiteral(R"(^CREATE\s+(?:UNIQUE\s+)?INDEX\s+(\w+)\s+ON\s+(\w+))"),
                                              QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch m = index.match(statement);
        if (m.hasMatch() && !scalarOf(c, sql::kSchemaObjectNamed, {m.captured(1)}).isValid()
            && scalarOf(c, sql::kTableNamed, {m.captured(2)}).isValid())
            c.execute(statement);
    }
    t.commit();
    return kept;
}

} // namespace db::check
