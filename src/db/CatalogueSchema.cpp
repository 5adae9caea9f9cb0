#include "db/CatalogueSchema.h"

#include "db/Connection.h"
#include "db/DbError.h"
#include "db/MainTable.h"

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
    // Every text column uses the catalogue collation, so comparing, sorting
    // and the view indexes ignore case and accents the same way.
    const QString t = QStringLiteral(" TEXT COLLATE UNOCASE");
    return {
        QStringLiteral("CREATE TABLE Main (%1)").arg(mainColumnNames().join(t + QStringLiteral(", ")) + t),
        // One index per view order, ties included, so every view opens from an index.
        QStringLiteral("CREATE INDEX MainByMediaNo ON Main (MediaNo, Title)"),
        QStringLiteral("CREATE INDEX MainByTitle ON Main (Title, MediaNo)"),
        QStringLiteral("CREATE INDEX MainByCategory ON Main (Category, Title)"),
        QStringLiteral("CREATE INDEX MainByActor1 ON Main (Actor1, Title)"),
        QStringLiteral("CREATE INDEX MainByActor2 ON Main (Actor2, Title)"),
        QStringLiteral("CREATE TABLE Actors (Actors%1)").arg(t),
        QStringLiteral("CREATE INDEX ActorsByName ON Actors (Actors)"),
        QStringLiteral("CREATE TABLE Category (Category%1)").arg(t),
        QStringLiteral("CREATE TABLE Rated (Rated%1)").arg(t),
        QStringLiteral("CREATE TABLE MediaType (MediaType%1)").arg(t),
        QStringLiteral("CREATE TABLE Options (option INTEGER PRIMARY KEY, optValue TEXT)"),
        QStringLiteral("CREATE TABLE ReportTitle (Title%1)").arg(t),
    };
}

void createCatalogue(const QString &path, const QList<Film> &films, const QStringList &actors)
{
    if (QFileInfo::exists(path))
        throw DbError(ErrUnspecified, QStringLiteral("'%1' already exists and is left as it is.").arg(path));
    const QString work = path + QStringLiteral(".new");
    QFile::remove(work);
    {
        Connection c;
        c.create(work);
        Transaction t(c);
        for (const QString &s : schemaStatements())
            c.execute(s);
        const auto fill = [&c](const char *table, const QStringList &values) {
            for (const QString &v : values)
                c.execute(QStringLiteral("INSERT INTO %1 VALUES (?)").arg(QLatin1String(table)), {v});
        };
        fill("Category", starterCategories());
        fill("Rated", starterCertificates());
        fill("MediaType", starterMediaTypes());
        fill("Actors", actors);
        // Auto Add Actor off, Bookmark on, Full Report on.
        c.execute(QStringLiteral("INSERT INTO Options VALUES (1, '0'), (2, '-1'), (3, '-1')"));
        c.execute(QStringLiteral("INSERT INTO ReportTitle VALUES ('My Film Collection')"));
        for (const Film &f : films)
            c.execute(QStringLiteral("INSERT INTO Main VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                      {f.MediaNo, f.MediaType, f.Rating, f.Title, f.Category, f.Rated, f.Actor1, f.Actor2,
                       f.Description});
        t.commit();
        c.close();
    }
    if (!QFile::rename(work, path)) {
        QFile::remove(work);
        throw DbError(ErrUnspecified, QStringLiteral("Could not create '%1'.").arg(path));
    }
}

QList<Film> parseFilmTable(const QByteArray &tsv)
{
    QList<Film> films;
    const QList<QByteArray> lines = tsv.split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].endsWith('\r') ? lines[i].chopped(1) : lines[i];
        if (line.trimmed().isEmpty())
            continue;
        QStringList f = QString::fromUtf8(line).split(QLatin1Char('\t'));
        while (f.size() < 9)
            f.append(QString());
        films.append({f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8]});
    }
    return films;
}

} // namespace db
