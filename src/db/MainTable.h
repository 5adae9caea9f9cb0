#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>

// Table Main, the catalogue's entries, described once: its columns with their
// captions, stored lengths and the boxes the main window edits them in, and
// the orders the entries are viewed in. The schema, the statements, the
// main window's boxes, the browse grid, the search fields, the reports, the
// counts and the conversions all read it from here: a new column is one row
// of mainColumns() and the place its box takes.
namespace db {

// The columns of Main, in the table's own order (the identity, FilmId,
// stands between Description and Year: the five facts came with layout 3).
enum class Col {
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
    Barcode
};
inline constexpr int kMainColumnCount = 14;

// Main's identity column, after the first nine: every film's own number, given
// when it is stored, never changed and never given again (an INTEGER PRIMARY
// KEY with AUTOINCREMENT). It is none of the columns above: no window shows or
// edits it, and a CSV file does not carry it. Whatever points at a film
// points at it by this number.
inline constexpr char kFilmId[] = "FilmId";

// The kind of box the main window edits a column in.
enum class Box {
    Text,        // a line of text
    List,        // a line of text with a lookup list's suggestions
    MediaNumber, // the media number's box and its rules
    Stars,       // a row of stars typed with any key
    Description, // several lines, with the characters left counted
};

struct Column {
    Col id;
    const char *name;         // column name in table Main
    const char *caption;      // heading of the column in grids and counts
    const char *searchCaption; // the search window's name for it, or nullptr when it cannot be searched
    const char *searchTag;    // the column as the search names it in its statement and report formula
    int storedLength;         // characters an Update keeps of a list box's text; 0: the whole text
    // The main window's box.
    Box box;
    const char *label;        // the caption beside it, with its access key
    const char *labelName;    // the caption's name as designed ("Label4")
    const char *tip;          // the box's tool tip
    int typingLimit;          // characters typing may put in it; 0: no limit
    int row;                  // the row of the entry's boxes it stands on, from the top
    int width;                // its share of the row's width as drawn (twips); 0: alone on its row
    // How the file keeps it.
    int since;                // the layout version that brought the column (1: the first layout)
    const char *type;         // its type as Main declares it
};

const std::array<Column, kMainColumnCount> &mainColumns();
const Column &column(Col id);
// The column with this name, compared without regard to case, or nullptr.
const Column *columnNamed(const QString &name);
// The column names in table order.
QStringList mainColumnNames();
// The names of the columns a layout version's Main has (without the identity), in table order.
QStringList mainColumnNames(int layout);
// The field's name as the main window's caption gives it, without its access
// key and colon ("Media No.", "Leading Actor"): how messages name a field.
QString fieldCaption(Col id);
// The text an Update stores for a column: list box texts are cut to the column's length.
QString storedText(Col id, const QString &text);
// The value a write binds for a column's text: the stored text, and for the
// columns the first layout did not have, Null for an empty text (so a film
// without a year sorts with the others that have none, before every year).
QVariant storedValue(Col id, const QString &text);
// Whether the column keeps whole numbers (Year, RunningTime): stored as
// INTEGER, so they sort and compare as numbers.
bool isNumber(Col id);

// The orders the main window can show the catalogue in.
struct View {
    const char *field;     // view field as the main record set carries it
    const char *sql;       // statement of the main record set
    const char *caption;   // "View by Title": the status strip and the report heading
    const char *reportTie; // second sort field of a report, nullptr to keep the engine's
};

inline constexpr int kViewCount = 7;
const std::array<View, kViewCount> &views();
// The view whose field matches exactly (case matters), or nullptr.
const View *viewForField(const QString &field);
// The view whose field matches without regard to case, or nullptr.
const View *viewForFieldAnyCase(const QString &field);

} // namespace db
