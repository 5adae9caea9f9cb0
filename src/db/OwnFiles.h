#pragma once

#include <QString>

#include <sys/types.h>

// The catalogue's own files, known by name and by identity (device and
// inode), so that no file the user names, and no file found in a folder from
// elsewhere, is ever one of them. Nothing here opens a file: a descriptor of
// the catalogue opened and closed outside SQLite would drop the locks this
// process holds on it.
namespace db::ownfiles {

// Connections note the catalogues they hold open (Connection::open and
// close); the checks below always include them.
void noteOpened(const QString &cataloguePath);
void noteClosed(const QString &cataloguePath);

// Whether this file (device, inode) is one SQLite holds for a catalogue open
// in this process, or for `cataloguePath`: the catalogue, its journal, or its
// WAL or shared-memory file.
bool isHeldBySqlite(dev_t device, ino_t inode, const QString &cataloguePath = {});
// The same for the file at `path` (a link there followed).
bool isHeldBySqlite(const QString &path, const QString &cataloguePath = {});

// Whether `path` is one of the program's own files beside a catalogue (open
// in this process, or `cataloguePath`): the catalogue and the files SQLite
// keeps beside it, Cinefile.BAK and the work files of Repair/Compact, the
// report templates, and the copies kept before an upgrade, a cleaning or a
// conversion ("Cinefile (before upgrade to 5).mdb"). Told by its name in the
// catalogue's folder, links resolved, or as the same file as one of them (a
// second name elsewhere).
bool isOwnFile(const QString &path, const QString &cataloguePath = {});

// The refusal of a file the user named for writing, in the program's words
// (`what`: "the cover", "the report"), or an empty text when it may be written.
QString refusalToWrite(const QString &path, const QString &what, const QString &cataloguePath = {});

} // namespace db::ownfiles
