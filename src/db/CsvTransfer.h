#pragma once

#include "db/Csv.h"
#include "db/CsvMatching.h"
#include "db/LookupTables.h"
#include "db/MainTable.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>

namespace db {
class Connection;
}

// Catalogue entries to and from CSV files (RFC 4180), for the File
// menu's export and import and for the catalogue tool. Nothing here shows a
// window: a dialog drives it through the plan, the progress callback and the
// summary. Every failure is a DbError whose text a user can act on.
namespace db::csv {

// Told how far the work has come, `done` of `total`; returning false stops it.
using Progress = std::function<bool(qint64 done, qint64 total)>;

// ---- export -----------------------------------------------------------------

struct ExportResult {
    qint64 rows = 0;        // entries written
    bool cancelled = false; // stopped by the progress callback: no file was written
};

struct ExportOptions {
    // UTF-8 with a byte-order mark in front, which Excel on Windows needs to
    // read accented letters as UTF-8.
    bool byteOrderMark = false;
};

// The name a column has in the program's own CSV files: the column's name,
// and "Running Time" for RunningTime.
QString csvName(Col column);
// The header of the program's own CSV files, in table order.
QStringList csvNames();

// Writes the whole catalogue in the order of one view: a header row of the
// column names (csvNames(), and, when any film is out, Borrower, Lent and Due
// with each film's open loan, dates as yyyy-mm-dd), then one row per entry, in UTF-8. A Null is written as
// nothing and an empty text as "", so that the two read back apart; a value
// a spreadsheet would take for a formula or a number is marked as text
// (appendValue). The file is written beside `path` and renamed into place at
// the end: a cancelled or failed export leaves no file behind and a file
// already at `path` as it was.
ExportResult exportView(Connection &c, const View &view, const QString &path, const Progress &progress = {},
                        const ExportOptions &options = {});
// The same for given entries (the ordered identities of a keyed record set, such
// as a criteria search's), in their order; entries deleted since are left out.
ExportResult exportRows(Connection &c, const QList<qint64> &filmIds, const QString &path,
                        const Progress &progress = {}, const ExportOptions &options = {});

// ---- import -----------------------------------------------------------------

// What a column of the file fills: nothing, one column of Main, or both actor
// columns from a list of names ("cast": the first two names).
enum class Target {
    None,
    MediaNo,
    MediaType,
    Rating,
    Title,
    Category,
    Rated,
    Actor1,
    Actor2,
    Description,
    Year,
    Director,
    RunningTime,
    Seen,
    Barcode,
    Cast,
    // The film's open loan: who has it, since when, until when.
    Borrower,
    Lent,
    Due
};
Target targetFor(Col column);
// The column of Main a target fills; none for None and Cast.
std::optional<Col> fieldOf(Target target);
// The column name of Main, "Cast", "Borrower", "Lent", "Due", or empty for None.
QString targetName(Target target);

struct ColumnPlan {
    QString header;
    Target target = Target::None;
    // Bare numbers of this column, read as a rating, are out of 5 or of 10
    // (10 when a number above 5 shows among the first rows).
    int ratingOutOf = 5;
};

// What an import does with rows that have no title, which the main window
// never stores: stop before storing anything so the user can choose, store
// them all the same, or leave them out.
enum class Untitled { Ask, Import, Skip };

struct ImportPlan {
    QString path;
    char separator = ',';        // ',', ';' or '\t', found from the file or named by its "sep=" line
    Encoding encoding = Encoding::Utf8; // found from the file, or chosen
    bool detected = true;        // the encoding is the one found from the file
    // Bytes of the first rows that are not text in the encoding, and the line
    // of the first, so the window can say so before anything is tried.
    qint64 sampleReplaced = 0;
    qint64 firstReplacedLine = 0;
    // The first row holds column names, as found from the file or chosen.
    bool headerRow = true;
    QList<ColumnPlan> columns;   // one per column of the file
    QList<QStringList> sample;   // the first rows of entries, as the file has them
    QList<qint64> sampleLines;   // the line each of them begins on
    // The header is the program's own export: every value is then taken as
    // it stands. Otherwise a media number that reads as a number is stored in
    // its six-digit form and a rating that is a number becomes stars.
    bool ownLayout = false;
    // Rows whose media number is taken already, in the catalogue or earlier
    // in the file, are skipped; with this they get the next free numbers.
    bool renumberDuplicates = false;
    // Bytes that are not text in the encoding (and NULs) are stored as U+FFFD
    // only when the user said so; otherwise the import stops at the first and
    // stores nothing.
    bool acceptReplacements = false;
    Untitled untitled = Untitled::Ask;
    // Rows that match a film of the catalogue (by media number where the row
    // has one, else by title and year) are added, written into it, or left out.
    Matches matches = Matches::Add;
    // The folder of covers that goes with the file (db::covers::folderBeside),
    // when there is one: its pictures are stored with the films, in the same
    // transaction. Empty: none.
    QString coversFolder;

    // Points a column at a target. The column that had it before loses it
    // (a cast list and the two actor columns exclude each other).
    void setTarget(int column, Target target);
    // The column that fills the target, or -1.
    int columnOf(Target target) const;
};

// Reads the first rows of a file, in the given encoding or the one found from
// the file, tells whether the first row holds column names (unless told), and
// matches the columns to the catalogue's by their names, case ignored: the
// program's own names and captions, and the names other collection programs
// and spreadsheets use. The first row holds names when one of them is such a
// name, or when it is text over a column of numbers; a file without names
// has columns "Column 1", "Column 2", ..., and one of a single column is
// taken as a list of titles.
ImportPlan planImport(const QString &path, int sampleRows = 10, std::optional<Encoding> encoding = std::nullopt,
                      std::optional<bool> headerRow = std::nullopt);

// Stars for a rating: a number out of `outOf` (or written "7/10", "4/5")
// becomes one "*" per star and "½" for a half, rounded to the nearest half
// star, halves up (7/10 is "***½", 4/5 is "****", 0 is ""). Any other text,
// stars already among them, comes back as it is.
QString ratingStars(const QString &text, int outOf);

struct Duplicate {
    qint64 line = 0;    // the file's line the row begins on
    QString mediaNo;    // the number it has
    QString newMediaNo; // the number it was given, or empty when it was skipped
};

// Values of one field cut to the length it stores, with the first of them.
struct Cut {
    Col field = Col::MediaNo;
    qint64 count = 0;
    qint64 line = 0;  // the line of the first
    QString value;    // its text in the file
    QString stored;   // what is stored of it
};

// Lines of the file, the first ten of them kept, and how many there are.
struct Lines {
    qint64 count = 0;
    QList<qint64> first;
    void add(qint64 line);
};

struct ImportSummary {
    bool cancelled = false;       // stopped by the progress callback: nothing was stored
    bool trial = false;           // a trial run: nothing was stored
    // Stopped at the first byte that is not text in the file's encoding,
    // which was not to be stored as U+FFFD: nothing was stored.
    bool refused = false;
    Encoding encoding = Encoding::Utf8;
    qint64 rows = 0;              // rows of entries the file holds
    qint64 imported = 0;
    qint64 numbered = 0;          // rows without a media number, given the next free ones
    QList<Duplicate> duplicates;  // rows whose media number was taken
    qint64 valuesCut = 0;         // values cut to their column's stored length
    QList<Cut> cuts;              // the same by field, in table order
    // Rows that would be stored without a title (or were left out, with Untitled::Skip).
    Lines untitled;
    qint64 untitledSkipped = 0;
    // Stopped because rows have no title and the plan says Untitled::Ask:
    // nothing was stored; `untitled` says which.
    bool untitledStopped = false;
    // Rows with fewer or more values than the file has columns: the missing
    // ones are left empty, the ones past the last column are not imported.
    Lines shortRows, longRows;
    qint64 replacedCharacters = 0; // bytes that were not text in the encoding (or NUL), stored as U+FFFD
    qint64 firstReplacedLine = 0;
    // Values added to each lookup table, in the order of kLookupTables.
    std::array<QStringList, kLookupTables.size()> lookupsAdded;
    qint64 firstFilmId = -1;      // identity (FilmId) of the first entry imported

    // Rows that match a film of the catalogue, or one the file added before
    // them; with Matches::Update those that changed a film, and those that
    // found it as the file has it.
    qint64 matched = 0;
    qint64 updated = 0;
    qint64 unchanged = 0;
    qint64 firstUpdatedFilmId = -1; // identity of the first film written into
    Matches matches = Matches::Add;
    // Rows without a year whose title names several films, each with its own
    // year: nothing tells which is meant, so they are left out (but with Matches::Add).
    Lines ambiguous;
    // Values of the facts that are not a year, a running time, a date or a
    // barcode: left empty, with the first of each.
    QList<Cut> unread;
    // The file's columns that go into a field (as "Name (Title)", or the name
    // alone when it is the field's), and those left out.
    QStringList columnsUsed, columnsLeftOut;
    qint64 loans = 0;             // entries stored as lent (a borrower named)
    // Pictures of plan.coversFolder stored as the covers of the entries
    // imported, and those that were no usable picture, left out.
    qint64 coversTaken = 0, coversRefused = 0;
};

// Imports a file as the plan says, in one transaction: every row or none.
// Values lose the blanks around them (but for quoted values of the program's
// own export); rows without a title go as plan.untitled says, and rows of
// another width than the file's columns are counted by line. Each value is
// then stored as an Update in the main window stores the same text
// (db::storedText); a value left empty in the file, written as nothing, is
// stored as a Null, where "" is an empty text. The apostrophe an export puts
// before a value a spreadsheet would change is taken off (withoutTextMark),
// and a media number that reads as a number is stored in its six-digit form
// (a spreadsheet saves 000018 as 18). New categories, certificates,
// media types and actors go into their lookup tables as the lookup editors
// would store them. The pictures of plan.coversFolder become the covers of the
// entries imported, in the same transaction. A trial run does all of it (but the covers) and then undoes it, to show
// what the import would do. Throws DbError naming the line and the reason;
// the catalogue is then as it was.
ImportSummary importFile(Connection &c, const ImportPlan &plan, const Progress &progress = {}, bool trial = false);

// "line 4" or "lines 2, 4, 7 and 12 more".
QString lineList(const Lines &lines);

// The summary in a few plain lines.
QStringList describe(const ImportSummary &summary);

} // namespace db::csv
