#pragma once

#include "db/MainTable.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>

namespace db {

// One catalogue entry as stored in table Main: a text per column, in table
// order (a null text is stored as Null). Written {mediaNo, mediaType, ...}.
struct Film {
    std::array<QString, kMainColumnCount> values;
    QString &operator[](Col c) { return values[size_t(c)]; }
    const QString &operator[](Col c) const { return values[size_t(c)]; }
};

// Lookup values a new catalogue starts with.
QStringList starterCategories();
QStringList starterCertificates();
QStringList starterMediaTypes();

// Writes a new catalogue file of the latest layout with every table the program expects: the
// starter lists, the three options at their first-run values and one report
// title. The file is built beside `path` and renamed into place, so a
// half-written catalogue is never left behind. Throws DbError; refuses to
// replace an existing file.
void createCatalogue(const QString &path, const QList<Film> &films = {}, const QStringList &actors = {},
                     const QStringList &directors = {});

// Reads films from the tab-separated demo list (header line first).
QList<Film> parseFilmTable(const QByteArray &tsv);

// The schema of a new catalogue as the file records it (sqlite_master's
// texts), in order: the statements that build it, and the table SQLite adds
// for Main's AUTOINCREMENT.
QStringList schemaStatements();

} // namespace db
