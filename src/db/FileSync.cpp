#include "db/FileSync.h"

#include <QFile>
#include <QFileInfo>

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

int keepUnderFreeName(const QString &work, const std::function<QString(int)> &nameFor, QString *kept)
{
    const QByteArray from = QFile::encodeName(work);
    for (int n = 1; n < 1000; ++n) {
        const QString name = nameFor(n);
        const QByteArray to = QFile::encodeName(name);
        // link() never replaces a file kept earlier; file systems without
        // links get a rename to a name checked to be free.
        int result = ::link(from.constData(), to.constData());
        if (result != 0 && (errno == EPERM || errno == EOPNOTSUPP || errno == ENOSYS)) {
            if (QFileInfo::exists(name))
                continue;
            result = ::rename(from.constData(), to.constData());
        }
        if (result == 0) {
            QFile::remove(work);
            syncDirectory(QFileInfo(name).absolutePath());
            *kept = name;
            return 0;
        }
        if (errno != EEXIST)
            return errno;
    }
    return EEXIST;
}

ReplacingFile::ReplacingFile(const QString &path) : m_path(path) {}

ReplacingFile::~ReplacingFile()
{
    discard();
}

int ReplacingFile::open()
{
    discard();
    const QFileInfo target(m_path);
    struct stat existing {};
    const bool replaces = ::stat(QFile::encodeName(m_path).constData(), &existing) == 0;
    for (int n = 0; n < 100; ++n) {
        m_work = target.absolutePath() + QStringLiteral("/.%1.%2-%3.part")
                                             .arg(target.fileName())
                                             .arg(::getpid())
                                             .arg(n);
        m_fd = ::open(QFile::encodeName(m_work).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (m_fd >= 0)
            break;
        if (errno != EEXIST) {
            const int err = errno;
            m_work.clear();
            return err;
        }
    }
    if (m_fd < 0) {
        m_work.clear();
        return EEXIST;
    }
    if (replaces) // a file replaced keeps its mode
        ::fchmod(m_fd, existing.st_mode & 07777);
    return 0;
}

int ReplacingFile::write(const char *data, qint64 size)
{
    return m_fd < 0 ? EBADF : writeAll(m_fd, data, ssize_t(size));
}

int ReplacingFile::commit()
{
    if (m_fd < 0)
        return EBADF;
    int err = ::fsync(m_fd) == 0 ? 0 : errno;
    if (::close(m_fd) != 0 && !err)
        err = errno;
    m_fd = -1;
    if (!err && ::rename(QFile::encodeName(m_work).constData(), QFile::encodeName(m_path).constData()) != 0)
        err = errno;
    if (err) {
        discard();
        return err;
    }
    m_work.clear();
    // The file is in place: a folder that cannot be synced does not undo that.
    syncDirectory(QFileInfo(m_path).absolutePath());
    return 0;
}

void ReplacingFile::discard()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    if (!m_work.isEmpty())
        ::unlink(QFile::encodeName(m_work).constData());
    m_work.clear();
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
