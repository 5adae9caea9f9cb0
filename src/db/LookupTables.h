#pragma once

#include "db/MainTable.h"

#include <array>

namespace db {

// The four lookup lists, each a table of one column.
enum class Lookup { Actors, Category, Rated, MediaType };

struct LookupTable {
    Lookup id;
    const char *table;
    const char *column;
    int storedLength; // characters the column keeps; 0: the whole text
    Col mainColumn;   // the column of Main whose box offers this list (the actors offer theirs to two)
};

inline const LookupTable &lookupTable(Lookup id)
{
    static const std::array<LookupTable, 4> tables{{
        {Lookup::Actors, "Actors", "Actors", 0, Col::Actor1},
        {Lookup::Category, "Category", "Category", 15, Col::Category},
        {Lookup::Rated, "Rated", "Rated", 5, Col::Rated},
        {Lookup::MediaType, "MediaType", "MediaType", 5, Col::MediaType},
    }};
    return tables[size_t(id)];
}

} // namespace db
