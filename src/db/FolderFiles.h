#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace db {

// The files of a folder that came from elsewhere (the covers beside a CSV
// file, another catalogue's pictures), read only where that is safe. A file
// is read only when it is a regular file (no device, pipe or folder), lies
// inside the folder once every link on its way is resolved, is none of the
// catalogue's own files (told by device and inode, without opening it: that
// would drop this process's locks on the catalogue), and is no larger than
// the bound given, which is checked before a byte is read.
class FolderFiles {
public:
    // cataloguePath: the catalogue the files go into; those open in this
    // process are always kept out too.
    explicit FolderFiles(const QString &folder, const QString &cataloguePath = {});
    ~FolderFiles();
    FolderFiles(const FolderFiles &) = delete;
    FolderFiles &operator=(const FolderFiles &) = delete;

    // Whether the folder could be opened.
    bool isOpen() const { return m_dir >= 0; }
    QString path() const { return m_path; }
    // The names in the folder itself (its sub-folders and hidden files left
    // out), in name order. What each names is checked only when it is read.
    QStringList names() const;
    // A file's bytes, by its name or its path inside the folder
    // ("000018.jpg", "pictures/a.png"); nothing when it is not to be read,
    // and then `why` says why, in a few words.
    std::optional<QByteArray> read(const QString &name, qint64 maxBytes, QString *why = nullptr) const;

private:
    int openPath(const QString &name) const; // an O_PATH descriptor, or -1 with errno set
    int m_dir = -1;
    QString m_path, m_catalogue;
};

} // namespace db
