// reelquist-catalogue: writes a new catalogue file, or moves entries between
// a catalogue and a CSV file.
//   reelquist-catalogue [--demo] [--if-missing] PATH
//   reelquist-catalogue --export-csv CATALOGUE FILE
//   reelquist-catalogue --import-csv CATALOGUE FILE [--matches add|update|skip]
//   reelquist-catalogue --help | --version
// Never replaces an existing catalogue: with --if-missing an existing one is
// simply left alone, without it the tool refuses.
#include "app/CommandLine.h"
#include "db/CatalogueSchema.h"
#include "db/Connection.h"
#include "db/Covers.h"
#include "db/Upgrade.h"
#include "db/CsvMatching.h"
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
// columns matched by name, rows whose media number is taken skipped, and rows
// that match a film added, written into it or left out as `matches` says.
int transfer(const QString &option, const QString &catalogue, const QString &file,
             db::csv::Matches matches = db::csv::Matches::Add)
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
            const QString folder = db::covers::folderBeside(file);
            if (const qint64 covers = db::covers::exportFolder(c, {}, folder))
                std::printf("Wrote %lld covers to %s\n", qlonglong(covers), qPrintable(folder));
            return 0;
        }
        db::csv::ImportPlan plan = db::csv::planImport(file);
        plan.untitled = db::csv::Untitled::Import; // there is no one to ask; the summary names them
        plan.matches = matches;
        for (const db::csv::ColumnPlan &col : plan.columns)
            std::printf("  %-24s -> %s\n", qPrintable(col.header),
                        col.target == db::csv::Target::None ? "(not imported)"
                                                            : qPrintable(db::csv::targetName(col.target)));
        // Text the file's encoding cannot read is refused: there is no one to ask.
        const db::csv::ImportSummary summary = db::csv::importFile(c, plan);
        for (const QString &line : db::csv::describe(summary))
            std::printf("%s\n", qPrintable(line));
        // Covers exported beside the file came back with the films, in the same transaction.
        if (summary.firstFilmId >= 0 && !plan.coversFolder.isEmpty()) {
            std::printf("Took %lld covers from %s", qlonglong(summary.coversTaken), qPrintable(plan.coversFolder));
            if (summary.coversRefused > 0)
                std::printf("; %lld pictures could not be used and were left out", qlonglong(summary.coversRefused));
            std::printf("\n");
        }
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
    // --import-csv CATALOGUE FILE --matches WORD (or --matches=WORD), the choice before or after the files.
    if (args.contains(QStringLiteral("--import-csv"))) {
        QStringList rest = args;
        QString word;
        bool given = false;
        for (qsizetype i = 0; i < rest.size(); ++i) {
            if (rest[i].startsWith(QLatin1String("--matches="))) {
                word = rest[i].mid(10);
                given = true;
                rest.removeAt(i);
                break;
            }
            if (rest[i] == QLatin1String("--matches") && i + 1 < rest.size()) {
                word = rest[i + 1];
                given = true;
                rest.remove(i, 2);
                break;
            }
        }
        if (given && rest.size() == 3 && rest[0] == QLatin1String("--import-csv")) {
            const std::optional<db::csv::Matches> matches = db::csv::matchesFromWord(word);
            if (!matches) {
                std::fprintf(stderr, "reelquist-catalogue: --matches takes add, update or skip, not '%s'\n",
                             qPrintable(word));
                return 2;
            }
            return transfer(rest[0], rest[1], rest[2], *matches);
        }
    }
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
        if (arg == QLatin1String("--export-csv"))
            problem = QStringLiteral("%1 needs a CATALOGUE and a FILE, and nothing else").arg(arg);
        else if (arg == QLatin1String("--import-csv") || arg.startsWith(QLatin1String("--matches")))
            problem = QStringLiteral("--import-csv needs a CATALOGUE and a FILE, and at most --matches add, update or skip");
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
                             "       reelquist-catalogue --import-csv CATALOGUE FILE [--matches add|update|skip]\n"
                             "       reelquist-catalogue --help | --version\n"
                             "\n"
                             "A row of an imported file matches a film of the catalogue by its media number\n"
                             "when the file has one, else by its title and year (case and accents aside).\n"
                             "  --matches add      add every row, matching or not (the default)\n"
                             "  --matches update   write the row's values into the film it matches, and add\n"
                             "                     the rest; the date seen keeps the later of the two\n"
                             "  --matches skip     leave out the rows that match a film, and add the rest\n");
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
