#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace db {
class Connection;
}

// The catalogue file's layout version and the steps that bring an older file
// up to the one this program writes.
//
// The file records its version in SQLite's user_version. A file that records
// none (0) and holds the catalogue's tables is version 1, the first layout.
// Each later layout is reached by one step below, in order. Opening an older
// file runs the steps it lacks: first a synced copy of the file as it is is
// kept beside it ("Cinefile (before upgrade to N).mdb"), then every step and
// the new version are written in one transaction, so the file is either the
// old one or the new one, whatever stops the work.
//
// A new step: one entry at the end of steps() (Upgrade.cpp), kLatestVersion
// raised to its number, the new layout in sql::schema(), and a case for it in
// the upgrade tests (tests/db/tst_upgrade.cpp), which run every step from
// every earlier version.
namespace db::upgrade {

// The layout this program writes and reads.
inline constexpr int kLatestVersion = 5;

// Tells how far the work is: done out of total units.
using Progress = std::function<void(qint64 done, qint64 total)>;

struct Step {
    int to;       // the version a file has once this step ran
    QString what; // what it does, in a line the user reads
    // Whether a file that records this version (or a later one) has lost what
    // the step made, as a program that does not know the step may do by
    // rebuilding a table: the step then runs again. May be empty.
    std::function<bool(Connection &)> lost;
    // Changes the file inside the upgrade's transaction; throws DbError.
    std::function<void(Connection &, const Progress &)> run;
};

// Every step, in order of its version.
const std::vector<Step> &steps();

// The version the file records: its user_version, or 1 for a file that records none.
int recordedVersion(Connection &c);

// What opening this file needs.
struct Plan {
    int from = 1;                   // the version the file records
    std::vector<const Step *> todo; // the steps to run, in order
    bool newer() const { return from > kLatestVersion; }
    bool needed() const { return !todo.empty(); }
    int to() const; // the version the file has afterwards
};
Plan plan(Connection &c);

// The refusal of a file made by a newer version of the program, in its words.
QString newerRefusal(const QString &path, int version);

struct Result {
    int from = 1, to = 1;
    QString backup;   // the copy kept of the file as it was
    QStringList done; // what each step did
};

// Keeps the copy, then runs the steps the file lacks (planned again inside
// the transaction) and records the new version, all in one transaction that
// no other program can write between. Nothing is done (done is empty) when
// the file needs nothing or is newer. Throws DbError, and then the file is as
// it was (the copy, if made, is left beside it).
Result run(Connection &c, const Progress &progress = {});

// The points of an upgrade, for tests that stop the work at one of them.
enum class Point { BackupKept, StepsRun, Committed };
inline std::function<void(Point)> pointHook;

// Whether Main has its identity column (FilmId, the INTEGER PRIMARY KEY with AUTOINCREMENT).
bool hasFilmId(Connection &c);

} // namespace db::upgrade
