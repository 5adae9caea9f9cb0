#pragma once

#include <QString>

namespace db {

// The entries whose column lies between two texts, both included: what a
// criteria search shows, and what the report of it selects.
struct Range {
    QString field; // a column of Main, in any case ("TITLE", "ACTOR1", ...)
    QString from, to;
    bool operator==(const Range &) const = default;
};

} // namespace db
