#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace db {
class Connection;
}

// What an opened file holds besides the catalogue, and where it lies: the
// checks made once when the catalogue is opened. The session decides what
// to tell the user; nothing here asks or changes anything unless told to.
namespace db::check {

// A trigger, view or index in the file that the program did not make.
struct SchemaObject {
    QString type; // "trigger", "view" or "index"
    QString name;
    QString table; // the table a trigger or an index is on
    // The catalogue cannot be worked with while it is there: a view that
    // takes the name of one of the catalogue's tables, or an index that would
    // run whenever the program writes (on one of its tables, or on
    // expressions, which Repair/Compact would run for every row).
    bool cannotKeep = false;
};

struct Findings {
    bool hasMain = false;
    bool mainIsView = false;     // "Main" is a view, not a table
    QStringList missingColumns;  // columns of Main the file lacks
    QList<SchemaObject> foreign; // triggers and views are never run by the program (its connections run none)
    QString sharedFileSystem;    // the file lies on a network or user-space file system of this kind

    bool isCatalogue() const { return hasMain && !mainIsView && missingColumns.isEmpty(); }
    // Whether something of `foreign` must go before the catalogue is worked with.
    bool mustClean() const;
    // Why the file at path is no catalogue, in the program's words; empty when it is one.
    QString refusal(const QString &path) const;
};

// Inspects an open connection's file. Throws DbError when it cannot be read.
Findings inspect(Connection &c);

// The kind of network or user-space (FUSE) file system path lies on, such as
// "NFS" or "FUSE", or empty for a local one. Locks there may not hold
// between two programs.
QString sharedFileSystemOf(const QString &path);
// The same from a statfs() type number.
QString sharedFileSystemNamed(unsigned long magic);
// Tests put a file system type in place of the one statfs() reports.
inline std::function<unsigned long(const QString &)> fileSystemTypeHook;

// One line for each object, for a message.
QString describe(const QList<SchemaObject> &objects);

// Keeps a copy of the catalogue as it is committed (a file in WAL mode with
// all it holds) beside it, as "Cinefile (LABEL).mdb" (numbered when that name
// is taken), written whole and synced under a work name first. Made while
// the connection holds the write lock (a write transaction that has written
// nothing yet), it is the file that transaction starts from.
// Returns the copy's name. Throws DbError, and then the file is unchanged.
// A copy of the same label that holds exactly the same bytes is not made
// twice: its name is returned (and *made is false).
QString keepCopy(Connection &c, const QString &label, bool *made = nullptr);

// Keeps a copy of the catalogue as it is now beside it ("Cinefile (before
// cleaning).mdb", numbered when taken), then removes the objects and makes
// again any index of the program's that went with them, all in one
// transaction that keeps other writers out. Returns the copy's name. Throws
// DbError, and then the file is unchanged.
QString removeForeign(Connection &c, const QList<SchemaObject> &objects);

} // namespace db::check
