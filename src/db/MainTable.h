#pragma once

#include <QString>
#include <QStringList>

#include <array>

// Table Main, the catalogue's entries, described once: its columns with their
// captions and stored lengths, and the five orders the entries are viewed in.
// The schema, the entry's fields, the browse grid, the search fields, the
// reports, the counts and the conversions all read it from here.
namespace db {

// The columns of Main, in the table's own order.
enum class Col { MediaNo, MediaType, Rating, Title, Category, Rated, Actor1, Actor2, Description };
inline constexpr int kMainColumnCount = 9;

struct Column {
    Col id;
    const char *name;         // column name in table Main
    const char *caption;      // heading of the column in grids and counts
    const char *searchCaption; // the search window's name for it, or nullptr when it cannot be searched
    const char *searchTag;    // the column as the search names it in its statement and report formula
    int storedLength;         // characters an Update keeps of a list box's text; 0: the whole text
};

const std::array<Column, kMainColumnCount> &mainColumns();
const Column &column(Col id);
// The column with this name, compared without regard to case, or nullptr.
const Column *columnNamed(const QString &name);
// The column names in table order.
QStringList mainColumnNames();
// The text an Update stores for a column: list box texts are cut to the column's length.
QString storedText(Col id, const QString &text);

// The five orders the main window can show the catalogue in.
struct View {
    const char *field;     // view field as the main record set carries it
    const char *sql;       // statement of the main record set
    const char *caption;   // "View by Title": the status strip and the report heading
    const char *reportTie; // second sort field of a report, nullptr to keep the engine's
};

const std::array<View, 5> &views();
// The view whose field matches exactly (case matters), or nullptr.
const View *viewForField(const QString &field);
// The view whose field matches without regard to case, or nullptr.
const View *viewForFieldAnyCase(const QString &field);

} // namespace db
