#include "db/Statements.h"

#include "db/Upgrade.h"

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

// A name as an identifier, quoted.
QString quoted(const QString &name)
{
    QString n = name;
    return QLatin1Char('"') + n.replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

} // namespace

QStringList schema()
{
    return layoutSchema(upgrade::kLatestVersion);
}

QStringList layoutSchema(int version)
{
    // Every text column uses the catalogue collation, so comparing, sorting
    // and the view indexes ignore case and accents the same way.
    const QString t = QStringLiteral(" TEXT COLLATE UNOCASE");
    QStringList columns;
    for (const Column &c : mainColumns())
        if (c.since == 1)
            columns << QLatin1String(c.name) + t;
    // The identity follows the first nine, so they keep their places for
    // anything that reads them by position; the columns of later layouts
    // follow it as adding them to an older file writes them.
    if (version >= 2)
        columns << QStringLiteral("%1 INTEGER PRIMARY KEY AUTOINCREMENT").arg(QLatin1String(kFilmId));
    for (const Column &c : mainColumns())
        if (c.since > 1 && c.since <= version)
            columns << addedColumn(c.id);
    QStringList statements{
        QStringLiteral("CREATE TABLE Main (%1)").arg(columns.join(QStringLiteral(", "))),
        // One index per view order, ties included, so every view opens from an index.
        QStringLiteral("CREATE INDEX MainByMediaNo ON Main (MediaNo, Title)"),
        QStringLiteral("CREATE INDEX MainByTitle ON Main (Title, MediaNo)"),
        QStringLiteral("CREATE INDEX MainByCategory ON Main (Category, Title)"),
        QStringLiteral("CREATE INDEX MainByActor1 ON Main (Actor1, Title)"),
        QStringLiteral("CREATE INDEX MainByActor2 ON Main (Actor2, Title)"),
        QStringLiteral("CREATE TABLE Actors (Actors%1)").arg(t),
        QStringLiteral("CREATE INDEX ActorsByName ON Actors (Actors)"),
        QStringLiteral("CREATE TABLE Category (Category%1)").arg(t),
        QStringLiteral("CREATE TABLE Rated (Rated%1)").arg(t),
        QStringLiteral("CREATE TABLE MediaType (MediaType%1)").arg(t),
        QStringLiteral("CREATE TABLE Options (option INTEGER PRIMARY KEY, optValue TEXT)"),
        QStringLiteral("CREATE TABLE ReportTitle (Title%1)").arg(t),
    };
    if (version >= 3)
        statements << filmFactsSchema();
    if (version >= 4)
        statements << kCreateCovers;
    return statements;
}

QString addedColumn(Col column)
{
    const Column &c = db::column(column);
    return QLatin1String(c.name) + QLatin1Char(' ') + QLatin1String(c.type);
}

QStringList filmFactsSchema()
{
    return {
        QStringLiteral("CREATE INDEX MainByYear ON Main (Year, Title)"),
        QStringLiteral("CREATE INDEX MainByDirector ON Main (Director, Title)"),
        QStringLiteral("CREATE TABLE Directors (Directors TEXT COLLATE UNOCASE)"),
        QStringLiteral("CREATE INDEX DirectorsByName ON Directors (Directors)"),
    };
}

QStringList firstLayoutSchema()
{
    return layoutSchema(1);
}

QString setLayoutVersion(int version)
{
    return QStringLiteral("PRAGMA user_version = %1").arg(version);
}

QString insertRow(const QString &table, const QStringList &columns)
{
    QStringList marks;
    for (qsizetype i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(table, columns.join(QLatin1String(", ")), marks.join(QLatin1String(", ")));
}

QString insertEntry()
{
    return insertRow(QStringLiteral("Main"), mainColumnNames());
}

QString insertFirstLayoutEntry()
{
    return insertRow(QStringLiteral("Main"), mainColumnNames(1));
}

QString insertLookupValue(const QString &table)
{
    return QStringLiteral("INSERT INTO %1 VALUES (?)").arg(table);
}

ReportStatements report(const QStringList &columns, const QList<ReportCondition> &conditions,
                        const QList<ReportOrder> &order)
{
    QStringList select;
    for (const QString &c : columns)
        select.append(quoted(c));
    const QString id = QLatin1String(kFilmId);
    if (select.isEmpty())
        select.append(id);
    QStringList where;
    for (const ReportCondition &c : conditions)
        where.append(quoted(c.column) + QLatin1Char(' ') + QLatin1String(c.op) + QStringLiteral(" ?"));
    QStringList sort;
    for (const ReportOrder &o : order)
        sort.append(quoted(o.column) + (o.ascending ? QStringLiteral(" ASC") : QStringLiteral(" DESC")));
    sort.append(id); // entries equal in every sort field keep one order
    const QString columnList = select.join(QStringLiteral(", "));
    const QString condition = where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    const QString orderBy = QStringLiteral(" ORDER BY ") + sort.join(QStringLiteral(", "));
    return {QStringLiteral("SELECT %1 FROM Main").arg(columnList) + condition + orderBy,
            QStringLiteral("SELECT %1, %2 FROM Main").arg(id, columnList) + condition + orderBy,
            QStringLiteral("SELECT %1 FROM Main WHERE %2 = ?").arg(columnList, id),
            QStringLiteral("SELECT count(*) FROM Main") + condition};
}

QString entryById()
{
    return QStringLiteral("SELECT %1 FROM Main WHERE %2 = ?")
        .arg(mainColumnNames().join(QStringLiteral(", ")), QLatin1String(kFilmId));
}

QString filmsToMatch()
{
    return QStringLiteral("SELECT %1, %2, %3 FROM Main")
        .arg(QLatin1String(kFilmId), QLatin1String(column(Col::Title).name), QLatin1String(column(Col::Year).name));
}

QString entriesInOrder(const View &view)
{
    // The view's own statement reads every column; the order is what it adds.
    const QString sql = QLatin1String(view.sql);
    const qsizetype at = sql.indexOf(QLatin1String(" order by "), 0, Qt::CaseInsensitive);
    return QStringLiteral("SELECT %1 FROM Main").arg(mainColumnNames().join(QStringLiteral(", "))) +
           (at < 0 ? QString() : sql.mid(at));
}

QString dropSchemaObject(const QString &kind, const QString &name)
{
    return QStringLiteral("DROP %1 IF EXISTS %2").arg(kind, quoted(name));
}

QString sameEntry()
{
    return QStringLiteral("entry_signature(%1) = ?").arg(mainColumnNames().join(QStringLiteral(", ")));
}

QString storedEntry()
{
    const QString columns = mainColumnNames().join(QStringLiteral(", "));
    return QStringLiteral("SELECT %1, entry_signature(%1) FROM Main WHERE %2 = ?").arg(columns, kEntryKey);
}

QString updateEntryColumns(const QStringList &columns)
{
    // Only names of Main's columns are written here; every value is bound.
    QStringList sets;
    for (const QString &c : columns)
        if (columnNamed(c))
            sets.append(quoted(c) + QStringLiteral(" = ?"));
    return QStringLiteral("UPDATE Main SET %1 WHERE %2 = ?").arg(sets.join(QStringLiteral(", ")), kEntryKey);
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
