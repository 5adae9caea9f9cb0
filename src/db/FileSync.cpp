#include "db/FileSync.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace db::filesync {
namespace {

int syncOpened(const QString &path, int flags)
{
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
    if (fd < 0)
        return errno;
    const int err = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return err;
}

int writeAll(int fd, const char *data, ssize_t n)
{
    for (ssize_t done = 0; done < n;) {
        const ssize_t w = ::write(fd, data + done, size_t(n - done));
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return w < 0 ? errno : ENOSPC;
        done += w;
    }
    return 0;
}

} // namespace

void keepOwnerAndMode(int fd, const struct stat &like)
{
    // The owner only where this process may give it (a user's own files);
    // the mode after it, since a change of owner can clear set-id bits.
    if (::fchown(fd, like.st_uid, like.st_gid) != 0) {
        // Not ours to give: the file stays with this user.
    }
    ::fchmod(fd, like.st_mode & 07777);
}

int copySynced(const QString &from, const QString &to, bool mustBeNew)
{
    const int in = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return errno;
    // The copy is as private as the original from its first byte on.
    struct stat source {};
    const mode_t mode = ::fstat(in, &source) == 0 ? (source.st_mode & 07777) : 0600;
    const int out = ::open(QFile::encodeName(to).constData(),
                           O_WRONLY | O_CREAT | O_CLOEXEC | (mustBeNew ? O_EXCL : O_TRUNC), mode & 0700);
    if (out < 0) {
        const int err = errno;
        ::close(in);
        return err;
    }
    keepOwnerAndMode(out, source);
    int err = 0;
    char buffer[1 << 16];
    while (!err) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            err = n < 0 ? errno : 0;
            break;
        }
        err = writeAll(out, buffer, n);
    }
    struct stat info {};
    if (!err && ::fstat(in, &info) == 0) {
        const struct timespec times[2] = {info.st_atim, info.st_mtim};
        ::futimens(out, times);
    }
    if (!err && ::fsync(out) != 0)
        err = errno;
    if (::close(out) != 0 && !err)
        err = errno;
    ::close(in);
    return err;
}

int syncFile(const QString &path)
{
    return syncOpened(path, O_RDWR);
}

int syncDirectory(const QString &dir)
{
    return syncOpened(dir, O_RDONLY | O_DIRECTORY);
}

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

} // namespace db::filesync
