#include "db/Maintenance.h"

#include "db/Connection.h"
#include "db/Covers.h"
#include "db/DbError.h"
#include "db/FileSync.h"
#include "db/SqliteFile.h"
#include "db/Statements.h"
#include "db/Upgrade.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace db::maintenance {
namespace {

void reached(Step s)
{
    if (stepHook)
        stepHook(s);
}

[[noreturn]] void fail(const QString &what)
{
    throw DbError(ErrUnspecified, what);
}

[[noreturn]] void failWith(const QString &what, int err)
{
    fail(QStringLiteral("%1: %2.").arg(what, filesync::reason(err)));
}

void syncPath(const QString &path, bool directory = false)
{
    if (const int err = directory ? filesync::syncDirectory(path) : filesync::syncFile(path))
        failWith(QStringLiteral("Could not write '%1' to disk").arg(path), err);
}

void renameOver(const QString &from, const QString &to)
{
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        failWith(QStringLiteral("Could not rename '%1' to '%2'").arg(from, to), errno);
}

// The program's own work files of a Repair/Compact; with the backup's work copy when asked.
QStringList workFiles(const Paths &p, bool withBackupCopy)
{
    QStringList files{p.rebuilt, p.rebuilt + QStringLiteral("-journal"), p.rebuilt + QStringLiteral("-wal"),
                      p.rebuilt + QStringLiteral("-shm")};
    if (withBackupCopy)
        files << p.bak + QStringLiteral(".new");
    return files;
}

} // namespace

WriteLock::WriteLock(const Paths &p)
    : m_holder(std::make_unique<Connection>())
{
    m_holder->open(p.mdb); // returns a file in WAL mode to the rollback journal where it can
    m_hold = std::make_unique<Transaction>(*m_holder); // waits briefly for another writer, then fails
    // In WAL mode the committed entries may lie in Cinefile.mdb-wal, which a
    // byte copy would miss and which SQLite would apply to any file renamed
    // into the catalogue's place. Opening could not return the file to the
    // rollback journal because another program has it open in WAL mode: the
    // file is left as it is until that program is closed.
    if (m_holder->inWalMode()) {
        m_hold.reset();
        m_holder->close();
        fail(QStringLiteral("Another program has '%1' open in WAL mode (a mode some SQLite tools set), and while it "
                            "does the file cannot be copied or replaced safely. Close the other programs that use "
                            "the catalogue, then try again.")
                 .arg(p.mdb));
    }
}

WriteLock::~WriteLock()
{
    m_hold.reset(); // it wrote nothing: rolled back
    m_holder->close();
}

Paths Paths::in(const QString &appPath)
{
    return {appPath + QStringLiteral("Cinefile.mdb"), appPath + QStringLiteral("Cinefile.BAK"),
            appPath + QStringLiteral("CinefileREBUILT.mdb")};
}

qint64 roomNeeded(const Paths &p)
{
    return 2 * std::max<qint64>(QFileInfo(p.mdb).size(), 0);
}

qint64 freeRoom(const Paths &p)
{
    const QString folder = QFileInfo(p.mdb).absolutePath();
    if (freeRoomHook)
        return freeRoomHook(folder);
    struct statvfs info {};
    if (::statvfs(QFile::encodeName(folder).constData(), &info) != 0)
        return -1;
    return qint64(info.f_bavail) * qint64(info.f_frsize);
}

QString roomRefusal(const Paths &p)
{
    const qint64 needed = roomNeeded(p), free = freeRoom(p);
    if (free < 0 || free >= needed)
        return {};
    const auto size = [](qint64 bytes) {
        return bytes >= (1 << 20) ? QStringLiteral("%1 MB").arg(double(bytes) / (1 << 20), 0, 'f', 1)
                                  : QStringLiteral("%1 KB").arg((bytes + 1023) / 1024);
    };
    return QStringLiteral("The catalogue '%1' cannot be repaired now: the disk is full, or too full for it. "
                          "Repair/Compact needs %2 free on that disk (a backup copy of the catalogue and the compacted "
                          "copy, each at most as large as the catalogue, %3), and %4 is free.\r\n\r\nMake room on "
                          "the disk, then try again.")
        .arg(QDir::toNativeSeparators(p.mdb), size(needed), size(needed / 2), size(free));
}

void writeBackup(const Paths &p)
{
    const QString work = p.bak + QStringLiteral(".new");
    QFile::remove(work);
    try {
        // Through SQLite's file layer: the write lock this process holds on
        // the catalogue stays held (closing a descriptor of it would drop it).
        if (const int err = sqlitefile::copy(p.mdb, work))
            failWith(QStringLiteral("Could not copy '%1' to '%2'").arg(p.mdb, p.bak), err);
        renameOver(work, p.bak);
        syncPath(QFileInfo(p.bak).absolutePath(), true);
    } catch (...) {
        QFile::remove(work);
        throw;
    }
    reached(Step::BackupWritten);
}

void removeWorkFile(const Paths &p)
{
    for (const QString &file : workFiles(p, false))
        if (QFileInfo::exists(file) && ::unlink(QFile::encodeName(file).constData()) != 0)
            failWith(QStringLiteral("Could not remove the old work file '%1'").arg(file), errno);
    reached(Step::OldWorkFileRemoved);
}

void removeLeftovers(const Paths &p)
{
    const QStringList files = workFiles(p, true);
    if (std::none_of(files.begin(), files.end(), [](const QString &f) { return QFileInfo::exists(f); }))
        return;
    try {
        WriteLock lock(p); // a Repair/Compact running in another window holds it
        for (const QString &file : files)
            QFile::remove(file);
    } catch (const DbError &) {
        // In use, or not a catalogue that opens: left for another time.
    }
}

void compactInto(const Paths &p)
{
    {
        // The copy starts as an empty file with the catalogue's owner and
        // mode, so a private catalogue never has a readable copy.
        struct stat original {};
        if (::stat(QFile::encodeName(p.mdb).constData(), &original) != 0)
            failWith(QStringLiteral("Could not read '%1'").arg(p.mdb), errno);
        const int fd = ::open(QFile::encodeName(p.rebuilt).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                              original.st_mode & 0700);
        if (fd < 0)
            failWith(QStringLiteral("Could not create '%1'").arg(p.rebuilt), errno);
        filesync::keepOwnerAndMode(fd, original);
        ::close(fd);
        Connection source;
        source.open(p.mdb);
        source.setStatementTimeLimit(0); // one step that reads the whole file
        source.execute(sql::kVacuumInto, {p.rebuilt});
    }
    {
        // Only a copy that reads back whole may replace the catalogue.
        Connection copy;
        copy.open(p.rebuilt);
        copy.setStatementTimeLimit(0);
        // Covers of films that a program without covers deleted go, as their films did.
        if (covers::tableExists(copy) && upgrade::hasFilmId(copy))
            copy.execute(sql::kDeleteOrphanCovers);
        QSqlQuery check = copy.prepare(sql::kQuickCheck);
        if (!check.exec() || !check.next() || check.value(0).toString() != QLatin1String("ok"))
            fail(QStringLiteral("The compacted copy '%1' did not pass its check.").arg(p.rebuilt));
    }
    syncPath(p.rebuilt);
    reached(Step::Compacted);
}

void swapIn(const Paths &p)
{
    renameOver(p.rebuilt, p.mdb);
    // The swap has happened: a folder that cannot be synced must not turn it
    // into a reported failure ("unchanged" would be untrue). Best effort.
    filesync::syncDirectory(QFileInfo(p.mdb).absolutePath());
    reached(Step::Swapped);
}

} // namespace db::maintenance
