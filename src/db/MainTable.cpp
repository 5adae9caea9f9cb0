#include "db/MainTable.h"

namespace db {

const std::array<Column, kMainColumnCount> &mainColumns()
{
    // The search tags keep the spelling the search has always used: it shows
    // in the range a criteria search hands the report. The boxes' rows and
    // widths are those of the window as drawn; boxes on one row stand in table order.
    static const std::array<Column, kMainColumnCount> table{{
        {Col::MediaNo, "MediaNo", "MediaNo No.", "MEDIA NUMBER", "MediaNo", 0, Box::MediaNumber, "&Media No.:",
         "Label4", "Personal number of the movie - For storage purposes.", 6, 0, 825},
        {Col::MediaType, "MediaType", "Media Type", nullptr, nullptr, 5, Box::List, "Media Type:", "Label9",
         "Format of the Movie (DVD/VHS, ETC).", 0, 0, 1035},
        {Col::Rating, "Rating", "Rating", nullptr, nullptr, 0, Box::Stars, "Rating:", "Label2",
         "How well you liked the movie.  Forward slash(/) assigns 1/2 star.", 5, 0, 720},
        {Col::Title, "Title", "Title", "TITLE", "TITLE", 0, Box::Text, "Title:", "Label3", "Title of the Movie", 30, 1,
         0},
        {Col::Category, "Category", "Category", "CATEGORY", "Category", 15, Box::List, "Category:", "Label1",
         "Categorize the Movie", 0, 2, 2235},
        {Col::Rated, "Rated", "Rated", nullptr, nullptr, 0, Box::List, "Rated:", "Label6", "Rate the Movie", 0, 2,
         1365},
        {Col::Actor1, "Actor1", "Leading Actor", "LEADING ACTOR", "ACTOR1", 30, Box::List, "Leading Actor:", "Label7",
         "Leading Actor", 0, 3, 0},
        {Col::Actor2, "Actor2", "Supporting Actor", "SUPPORTING ACTOR", "ACTOR2", 30, Box::List, "Supporting Actor:",
         "Label5", "Supporting Actor", 0, 4, 0},
        {Col::Description, "Description", "Description", nullptr, nullptr, 0, Box::Description, "D&escription:",
         "Label8", "Description of Movie", 275, 5, 0},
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

const std::array<View, 5> &views()
{
    // Ties are ordered by title, and in the title view by media number.
    static const std::array<View, 5> table{{
        {"MediaNo", "Select * from Main order by MediaNo, Title", "View by Media Number", nullptr},
        {"Title", "Select * from Main order by Title, MediaNo", "View by Title", nullptr},
        {"Category", "Select * from Main order by Category, Title", "View by Category", "+{Main.Title}"},
        {"Actor1", "Select * from Main order by Actor1, Title", "View by Leading Actor", "+{Main.Title}"},
        {"Actor2", "Select * from Main order by Actor2, Title", "View by Supporting Actor", "+{Main.Title}"},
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
