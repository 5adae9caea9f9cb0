// The catalogue's text comparison as a loadable SQLite extension, so other
// SQLite tools can sort, search and change a catalogue the way the program
// does. It is built from the program's own Collation.cpp.
#include "db/Collation.h"

#include <sqlite3ext.h>
SQLITE_EXTENSION_INIT1

// SQLite finds this entry point by the library's file name (libreelquist-sqlite).
extern "C" __attribute__((visibility("default"))) int
sqlite3_reelquistsqlite_init(sqlite3 *handle, char **error, const sqlite3_api_routines *api)
{
    SQLITE_EXTENSION_INIT2(api);
    if (db::registerCatalogueFunctions(handle))
        return SQLITE_OK;
    if (error)
        *error = sqlite3_mprintf("the catalogue's text comparison (%s) could not be set up", db::kCollationName);
    return SQLITE_ERROR;
}
