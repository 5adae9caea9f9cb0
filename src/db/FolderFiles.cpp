#include "db/FolderFiles.h"

#include "db/OwnFiles.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace db {
namespace {

// The name of an open descriptor, for opening the very same file again.
QByteArray descriptorPath(int fd)
{
    return QByteArrayLiteral("/proc/self/fd/") + QByteArray::number(fd);
}

} // namespace

FolderFiles::FolderFiles(const QString &folder, const QString &cataloguePath)
    : m_path(folder), m_catalogue(cataloguePath)
{
    m_dir = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

FolderFiles::~FolderFiles()
{
    if (m_dir >= 0)
        ::close(m_dir);
}

QStringList FolderFiles::names() const
{
    QStringList out;
    if (m_dir < 0)
        return out;
    const int listing = ::dup(m_dir);
    DIR *d = listing >= 0 ? ::fdopendir(listing) : nullptr;
    if (!d) {
        if (listing >= 0)
            ::close(listing);
        return out;
    }
    ::rewinddir(d);
    while (const dirent *e = ::readdir(d)) {
        if (e->d_name[0] == '.' || e->d_type == DT_DIR)
            continue;
        out << QFile::decodeName(e->d_name);
    }
    ::closedir(d);
    std::sort(out.begin(), out.end());
    return out;
}

int FolderFiles::openPath(const QString &name) const
{
    const QByteArray local = QFile::encodeName(name);
    // Every link on the way is followed only while it stays inside the folder.
    open_how how{};
    how.flags = O_PATH | O_CLOEXEC;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    const long fd = ::syscall(SYS_openat2, m_dir, local.constData(), &how, sizeof how);
    if (fd >= 0 || errno != ENOSYS)
        return int(fd);
    // A kernel without openat2 (before Linux 5.6): a name in the folder itself, never through a link.
    if (local.contains('/')) {
        errno = EXDEV;
        return -1;
    }
    return ::openat(m_dir, local.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
}

std::optional<QByteArray> FolderFiles::read(const QString &name, qint64 maxBytes, QString *why) const
{
    const auto refuse = [why](const QString &reason) -> std::optional<QByteArray> {
        if (why)
            *why = reason;
        return std::nullopt;
    };
    if (m_dir < 0)
        return refuse(QStringLiteral("the folder cannot be read"));
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')))
        return refuse(QStringLiteral("it is not in the folder"));
    // A descriptor that only names the file: it reads nothing, and closing it
    // drops no lock, whatever file it turns out to be.
    const int named = openPath(name);
    if (named < 0)
        return refuse(errno == EXDEV || errno == ELOOP ? QStringLiteral("it is a link to a file outside the folder")
                                                       : QStringLiteral("it cannot be found"));
    struct stat info {};
    const bool known = ::fstat(named, &info) == 0;
    if (!known || !S_ISREG(info.st_mode)) {
        ::close(named);
        return refuse(QStringLiteral("it is not a plain file"));
    }
    if (ownfiles::isHeldBySqlite(info.st_dev, info.st_ino, m_catalogue)) {
        ::close(named);
        return refuse(QStringLiteral("it is the catalogue's own file"));
    }
    if (info.st_size > maxBytes) {
        ::close(named);
        return refuse(QStringLiteral("it is larger than %1 MB").arg(maxBytes >> 20));
    }
    // Opened again for reading through the descriptor: the very file checked.
    int fd = ::open(descriptorPath(named).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0 && errno == ENOENT) {
        // No /proc: by its name again, and then it must be the same file.
        fd = ::openat(m_dir, QFile::encodeName(name).constData(),
                      O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        struct stat again {};
        if (fd >= 0 && (::fstat(fd, &again) != 0 || again.st_dev != info.st_dev || again.st_ino != info.st_ino)) {
            ::close(fd);
            fd = -1;
            errno = ESTALE;
        }
    }
    ::close(named);
    if (fd < 0)
        return refuse(QStringLiteral("it cannot be read"));
    // Read up to the bound only: a file that grew meanwhile is refused.
    QByteArray bytes(qsizetype(std::min<qint64>(info.st_size, maxBytes)) + 1, Qt::Uninitialized);
    qsizetype got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            return refuse(QStringLiteral("it cannot be read"));
        }
        if (n == 0)
            break;
        got += n;
        if (got == bytes.size() && got <= maxBytes)
            bytes.resize(std::min<qsizetype>(bytes.size() * 2, qsizetype(maxBytes) + 1));
    }
    ::close(fd);
    if (got > maxBytes)
        return refuse(QStringLiteral("it is larger than %1 MB").arg(maxBytes >> 20));
    bytes.resize(got);
    return bytes;
}

} // namespace db
