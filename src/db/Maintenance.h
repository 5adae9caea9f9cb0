#pragma once

#include <QString>

#include <functional>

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

// Copies Cinefile.mdb to Cinefile.BAK through a synced temporary file.
void writeBackup(const Paths &p);
// Removes a work file left by an earlier run; a missing one is fine.
void removeWorkFile(const Paths &p);
// Builds the compacted copy, checks it and syncs it. Throws DbError.
void compactInto(const Paths &p);
// Puts the compacted copy in place of Cinefile.mdb.
void swapIn(const Paths &p);

} // namespace db::maintenance
