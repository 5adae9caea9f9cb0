#pragma once

#include <QString>

struct sqlite3;

namespace db {

// Name of the collation every text column of the catalogue is declared with.
// It compares like the old catalogue engine did: case never matters, and
// accented letters sort beside their plain letters ("Überfall" among the U's),
// with the accented form after the plain one when the texts are otherwise equal.
inline constexpr const char *kCollationName = "UNOCASE";

// Compares two texts under that collation: <0, 0, >0.
int compareCatalogueText(const QString &a, const QString &b);

// Registers the collation and the matching LIKE on one SQLite connection.
bool registerCatalogueFunctions(sqlite3 *handle);

} // namespace db
