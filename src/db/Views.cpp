/*
 * Keeps a fixed table of five views of Main: each pairs a field with a query that sorts by it and
 * with the text of its menu entry. The two lookups find a view by its field, one exactly and one
 * ignoring case.
 */
#include "db/Views.h"

namespace db {

// The table is static and built once, so the references and pointers the lookups hand out stay
// valid for the program's life.
const std::array<View, 5> &views()
{
    // Ties are ordered by title, and in the title view by media number.
    static const std::array<View, 5> table{{
        {"MediaNo", "Select * from Main order by MediaNo, Title", "mnuViewMediaNo", "By &Media Number", "Ctrl+E",
         "View by Media Number"},
        {"Title", "Select * from Main order by Title, MediaNo", "mnuViewTitle", "By &Title", "Ctrl+T",
         "View by Title"},
        {"Category", "Select * from Main order by Category, Title", "mnuViewCategory", "By &Category", "Ctrl+Y",
         "View by Category"},
        {"Actor1", "Select * from Main order by Actor1, Title", "mnuViewActor1", "By Leading Actor", "Ctrl+L",
         "View by Leading Actor"},
        {"Actor2", "Select * from Main order by Actor2, Title", "mnuViewActor2", "By &Supporting Actor", "Ctrl+S",
         "View by Supporting Actor"},
    }};
    return table;
}

// Compares case-sensitively, so "title" finds nothing here, while viewForFieldAnyCase gives the
// Title view.
const View *viewForField(const QString &field)
{
    for (const View &v : views())
        if (field == QLatin1String(v.field))
            return &v;
    // A field no view sorts by, an empty one included, gives null.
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
