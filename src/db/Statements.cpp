/*
 * Builds the text of the catalogue's SQL statements, from the schema of each layout version down
 * to reports, lookups and lending, and leaves every value as a "?" for the caller to bind. Column
 * names come from the column table (db::column, mainColumns, columnNamed), and the two helpers at
 * the top make the small pieces: equalTo appends its value to the caller's list as it writes the
 * condition, and quoted makes a name into an identifier. report and loansReport each return four
 * statements built from one WHERE and ORDER BY, so their rows, keys and counts agree.
 * entriesInOrder and entriesWithLoansInOrder reuse the ORDER BY tail of a view's own statement.
 */
#include "db/Statements.h"

#include "db/Upgrade.h"

namespace db::sql {
namespace {

// A column's text equals a value, an empty text standing for Null as well.
QString equalTo(Col column, const QString &text, QVariantList &params)
{
    const QLatin1String name(db::column(column).name);
    // An empty text binds nothing: for a name N it yields "(N IS NULL OR N = '')" and leaves
    // params as it was. So params only ever grows in the order the conditions are written.
    if (text.isEmpty())
        return QStringLiteral("(%1 IS NULL OR %1 = '')").arg(name);
    params.append(text);
    return QStringLiteral("%1 = ?").arg(name);
}

// A name as an identifier, quoted.
QString quoted(const QString &name)
{
    // The copy is needed because replace works in place and name is const; a"b becomes "a""b".
    QString n = name;
    return QLatin1Char('"') + n.replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

} // namespace

QStringList schema()
{
    return layoutSchema(upgrade::kLatestVersion);
}

// Main's columns are laid out in three groups: every since-1 column (as TEXT with the catalogue
// collation), then FilmId from version 2 on, then each column with 1 < since <= version, declared
// by addedColumn (its own type, with no collation added). For version 3 that gives the since-1
// columns, then FilmId, then the columns of layouts 2 and 3. Layout 1 gets only the since-1
// columns and no FilmId.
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
    if (version >= 5)
        statements << lendingSchema();
    return statements;
}

// Name and declared type as the column table holds them, so an added column keeps its own type and
// collation, not the " TEXT COLLATE UNOCASE" that since-1 columns get.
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

// The number is written into the text itself.
QString setLayoutVersion(int version)
{
    return QStringLiteral("PRAGMA user_version = %1").arg(version);
}

// One "?" per column. The table and column names go in unquoted, as given: insertRow("Main", {"A",
// "B"}) gives "INSERT INTO Main (A, B) VALUES (?, ?)".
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

// The one "?" fits a lookup table of a single column.
QString insertLookupValue(const QString &table)
{
    return QStringLiteral("INSERT INTO %1 VALUES (?)").arg(table);
}

// The columns named in select, where and sort are all quoted. Values bind in the order of
// conditions. With no columns the select falls back to FilmId. Example: columns {Title} and one
// condition Year ">=" give rows = SELECT "Title" FROM Main WHERE "Year" >= ? ORDER BY FilmId.
// rowById drops the condition and binds only the identity, and count drops the order.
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

// The tail runs from " order by " (matched without regard to case, with a space on each side) to
// the end of the view's statement, so anything after it comes along too. Without that match the
// rows come in no set order. Example: a view ending " ORDER BY Title, MediaNo" gives "SELECT
// <Main's columns> FROM Main ORDER BY Title, MediaNo".
QString entriesInOrder(const View &view)
{
    // The view's own statement reads every column; the order is what it adds.
    const QString sql = QLatin1String(view.sql);
    const qsizetype at = sql.indexOf(QLatin1String(" order by "), 0, Qt::CaseInsensitive);
    return QStringLiteral("SELECT %1 FROM Main").arg(mainColumnNames().join(QStringLiteral(", "))) +
           (at < 0 ? QString() : sql.mid(at));
}

// The max only counts integer FilmIds, so a text identity still adds to the count but not to the
// largest value. With no orphans the result is 0, 0.
QString orphansOf(const QString &table)
{
    return QStringLiteral("SELECT count(*), ifnull(max(CASE WHEN typeof(FilmId) = 'integer' THEN FilmId END), 0) "
                          "FROM %1 WHERE FilmId NOT IN (SELECT FilmId FROM Main)")
        .arg(quoted(table));
}

QString dropSchemaObject(const QString &kind, const QString &name)
{
    return QStringLiteral("DROP %1 IF EXISTS %2").arg(kind, quoted(name));
}

// entry_signature must be a function registered on the connection; SQLite refuses to prepare the
// statement without it.
QString sameEntry()
{
    return QStringLiteral("entry_signature(%1) = ?").arg(mainColumnNames().join(QStringLiteral(", ")));
}

QString storedEntry()
{
    const QString columns = mainColumnNames().join(QStringLiteral(", "));
    // Both %1 take the column list, so the signature is computed over the same columns that are
    // read.
    return QStringLiteral("SELECT %1, entry_signature(%1) FROM Main WHERE %2 = ?").arg(columns, kEntryKey);
}

QString updateEntryColumns(const QStringList &columns)
{
    // Only names of Main's columns are written here; every value is bound.
    QStringList sets;
    // Names that columnNamed rejects are left out. The caller's values must therefore follow the
    // names kept, not the list passed in.
    for (const QString &c : columns)
        if (columnNamed(c))
            sets.append(quoted(c) + QStringLiteral(" = ?"));
    return QStringLiteral("UPDATE Main SET %1 WHERE %2 = ?").arg(sets.join(QStringLiteral(", ")), kEntryKey);
}

QString lookupValues(Lookup list)
{
    const LookupTable &t = lookupTable(list);
    // Each lookup table's single column has the table's own name.
    return QStringLiteral("Select %1 from %2").arg(QLatin1String(t.name), QLatin1String(t.name));
}

QString lookupDelete(Lookup list)
{
    const LookupTable &t = lookupTable(list);
    return QStringLiteral("Delete from %1 where %2 = ?").arg(QLatin1String(t.name), QLatin1String(t.name));
}

QString criteria(const QString &column)
{
    // Only a column of Main (or the borrower of a film out) is ever named; the bounds are bound values.
    if (column.compare(kBorrowerField, Qt::CaseInsensitive) == 0)
        return QStringLiteral("SELECT * FROM Main WHERE FilmId IN (SELECT FilmId FROM Loans WHERE Returned IS NULL "
                              "AND Borrower BETWEEN ? AND ?) ORDER BY Title, MediaNo");
    // An unknown column gives an empty string. A known one goes into the text exactly as the
    // caller spelled it, unquoted.
    if (!columnNamed(column))
        return {};
    return QStringLiteral("SELECT * FROM Main WHERE %1 BETWEEN ? AND ? ORDER BY %1").arg(column);
}

QString tally(Col column)
{
    const QLatin1String name(db::column(column).name);
    // Count of a column skips Nulls, so the group of Null values shows a Tally of 0, while the
    // empty-text group shows its real count.
    return QStringLiteral("SELECT %1, Count([%1]) AS Tally FROM Main GROUP BY %1").arg(name);
}

// Example: mediaNo "12" with an empty title gives "<number> = ? AND (<title> IS NULL OR <title> =
// '')", and params gains only "12".
QString sameNumberAndTitle(const QString &mediaNo, const QString &title, QVariantList &params)
{
    const QString byNumber = equalTo(Col::MediaNo, mediaNo, params); // the values go in this order
    return byNumber + QStringLiteral(" AND ") + equalTo(Col::Title, title, params);
}

// Name is UNIQUE under UNOCASE, so two names that the collation holds equal cannot both be stored.
// Dates are TEXT, and yyyy-mm-dd text sorts in date order.
QStringList lendingSchema()
{
    const QString t = QStringLiteral(" TEXT COLLATE UNOCASE");
    return {
        QStringLiteral("CREATE TABLE Borrowers (Name%1 NOT NULL UNIQUE, Note%1)").arg(t),
        QStringLiteral("CREATE TABLE Loans (LoanId INTEGER PRIMARY KEY AUTOINCREMENT, FilmId INTEGER NOT "
                       "NULL, Borrower%1 NOT NULL, Lent TEXT NOT NULL, Due TEXT, Returned TEXT)")
            .arg(t),
        // One open loan per film, whichever copy of the program lends it.
        QStringLiteral("CREATE UNIQUE INDEX LoansOpen ON Loans (FilmId) WHERE Returned IS NULL"),
        QStringLiteral("CREATE INDEX LoansByFilm ON Loans (FilmId, Lent)"),
        QStringLiteral("CREATE INDEX LoansByBorrower ON Loans (Borrower, Returned)"),
    };
}

QStringList loanColumnNames()
{
    return {QStringLiteral("Borrower"), QStringLiteral("Lent"), QStringLiteral("Due")};
}

namespace {
// The Returned test sits in the ON clause, not in a WHERE. Films with no open loan therefore still
// appear, with Nulls in the three loan columns.
QString entriesWithLoans()
{
    // The open loan is found along LoansOpen; the view's order is Main's own.
    return QStringLiteral("SELECT %1, Loans.Borrower, Loans.Lent, Loans.Due FROM Main LEFT JOIN Loans ON "
                          "Loans.FilmId = Main.FilmId AND Loans.Returned IS NULL")
        .arg(mainColumnNames().join(QStringLiteral(", ")));
}
} // namespace

// The view's ORDER BY names stay unqualified and now resolve against the joined tables.
QString entriesWithLoansInOrder(const View &view)
{
    const QString sql = QLatin1String(view.sql);
    const qsizetype at = sql.indexOf(QLatin1String(" order by "), 0, Qt::CaseInsensitive);
    return entriesWithLoans() + (at < 0 ? QString() : sql.mid(at));
}

QString entryWithLoanById()
{
    return entriesWithLoans() + QStringLiteral(" WHERE Main.FilmId = ?");
}

QStringList loanReportColumns()
{
    return {QStringLiteral("MediaNo"), QStringLiteral("Title"),    QStringLiteral("Borrower"), QStringLiteral("Lent"),
            QStringLiteral("Due"),     QStringLiteral("Returned"), QStringLiteral("Overdue")};
}

// MediaNo and Title are read from Main, Overdue becomes a computed flag, and the other listed
// names are read from Loans. Any other name is dropped, and an empty list falls back to l.LoanId.
// Overdue compares the Due text with the local date as yyyy-mm-dd text. The order puts overdue
// loans first, then open ones before returned ones, returned ones newest first, and loans with a
// due date before those without. After that come due, lent and LoanId, which ends ties.
ReportStatements loansReport(const QStringList &columns, bool withHistory)
{
    // Only the report's own columns are named; nothing is bound but a loan's number.
    const QString overdue = QStringLiteral("(l.Returned IS NULL AND l.Due < date('now', 'localtime'))");
    QStringList select;
    for (const QString &c : columns) {
        if (c.compare(QLatin1String("MediaNo"), Qt::CaseInsensitive) == 0 || c.compare(QLatin1String("Title"), Qt::CaseInsensitive) == 0)
            select << QStringLiteral("m.%1").arg(c);
        else if (c.compare(QLatin1String("Overdue"), Qt::CaseInsensitive) == 0)
            select << QStringLiteral("CASE WHEN %1 THEN 'overdue' ELSE '' END").arg(overdue);
        else if (loanReportColumns().contains(c, Qt::CaseInsensitive))
            select << QStringLiteral("l.%1").arg(c);
    }
    if (select.isEmpty())
        select << QStringLiteral("l.LoanId");
    const QString from = QStringLiteral(" FROM Loans l JOIN Main m ON m.FilmId = l.FilmId");
    const QString where = withHistory ? QString() : QStringLiteral(" WHERE l.Returned IS NULL");
    const QString order = QStringLiteral(" ORDER BY %1 DESC, l.Returned IS NOT NULL, l.Returned DESC, l.Due IS NULL, "
                                         "l.Due, l.Lent, l.LoanId")
                              .arg(overdue);
    const QString list = select.join(QStringLiteral(", "));
    const QString rows = QStringLiteral("SELECT ") + list + from + where + order;
    // rowById keeps no open-only filter, so a returned loan can still be read by its number.
    return {rows, QStringLiteral("SELECT l.LoanId, ") + list + from + where + order,
            QStringLiteral("SELECT ") + list + from + QStringLiteral(" WHERE l.LoanId = ?"),
            QStringLiteral("SELECT count(*) FROM Loans l JOIN Main m ON m.FilmId = l.FilmId") + where};
}

// Rows come in no set order. The columns follow the order listed in the header.
QString loanList(bool withHistory)
{
    return QStringLiteral("SELECT m.MediaNo, m.Title, l.Borrower, l.Lent, l.Due, l.Returned, l.FilmId, l.LoanId "
                          "FROM Loans l JOIN Main m ON m.FilmId = l.FilmId")
           + (withHistory ? QString() : QStringLiteral(" WHERE l.Returned IS NULL"));
}

} // namespace db::sql
