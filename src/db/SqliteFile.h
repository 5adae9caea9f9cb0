#pragma once

#include <QByteArray>
#include <QString>

// Reading a catalogue file's bytes through SQLite's own file layer.
//
// POSIX record locks belong to the process, and closing any descriptor of a
// file drops every lock the process holds on it: a plain open and close of
// the catalogue while a connection is open lets another program write into
// a file that this one believes locked. SQLite's file layer knows its own
// connections' locks and keeps such a descriptor open until they are let go,
// so a file read through it never costs a lock.
namespace db::sqlitefile {

// The first `bytes` bytes of the file (fewer when it is shorter); empty when
// it cannot be read. Safe while connections of this process hold the file.
QByteArray head(const QString &path, int bytes);

// Copies the file byte for byte to `to` (made new, with the file's owner and
// mode from its first byte, its modification time kept) and syncs the copy.
// The caller keeps writers out meanwhile (a write transaction of its own).
// Returns 0 or the errno of what failed.
int copy(const QString &from, const QString &to);

} // namespace db::sqlitefile
