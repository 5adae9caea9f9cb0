#include "db/MainTable.h"

namespace db {
namespace {
// How the first layout declared every column, and the text columns since.
constexpr char kText[] = "TEXT COLLATE UNOCASE";
} // namespace

const std::array<Column, kMainColumnCount> &mainColumns()
{
    // The search tags keep the spelling the search has always used: it shows
    // in the range a criteria search hands the report. The boxes' rows and
    // widths are those of the window as drawn; boxes on one row stand in table order.
    static const std::array<Column, kMainColumnCount> table{{
        {Col::MediaNo, "MediaNo", "MediaNo No.", "MEDIA NUMBER", "MediaNo", 0, Box::MediaNumber, "&Media No.:",
         "Label4", "Personal number of the movie - For storage purposes.", 6, 0, 825, 1, kText},
        {Col::MediaType, "MediaType", "Media Type", nullptr, nullptr, 5, Box::List, "Media Type:", "Label9",
         "Format of the Movie (DVD/VHS, ETC).", 0, 0, 1035, 1, kText},
        {Col::Rating, "Rating", "Rating", nullptr, nullptr, 0, Box::Stars, "Rating:", "Label2",
         "How well you liked the movie.  Forward slash(/) assigns 1/2 star.", 5, 0, 720, 1, kText},
        {Col::Title, "Title", "Title", "TITLE", "TITLE", 0, Box::Text, "Title:", "Label3", "Title of the Movie", 30, 1,
         0, 1, kText},
        {Col::Category, "Category", "Category", "CATEGORY", "Category", 15, Box::List, "Category:", "Label1",
         "Categorize the Movie", 0, 2, 2235, 1, kText},
        {Col::Rated, "Rated", "Rated", nullptr, nullptr, 0, Box::List, "Rated:", "Label6", "Rate the Movie", 0, 2,
         1365, 1, kText},
        {Col::Actor1, "Actor1", "Leading Actor", "LEADING ACTOR", "ACTOR1", 30, Box::List, "Leading Actor:", "Label7",
         "Leading Actor", 0, 3, 0, 1, kText},
        {Col::Actor2, "Actor2", "Supporting Actor", "SUPPORTING ACTOR", "ACTOR2", 30, Box::List, "Supporting Actor:",
         "Label5", "Supporting Actor", 0, 4, 0, 1, kText},
        {Col::Description, "Description", "Description", nullptr, nullptr, 0, Box::Description, "D&escription:",
         "Label8", "Description of Movie", 275, 5, 0, 1, kText},
        // The film's facts. Year and running time are whole numbers; the date
        // seen is written YYYY-MM-DD and the barcode as its digits (leading
        // zeros kept), so each reads and sorts right in any SQLite tool.
        {Col::Year, "Year", "Year", "YEAR", "Year", 0, Box::Text, "&Year:", "Label10",
         "Year the Movie came out (four digits)", 4, 6, 720, 3, "INTEGER"},
        {Col::Director, "Director", "Director", "DIRECTOR", "Director", 0, Box::Text, "Dire&ctor:", "Label11",
         "Director of the Movie", 0, 6, 3000, 3, kText},
        {Col::RunningTime, "RunningTime", "Running Time", "RUNNING TIME", "RunningTime", 0, Box::Text,
         "Runnin&g Time:", "Label12", "Running time of the Movie in minutes", 4, 7, 720, 3, "INTEGER"},
        {Col::Seen, "Seen", "Seen", "SEEN", "Seen", 0, Box::Text, "Seen:", "Label13",
         "The day you last watched the Movie", 10, 7, 1500, 3, "TEXT"},
        {Col::Barcode, "Barcode", "Barcode", "BARCODE", "Barcode", 0, Box::Text, "Barcode:", "Label14",
         "Barcode of the disc (the EAN/UPC digits); scan it or type it", 14, 7, 1800, 3, "TEXT"},
    }};
    return table;
}

const Column &column(Col id)
{
    return mainColumns()[size_t(id)];
}

const Column *columnNamed(const QString &name)
{
    for (const Column &c : mainColumns())
        if (name.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

QStringList mainColumnNames()
{
    QStringList names;
    for (const Column &c : mainColumns())
        names.append(QLatin1String(c.name));
    return names;
}

QStringList mainColumnNames(int layout)
{
    QStringList names;
    for (const Column &c : mainColumns())
        if (c.since <= layout)
            names.append(QLatin1String(c.name));
    return names;
}

QString fieldCaption(Col id)
{
    QString caption = QLatin1String(column(id).label);
    caption.remove(QLatin1Char('&'));
    if (caption.endsWith(QLatin1Char(':')))
        caption.chop(1);
    return caption;
}

QString storedText(Col id, const QString &text)
{
    const int length = column(id).storedLength;
    return length > 0 ? text.left(length) : text;
}

bool isNumber(Col id)
{
    return qstrcmp(column(id).type, "INTEGER") == 0;
}

QVariant storedValue(Col id, const QString &text)
{
    const QString stored = storedText(id, text);
    if (column(id).since > 1 && stored.isEmpty())
        return QVariant();
    return stored;
}

const std::array<View, kViewCount> &views()
{
    // Ties are ordered by title, and in the title view by media number.
    static const std::array<View, kViewCount> table{{
        {"MediaNo", "Select * from Main order by MediaNo, Title", "View by Media Number", nullptr},
        {"Title", "Select * from Main order by Title, MediaNo", "View by Title", nullptr},
        {"Category", "Select * from Main order by Category, Title", "View by Category", "+{Main.Title}"},
        {"Actor1", "Select * from Main order by Actor1, Title", "View by Leading Actor", "+{Main.Title}"},
        {"Actor2", "Select * from Main order by Actor2, Title", "View by Supporting Actor", "+{Main.Title}"},
        {"Year", "Select * from Main order by Year, Title", "View by Year", "+{Main.Title}"},
        {"Director", "Select * from Main order by Director, Title", "View by Director", "+{Main.Title}"},
    }};
    return table;
}

const View *viewForField(const QString &field)
{
    for (const View &v : views())
        if (field == QLatin1String(v.field))
            return &v;
    return nullptr;
}

const View *viewForFieldAnyCase(const QString &field)
{
    for (const View &v : views())
        if (field.compare(QLatin1String(v.field), Qt::CaseInsensitive) == 0)
            return &v;
    return nullptr;
}

} // namespace db
