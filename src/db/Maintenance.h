#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace db {
class Connection;
class Transaction;
}

// Rebuilding the catalogue file into a compacted copy and swapping it in.
//
// The swap never leaves a moment without a complete Cinefile.mdb: the backup
// is a synced copy of the old file made first, and the compacted file, once
// checked and synced, replaces the old one with a single atomic rename.
namespace db::maintenance {

struct Paths {
    QString mdb;     // Cinefile.mdb
    QString bak;     // Cinefile.BAK
    QString rebuilt; // CinefileREBUILT.mdb
    static Paths in(const QString &appPath);
};

// The steps, in order, for tests that stop the work between two of them.
enum class Step { BackupWritten, OldWorkFileRemoved, Compacted, Swapped };
inline std::function<void(Step)> stepHook;

// Keeps every other writer out of Cinefile.mdb while it lives, so the
// backup and the compacted copy see the same file and no write made by
// another program can land in the old file after the swap. Throws DbError
// when another program already holds the file locked (after a short wait).
class WriteLock {
public:
    explicit WriteLock(const Paths &p);
    ~WriteLock();
    WriteLock(const WriteLock &) = delete;
    WriteLock &operator=(const WriteLock &) = delete;

private:
    std::unique_ptr<Connection> m_holder;
    std::unique_ptr<Transaction> m_hold;
};

// The room Repair/Compact takes on the catalogue's disk at most: the backup
// and the compacted copy side by side, each at most the catalogue's size.
qint64 roomNeeded(const Paths &p);
// The room free on the catalogue's disk for this user; -1 when it cannot be told.
qint64 freeRoom(const Paths &p);
// Tests put the room free on a disk of their own making here.
inline std::function<qint64(const QString &folder)> freeRoomHook;
// Whether the disk has too little room for the work; the words that say what it needs, or empty.
QString roomRefusal(const Paths &p);

// Copies Cinefile.mdb to Cinefile.BAK through a synced temporary file.
void writeBackup(const Paths &p);
// Removes a work file left by an earlier run (and its journal); a missing one is fine.
void removeWorkFile(const Paths &p);
// At start: removes the work files a Repair/Compact or Delete All Records
// stopped half-way left behind (the backup's work copy, the compacted copy
// and its journal), and nothing else. Only while no other program is
// working on the catalogue; otherwise they are left for the next time.
void removeLeftovers(const Paths &p);
// Builds the compacted copy, checks it and syncs it. Throws DbError.
void compactInto(const Paths &p);
// Puts the compacted copy in place of Cinefile.mdb.
void swapIn(const Paths &p);

} // namespace db::maintenance
