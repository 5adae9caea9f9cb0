#include "db/CatalogueCheck.h"

#include "db/CatalogueSchema.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/FileSync.h"
#include "db/MainTable.h"
#include "db/Statements.h"

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>

#include <cerrno>
#include <sys/vfs.h>

namespace db::check {
namespace {

// The triggers and views the program makes itself (type and name, folded).
QSet<QString> ownObjects()
{
    static const QRegularExpression made(QStringLiteral(R"(^CREATE\s+(TRIGGER|VIEW)\s+(\w+))"),
                                         QRegularExpression::CaseInsensitiveOption);
    QSet<QString> own;
    for (const QString &statement : schemaStatements()) {
        const QRegularExpressionMatch m = made.match(statement);
        if (m.hasMatch())
            own.insert(m.captured(1).toLower() + QLatin1Char(' ') + m.captured(2).toCaseFolded());
    }
    return own;
}

[[noreturn]] void cannotClean(const QString &path, const QString &why)
{
    throw DbError(ErrUnspecified,
                  QStringLiteral("The catalogue '%1' was not changed: %2").arg(QDir::toNativeSeparators(path), why));
}

} // namespace

QString keepCopy(Connection &c, const QString &label)
{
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
    QString kept;
    if (why.isEmpty())
        if (const int err = filesync::keepUnderFreeName(
                work,
                [&](int n) {
                    return info.dir().filePath(QStringLiteral("%1 (%2%3).%4")
                                                   .arg(info.completeBaseName(), label,
                                                        n > 1 ? QStringLiteral(" %1").arg(n) : QString(),
                                                        info.suffix()));
                },
                &kept))
            why = filesync::reason(err);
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

Findings inspect(Connection &c)
{
    Findings f;
    const QSet<QString> own = ownObjects();
    {
        QSqlQuery q = c.prepare(sql::kSchemaObjects);
        if (!q.exec())
            throwQueryError(q, QStringLiteral("The catalogue could not be read"));
        while (q.next()) {
            const QString type = q.value(0).toString(), name = q.value(1).toString();
            if (name.compare(QLatin1String("Main"), Qt::CaseInsensitive) == 0) {
                f.hasMain = true;
                f.mainIsView = type == QLatin1String("view");
            }
            // Tables are never another program's doing to warn of: those a
            // tool added are left alone, and sqlite_sequence is SQLite's
            // counter of Main's identities.
            if (type != QLatin1String("table") && !own.contains(type + QLatin1Char(' ') + name.toCaseFolded()))
                f.foreign.append({type, name, q.value(2).toString()});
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
        lines << (o.type == QLatin1String("trigger")
                      ? QStringLiteral("    trigger \"%1\" on table %2").arg(o.name, o.table)
                      : QStringLiteral("    %1 \"%2\"").arg(o.type, o.name));
    return lines.join(QStringLiteral("\r\n"));
}

QString removeForeign(Connection &c, const QList<SchemaObject> &objects)
{
    // The write lock is held from before the copy is read until the removal
    // is written, so the copy is exactly the file the removal starts from.
    Transaction t(c);
    const QString kept = keepCopy(c, QStringLiteral("before cleaning"));
    for (const SchemaObject &o : objects)
        c.execute(sql::dropSchemaObject(
            o.type == QLatin1String("trigger") ? QStringLiteral("TRIGGER") : QStringLiteral("VIEW"), o.name));
    t.commit();
    return kept;
}

} // namespace db::check
