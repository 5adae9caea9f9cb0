#pragma once

#include <QString>

#include <functional>
#include <sys/stat.h>

// Copying and syncing files so that what is on disk can be relied on after a
// crash. Each returns 0 or the errno of what failed.
namespace db::filesync {

// Copies `from` to `to` byte for byte (replaced, or created new when
// `mustBeNew`), keeps the modification time and syncs the copy.
int copySynced(const QString &from, const QString &to, bool mustBeNew = false);
int syncFile(const QString &path);
// Gives an open file the owner (where allowed) and mode of another file's stat.
void keepOwnerAndMode(int fd, const struct stat &like);
// Makes a rename or a new file in `dir` itself durable.
int syncDirectory(const QString &dir);
// Gives a finished work file the first free name nameFor(1), nameFor(2) ...
// without ever replacing a file of that name, and syncs its folder. On
// success *kept holds the name and the work file is gone.
int keepUnderFreeName(const QString &work, const std::function<QString(int)> &nameFor, QString *kept);
// A file written beside its place and put there only once every byte, the
// sync to disk and the rename have succeeded: until then a file of that name
// stays as it was. Each step returns 0 or the errno of what failed; a file
// not committed is removed when this goes.
class ReplacingFile {
public:
    explicit ReplacingFile(const QString &path);
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile &) = delete;
    ReplacingFile &operator=(const ReplacingFile &) = delete;

    int open();
    int write(const char *data, qint64 size);
    int commit();
    void discard();
    // The name it is written under until commit(), and its descriptor while open.
    QString workName() const { return m_work; }
    int descriptor() const { return m_fd; }

private:
    QString m_path, m_work;
    int m_fd = -1;
};

// Why a file operation failed, in words a user can act on.
QString reason(int err);

} // namespace db::filesync
