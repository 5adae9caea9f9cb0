#pragma once

#include <QString>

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
// Why a file operation failed, in words a user can act on.
QString reason(int err);

} // namespace db::filesync
