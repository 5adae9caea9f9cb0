// reelquist-catalogue: writes a new catalogue file.
//   reelquist-catalogue [--demo] [--if-missing] PATH
// Never replaces an existing file: with --if-missing an existing one is
// simply left alone, without it the tool refuses.
#include "db/CatalogueSchema.h"
#include "db/DbError.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool demo = args.removeAll(QStringLiteral("--demo")) > 0;
    const bool ifMissing = args.removeAll(QStringLiteral("--if-missing")) > 0;
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: reelquist-catalogue [--demo] [--if-missing] PATH\n");
        return 2;
    }
    const QString path = args.first();
    if (QFileInfo::exists(path)) {
        if (ifMissing)
            return 0;
        std::fprintf(stderr, "%s already exists; it is left as it is.\n", qPrintable(path));
        return 1;
    }
    QList<db::Film> films;
    QStringList actors;
    if (demo) {
        QFile f(QStringLiteral(":/DemoFilms.tsv"));
        if (!f.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "The demo films could not be read: %s\n", qPrintable(f.errorString()));
            return 1;
        }
        films = db::parseFilmTable(f.readAll());
        QSet<QString> seen;
        for (const db::Film &film : films)
            for (const QString &a : {film.Actor1, film.Actor2})
                if (!a.isEmpty() && !seen.contains(a)) {
                    seen.insert(a);
                    actors.append(a);
                }
        actors.sort(Qt::CaseInsensitive);
    }
    try {
        db::createCatalogue(path, films, actors);
    } catch (const db::DbError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.description()));
        return 1;
    }
    std::printf("Laid %s catalogue %s\n", demo ? "the demo" : "a new", qPrintable(path));
    return 0;
}
