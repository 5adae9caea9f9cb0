#pragma once

#include "db/MainTable.h"

#include <array>

// The lookup lists, each a table of one column named as the table.
namespace db {

enum class Lookup { Actors, Category, Rated, MediaType, Directors };

struct LookupTable {
    Lookup id;
    const char *name;   // the table and its column
    Col fills;          // the column of Main whose box offers the list
    Col alsoFills;      // a second one (the actors fill both actor columns), or the same
    int storedLength;   // characters its list editor stores of a value; 0: the whole text
};

inline constexpr std::array<LookupTable, 5> kLookupTables{{
    {Lookup::Actors, "Actors", Col::Actor1, Col::Actor2, 0},
    {Lookup::Category, "Category", Col::Category, Col::Category, 15},
    {Lookup::Rated, "Rated", Col::Rated, Col::Rated, 5},
    {Lookup::MediaType, "MediaType", Col::MediaType, Col::MediaType, 5},
    {Lookup::Directors, "Directors", Col::Director, Col::Director, 0},
}};

inline const LookupTable &lookupTable(Lookup id)
{
    return kLookupTables[size_t(id)];
}

} // namespace db
