#pragma once

#include <QtGlobal>

namespace db {
class Connection;
}

// The films' identities as another program may have left them: SQLite's
// counter of identities given (sqlite_sequence) set back below identities
// that films, or the loans and covers of films deleted since, still name.
// A new film would then take such an identity, and with it a deleted film's
// loans and cover, or the edit another copy makes of the deleted film.
namespace db::identities {

// No catalogue counts this far: a file that names such identities was
// written by hand, and could give no new film an identity after them.
inline constexpr qint64 kLargest = qint64(1) << 53;
// How far past the largest identity named a counter found set back is put:
// identities given since and deleted with their films are named nowhere, and
// none of them may be given again.
inline constexpr qint64 kAhead = 1'000'000;

struct Mended {
    qint64 counter = 0;      // the counter as found
    qint64 setTo = 0;        // what it was set to; 0: it was right
    qint64 orphanLoans = 0;  // loans of films that are not in the catalogue
    qint64 orphanCovers = 0; // covers of films that are not in the catalogue
    bool mended() const { return setTo > 0; }
};

// Checked when a catalogue of the latest layout is opened: a counter below the
// largest identity any film, loan or cover names is put kAhead past it (in a
// transaction of its own). Loans and covers of films that are not in the
// catalogue stay where they are, never shown, their identities never given
// again. Throws DbError when an identity is past kLargest; the file is then
// left as it is.
Mended mend(Connection &c);

} // namespace db::identities
