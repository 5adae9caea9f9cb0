#include "db/SqliteFile.h"

#include "db/FileSync.h"

#include <sqlite3.h>

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace db::sqlitefile {
namespace {

// One file opened read-only through the default file layer, as a main
// database file is, so it shares what SQLite knows of the file's locks.
class SqliteRead {
public:
    explicit SqliteRead(const QString &path)
    {
        m_vfs = sqlite3_vfs_find(nullptr);
        if (!m_vfs)
            return;
        // A name as SQLite hands its file layer one (it may look past its end for URI parameters).
        m_name = sqlite3_create_filename(QFile::encodeName(path).constData(), "", "", 0, nullptr);
        if (!m_name)
            return;
        m_file.reset(static_cast<sqlite3_file *>(sqlite3_malloc(m_vfs->szOsFile)));
        if (!m_file)
            return;
        int flags = 0;
        if (m_vfs->xOpen(m_vfs, m_name, m_file.get(), SQLITE_OPEN_READONLY | SQLITE_OPEN_MAIN_DB, &flags) == SQLITE_OK)
            m_open = m_file->pMethods != nullptr;
        else if (m_file->pMethods) // a failed open may still need its close
            m_file->pMethods->xClose(m_file.get());
    }
    ~SqliteRead()
    {
        if (m_open)
            m_file->pMethods->xClose(m_file.get()); // kept open by SQLite while its locks are held
        sqlite3_free_filename(m_name);
    }
    SqliteRead(const SqliteRead &) = delete;
    SqliteRead &operator=(const SqliteRead &) = delete;

    bool isOpen() const { return m_open; }
    qint64 size() const
    {
        sqlite3_int64 n = -1;
        return m_file->pMethods->xFileSize(m_file.get(), &n) == SQLITE_OK ? qint64(n) : -1;
    }
    bool read(char *to, int n, qint64 at) const
    {
        return m_file->pMethods->xRead(m_file.get(), to, n, at) == SQLITE_OK;
    }

private:
    struct Free {
        void operator()(sqlite3_file *f) const { sqlite3_free(f); }
    };
    sqlite3_vfs *m_vfs = nullptr;
    sqlite3_filename m_name = nullptr;
    std::unique_ptr<sqlite3_file, Free> m_file;
    bool m_open = false;
};

} // namespace

QByteArray head(const QString &path, int bytes)
{
    const SqliteRead f(path);
    if (!f.isOpen())
        return {};
    const qint64 size = f.size();
    if (size <= 0)
        return {};
    QByteArray out(int(std::min<qint64>(bytes, size)), Qt::Uninitialized);
    return f.read(out.data(), int(out.size()), 0) ? out : QByteArray();
}

int copy(const QString &from, const QString &to)
{
    struct stat source {};
    if (::stat(QFile::encodeName(from).constData(), &source) != 0)
        return errno;
    const SqliteRead in(from);
    const qint64 size = in.isOpen() ? in.size() : -1;
    if (size < 0)
        return EIO;
    // As private as the original from its first byte on.
    const int out = ::open(QFile::encodeName(to).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                           source.st_mode & 0700);
    if (out < 0)
        return errno;
    filesync::keepOwnerAndMode(out, source);
    int err = 0;
    constexpr int kChunk = 1 << 16;
    QByteArray buffer(kChunk, Qt::Uninitialized);
    for (qint64 at = 0; at < size && !err;) {
        const int n = int(std::min<qint64>(kChunk, size - at));
        if (!in.read(buffer.data(), n, at)) {
            err = EIO;
            break;
        }
        for (int done = 0; done < n;) {
            const ssize_t w = ::write(out, buffer.constData() + done, size_t(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0) {
                err = w < 0 ? errno : ENOSPC;
                break;
            }
            done += int(w);
        }
        at += n;
    }
    if (!err) {
        const struct timespec times[2] = {source.st_atim, source.st_mtim};
        ::futimens(out, times);
    }
    if (!err && ::fsync(out) != 0)
        err = errno;
    if (::close(out) != 0 && !err)
        err = errno;
    return err;
}

} // namespace db::sqlitefile
