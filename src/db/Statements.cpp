#include "db/Statements.h"

namespace db::sql {
namespace {

// A column's text equals a value, an empty text standing for Null as well.
QString equalTo(Col column, const QString &text, QVariantList &params)
{
    const QLatin1String name(db::column(column).name);
    if (text.isEmpty())
        return QStringLiteral("(%1 IS NULL OR %1 = '')").arg(name);
    params.append(text);
    return QStringLiteral("%1 = ?").arg(name);
}

} // namespace

QString entryByRowId()
{
    return QStringLiteral("SELECT %1 FROM Main WHERE rowid = ?").arg(mainColumnNames().join(QStringLiteral(", ")));
}

QString sameEntry()
{
    return QStringLiteral("entry_signature(%1) = ?").arg(mainColumnNames().join(QStringLiteral(", ")));
}

QString lookupValues(Lookup list)
{
    const LookupTable &t = lookupTable(list);
    return QStringLiteral("Select %1 from %2").arg(QLatin1String(t.name), QLatin1String(t.name));
}

QString lookupDelete(Lookup list)
{
    const LookupTable &t = lookupTable(list);
    return QStringLiteral("Delete from %1 where %2 = ?").arg(QLatin1String(t.name), QLatin1String(t.name));
}

QString criteria(const QString &column)
{
    // Only a column of Main is ever named; the bounds are bound values.
    if (!columnNamed(column))
        return {};
    return QStringLiteral("SELECT * FROM Main WHERE %1 BETWEEN ? AND ? ORDER BY %1").arg(column);
}

QString tally(Col column)
{
    const QLatin1String name(db::column(column).name);
    return QStringLiteral("SELECT %1, Count([%1]) AS Tally FROM Main GROUP BY %1").arg(name);
}

QString sameNumberAndTitle(const QString &mediaNo, const QString &title, QVariantList &params)
{
    const QString byNumber = equalTo(Col::MediaNo, mediaNo, params); // the values go in this order
    return byNumber + QStringLiteral(" AND ") + equalTo(Col::Title, title, params);
}

} // namespace db::sql
