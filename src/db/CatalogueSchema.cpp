/*
 * Builds new catalogue files and supplies the texts a new catalogue is made from. createCatalogue
 * runs sql::schema() on a work file beside the target, then sets the layout version, fills the
 * lookup tables, options, report title and films, all in one transaction, and renames the file
 * into place only after it is committed and closed. schemaStatements gives the same schema as the
 * file records it, for comparison. parseFilmTable turns the tab-separated demo list into Film rows
 * for createCatalogue.
 */
#include "db/CatalogueSchema.h"

#include "db/Connection.h"
#include "db/DbError.h"
#include "db/MainTable.h"
#include "db/Statements.h"
#include "db/Upgrade.h"

#include <QFile>
#include <QFileInfo>

namespace db {

QStringList starterCategories()
{
    return {QStringLiteral("Action"), QStringLiteral("Adventure"), QStringLiteral("Animation"),
            QStringLiteral("Comedy"), QStringLiteral("Crime"), QStringLiteral("Documentary"),
            QStringLiteral("Drama"), QStringLiteral("Family"), QStringLiteral("Fantasy"),
            QStringLiteral("Horror"), QStringLiteral("Musical"), QStringLiteral("Romance"),
            QStringLiteral("Science Fiction"), QStringLiteral("Thriller"), QStringLiteral("Western")};
}

QStringList starterCertificates()
{
    return {QStringLiteral("U"), QStringLiteral("PG"), QStringLiteral("12"), QStringLiteral("12A"),
            QStringLiteral("15"), QStringLiteral("18"), QStringLiteral("G"), QStringLiteral("PG-13"),
            QStringLiteral("R"), QStringLiteral("NR")};
}

QStringList starterMediaTypes()
{
    return {QStringLiteral("DVD"), QStringLiteral("Blu-r"), QStringLiteral("VHS"), QStringLiteral("4K"),
            QStringLiteral("Digi")};
}

QStringList schemaStatements()
{
    // SQLite adds its table of AUTOINCREMENT counters with the first table that uses one.
    QStringList made = sql::schema();
    // Position 1 puts it straight after the first statement, so the list follows the file's order
    // only while that first statement makes the table using AUTOINCREMENT.
    made.insert(1, QStringLiteral("CREATE TABLE sqlite_sequence(name,seq)"));
    return made;
}

void createCatalogue(const QString &path, const QList<Film> &films, const QStringList &actors,
                     const QStringList &directors)
{
    // Checked before anything is written, so an existing file is never touched.
    if (QFileInfo::exists(path))
        throw DbError(ErrUnspecified, QStringLiteral("'%1' already exists and is left as it is.").arg(path));
    const QString work = path + QStringLiteral(".new");
    // A work file left by an earlier failed run would otherwise be opened with its old content.
    QFile::remove(work);
    {
        Connection c;
        c.create(work);
        // Nothing is written until commit, so a throw part way leaves only an unfinished work
        // file.
        Transaction t(c);
        for (const QString &s : sql::schema())
            c.execute(s);
        c.execute(sql::setLayoutVersion(upgrade::kLatestVersion));
        const auto fill = [&c](const char *table, const QStringList &values) {
            for (const QString &v : values)
                c.execute(sql::insertLookupValue(QLatin1String(table)), {v});
        };
        fill("Category", starterCategories());
        fill("Rated", starterCertificates());
        fill("MediaType", starterMediaTypes());
        fill("Actors", actors);
        fill("Directors", directors);
        c.execute(sql::kFirstOptions);
        c.execute(sql::kInsertReportTitle, {QStringLiteral("My Film Collection")});
        const QString insert = sql::insertEntry();
        for (const Film &f : films) {
            QVariantList values;
            // Values are bound in mainColumns() order, which insertEntry's placeholders must
            // follow.
            for (const Column &col : mainColumns())
                values << storedValue(col.id, f[col.id]);
            c.execute(insert, values);
        }
        t.commit();
        // Closed before the rename so the file is complete and released.
        c.close();
    }
    if (!QFile::rename(work, path)) {
        // Without the rename the target path still does not exist.
        QFile::remove(work);
        throw DbError(ErrUnspecified, QStringLiteral("Could not create '%1'.").arg(path));
    }
}

QList<Film> parseFilmTable(const QByteArray &tsv)
{
    QList<Film> films;
    const QList<QByteArray> lines = tsv.split('\n');
    // Starts at 1 to skip the header line.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].endsWith('\r') ? lines[i].chopped(1) : lines[i];
        if (line.trimmed().isEmpty())
            continue;
        QStringList f = QString::fromUtf8(line).split(QLatin1Char('\t'));
        Film film;
        // Missing trailing fields come back from value() as null texts, stored as Null: a line
        // "12\tDVD" fills two columns and leaves the rest null. Extra fields are ignored.
        for (size_t i = 0; i < film.values.size(); ++i)
            film.values[i] = f.value(qsizetype(i));
        films.append(film);
    }
    return films;
}

} // namespace db
