#include "db/Maintenance.h"

#include "db/Connection.h"
#include "db/DbError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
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

// Why a file operation failed, in words a user can act on.
QString reason(int err)
{
    switch (err) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return QStringLiteral("the disk is full. Make room on it, then try again");
    case EROFS:
        return QStringLiteral("the disk or folder is read-only. Make it writable, then try again");
    case EACCES:
    case EPERM:
        return QStringLiteral("permission was refused: the folder or file is read-only to you. "
                              "Make it writable, then try again");
    default:
        return QString::fromLocal8Bit(std::strerror(err));
    }
}

[[noreturn]] void failWith(const QString &what, int err)
{
    fail(QStringLiteral("%1: %2.").arg(what, reason(err)));
}

void syncPath(const QString &path, bool directory = false)
{
    const int fd = ::open(QFile::encodeName(path).constData(), directory ? O_RDONLY | O_DIRECTORY : O_RDWR);
    if (fd < 0)
        failWith(QStringLiteral("Could not open '%1' to write it to disk").arg(path), errno);
    const int err = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    if (err)
        failWith(QStringLiteral("Could not write '%1' to disk").arg(path), err);
}

void renameOver(const QString &from, const QString &to)
{
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        failWith(QStringLiteral("Could not rename '%1' to '%2'").arg(from, to), errno);
}

// Copies byte for byte; a failure names `shownAs` and the OS's reason.
void copyFile(const QString &from, const QString &to, const QString &shownAs)
{
    const int in = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        failWith(QStringLiteral("Could not read '%1'").arg(from), errno);
    const int out = ::open(QFile::encodeName(to).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0) {
        const int err = errno;
        ::close(in);
        failWith(QStringLiteral("Could not copy '%1' to '%2'").arg(from, shownAs), err);
    }
    int err = 0;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            err = n < 0 ? errno : 0;
            break;
        }
        for (ssize_t done = 0; done < n && !err;) {
            const ssize_t w = ::write(out, buffer + done, size_t(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                err = w < 0 ? errno : ENOSPC;
            else
                done += w;
        }
        if (err)
            break;
    }
    if (::close(out) != 0 && !err)
        err = errno;
    ::close(in);
    if (err)
        failWith(QStringLiteral("Could not copy '%1' to '%2'").arg(from, shownAs), err);
}

} // namespace

WriteLock::WriteLock(const Paths &p)
    : m_holder(std::make_unique<Connection>())
{
    m_holder->open(p.mdb);
    m_holder->beginTransaction(); // waits briefly for another writer, then fails
}

WriteLock::~WriteLock()
{
    m_holder->rollback(); // it wrote nothing
    m_holder->close();
}

Paths Paths::in(const QString &appPath)
{
    return {appPath + QStringLiteral("Cinefile.mdb"), appPath + QStringLiteral("Cinefile.BAK"),
            appPath + QStringLiteral("CinefileREBUILT.mdb")};
}

void writeBackup(const Paths &p)
{
    const QString work = p.bak + QStringLiteral(".new");
    QFile::remove(work);
    try {
        copyFile(p.mdb, work, p.bak);
        syncPath(work);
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
    if (QFileInfo::exists(p.rebuilt) && ::unlink(QFile::encodeName(p.rebuilt).constData()) != 0)
        failWith(QStringLiteral("Could not remove the old work file '%1'").arg(p.rebuilt), errno);
    reached(Step::OldWorkFileRemoved);
}

void compactInto(const Paths &p)
{
    {
        Connection source;
        source.open(p.mdb);
        source.execute(QStringLiteral("VACUUM INTO ?"), {p.rebuilt});
    }
    {
        // Only a copy that reads back whole may replace the catalogue.
        Connection copy;
        copy.open(p.rebuilt);
        QSqlQuery check = copy.prepare(QStringLiteral("PRAGMA quick_check"));
        if (!check.exec() || !check.next() || check.value(0).toString() != QLatin1String("ok"))
            fail(QStringLiteral("The compacted copy '%1' did not pass its check.").arg(p.rebuilt));
    }
    syncPath(p.rebuilt);
    reached(Step::Compacted);
}

void swapIn(const Paths &p)
{
    renameOver(p.rebuilt, p.mdb);
    syncPath(QFileInfo(p.mdb).absolutePath(), true);
    reached(Step::Swapped);
}

} // namespace db::maintenance
