// reelquist-catalogue: writes a new catalogue file, or moves entries between
// a catalogue and a CSV file.
//   reelquist-catalogue [--demo] [--if-missing] PATH
//   reelquist-catalogue --export-csv CATALOGUE FILE
//   reelquist-catalogue --import-csv CATALOGUE FILE
//   reelquist-catalogue --help | --version
// Never replaces an existing catalogue: with --if-missing an existing one is
// simply left alone, without it the tool refuses.
#include "app/CommandLine.h"
#include "db/CatalogueSchema.h"
#include "db/Connection.h"
#include "db/Upgrade.h"
#include "db/CsvTransfer.h"
#include "db/DbError.h"
#include "db/MainTable.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cstdio>

namespace {

// The whole catalogue in title order, or a file's rows into it with the
// columns matched by name and rows whose media number is taken skipped.
int transfer(const QString &option, const QString &catalogue, const QString &file)
{
    try {
        db::Connection c;
        c.open(catalogue);
        // The tool works on the latest layout only, as the program does.
        const db::upgrade::Plan layout = db::upgrade::plan(c);
        if (layout.newer()) {
            std::fprintf(stderr, "%s\n", qPrintable(db::upgrade::newerRefusal(catalogue, layout.from)));
            return 1;
        }
        if (layout.needed()) {
            const db::upgrade::Result r = db::upgrade::run(c);
            if (!r.done.isEmpty())
                std::printf("Brought the catalogue up to date (layout version %d to %d); the catalogue as it was "
                            "is kept as %s\n",
                            r.from, r.to, qPrintable(r.backup));
        }
        if (option == QLatin1String("--export-csv")) {
            const db::csv::ExportResult r = db::csv::exportView(c, *db::viewForField(QStringLiteral("Title")), file);
            std::printf("Wrote %lld entries to %s\n", qlonglong(r.rows), qPrintable(file));
            return 0;
        }
        db::csv::ImportPlan plan = db::csv::planImport(file);
        plan.untitled = db::csv::Untitled::Import; // there is no one to ask; the summary names them
        for (const db::csv::ColumnPlan &col : plan.columns)
            std::printf("  %-24s -> %s\n", qPrintable(col.header),
                        col.target == db::csv::Target::None ? "(not imported)"
                                                            : qPrintable(db::csv::targetName(col.target)));
        // Text the file's encoding cannot read is refused: there is no one to ask.
        const db::csv::ImportSummary summary = db::csv::importFile(c, plan);
        for (const QString &line : db::csv::describe(summary))
            std::printf("%s\n", qPrintable(line));
        return summary.refused ? 1 : 0;
    } catch (const db::DbError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.description()));
        return 1;
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.size() == 3 && (args[0] == QLatin1String("--export-csv") || args[0] == QLatin1String("--import-csv")))
        return transfer(args[0], args[1], args[2]);
    if (args.contains(QStringLiteral("--version"))) {
        std::printf("%s", qPrintable(commandline::versionNotice(QStringLiteral("reelquist-catalogue"))));
        return 0;
    }
    const bool demo = args.removeAll(QStringLiteral("--demo")) > 0;
    const bool ifMissing = args.removeAll(QStringLiteral("--if-missing")) > 0;
    const bool help = args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"));
    // An unknown option is never taken for a file name to create.
    QString problem;
    for (const QString &arg : std::as_const(args)) {
        if (!problem.isEmpty() || !arg.startsWith(QLatin1Char('-')) || arg == QLatin1String("--help") || arg == QLatin1String("-h"))
            continue;
        if (arg == QLatin1String("--export-csv") || arg == QLatin1String("--import-csv"))
            problem = QStringLiteral("%1 needs a CATALOGUE and a FILE, and nothing else").arg(arg);
        else
            problem = QStringLiteral("unknown option '%1'").arg(arg);
    }
    if (problem.isEmpty() && args.size() != 1)
        problem = QStringLiteral("one PATH is needed");
    if (help || !problem.isEmpty()) {
        if (!help)
            std::fprintf(stderr, "reelquist-catalogue: %s\n", qPrintable(problem));
        std::fprintf(help ? stdout : stderr, "usage: reelquist-catalogue [--demo] [--if-missing] PATH\n"
                             "       reelquist-catalogue --export-csv CATALOGUE FILE\n"
                             "       reelquist-catalogue --import-csv CATALOGUE FILE\n"
                             "       reelquist-catalogue --help | --version\n");
        return help ? 0 : 2;
    }
    const QString path = args.first();
    if (QFileInfo::exists(path)) {
        if (ifMissing)
            return 0;
        std::fprintf(stderr, "%s already exists; it is left as it is.\n", qPrintable(path));
        return 1;
    }
    QList<db::Film> films;
    QStringList actors, directors;
    if (demo) {
        QFile f(QStringLiteral(":/DemoFilms.tsv"));
        if (!f.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "The demo films could not be read: %s\n", qPrintable(f.errorString()));
            return 1;
        }
        films = db::parseFilmTable(f.readAll());
        QSet<QString> seen;
        for (const db::Film &film : films)
            for (const QString &a : {film[db::Col::Actor1], film[db::Col::Actor2]})
                if (!a.isEmpty() && !seen.contains(a)) {
                    seen.insert(a);
                    actors.append(a);
                }
        actors.sort(Qt::CaseInsensitive);
        for (const db::Film &film : films)
            if (const QString &d = film[db::Col::Director]; !d.isEmpty() && !directors.contains(d))
                directors.append(d);
        directors.sort(Qt::CaseInsensitive);
    }
    try {
        db::createCatalogue(path, films, actors, directors);
    } catch (const db::DbError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.description()));
        return 1;
    }
    std::printf("Laid %s catalogue %s\n", demo ? "the demo" : "a new", qPrintable(path));
    return 0;
}
