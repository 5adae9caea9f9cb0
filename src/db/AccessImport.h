#pragma once

#include "db/AccessReader.h"

#include <QString>

namespace db {

// True when the file starts like a Jet 3/4 or ACE database.
bool isAccessFile(const QString &path);

// Converts the Access catalogue at `path` (Cinefile.mdb of an older
// installation) into this program's catalogue, in place and once: the
// original is first copied byte for byte to a free sibling name such as
// "Cinefile (Access original).mdb", then the new catalogue is built in a
// temporary sibling and renamed over `path`. `path` is at every moment either
// the untouched Access file or the complete new catalogue. Returns the path
// of the kept original. Throws DbError naming the file; on any failure the
// Access file is left as it was and nothing else stays behind.
QString convertAccessCatalogue(const QString &path);

// The same with the tables taken from `source` instead of the file itself.
QString convertAccessCatalogue(const QString &path, AccessTableSource &source);

} // namespace db
