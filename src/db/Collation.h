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

// Compares the leading characters of text, as many as prefix has, with
// prefix under the collation's first level (case and accents ignored): the
// texts that begin with prefix, in any case, lie in one run of a sorted list.
int compareCataloguePrefix(const QString &text, const QString &prefix);

// A key that is the same for two texts exactly when compareCatalogueText
// finds them equal, for sets and hashes of catalogue texts.
QString catalogueTextKey(const QString &text);

// A key that is the same for two texts that differ at most in case and
// accents (the collation's first level): "Amélie" and "AMELIE" share it.
QString cataloguePrimaryKey(const QString &text);

// Registers the collation and the matching LIKE on one SQLite connection.
// directOnly keeps LIKE out of anything stored in the file (triggers, views,
// CHECK constraints, indexes): the program's own connections ask for that,
// since a catalogue may come from anywhere; other tools loading the extension
// keep LIKE usable in their own views.
bool registerCatalogueFunctions(sqlite3 *handle, bool directOnly = false);

} // namespace db
