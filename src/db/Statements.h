#pragma once

#include "db/LookupTables.h"
#include "db/MainTable.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

// The program's statements on the catalogue, kept in one place. Values are
// never part of the text: each statement binds them.
namespace db::sql {

// Every entry, in no particular order (add mode and Delete All Records work on it).
inline const QString kAllEntries = QStringLiteral("Select * from Main");
// The largest media number stored, compared as text.
inline const QString kMaxMediaNo = QStringLiteral("Select Max(MediaNo) as MaxMediaNo from Main");
// An entry with this media number.
inline const QString kMediaNoExists = QStringLiteral("Select MediaNo from Main where MediaNo = ?");
// One option flag, and its update.
inline const QString kOption = QStringLiteral("Select option, optValue from Options Where option = \r\n?");
inline const QString kSetOption = QStringLiteral("Update options set optValue = ?\r\nWhere Option = ?");
// Whether the directors' list holds a name (bound), compared as the catalogue compares.
inline const QString kDirectorListed = QStringLiteral("SELECT 1 FROM Directors WHERE Directors = ? LIMIT 1");
// An option the first layout did not have, stored whether its row exists or not: number, value.
inline const QString kStoreOption = QStringLiteral("INSERT OR REPLACE INTO Options (option, optValue) VALUES (?, ?)");
// The browse window shows covers instead of the table ("-1") or not.
inline constexpr int kBrowseAsCoversOption = 4;
// The actor names in list order, read along their index; empty names are left out.
inline const QString kActorNames =
    QStringLiteral("SELECT Actors FROM Actors WHERE Actors <> '' ORDER BY Actors, rowid");
// One entry's columns, by its identity (FilmId).
QString entryById();
// An entry whose values are exactly these, as stored (a signature bound).
QString sameEntry();
// The column that names an entry in the checks a save makes against another
// program's changes: the film's identity.
inline const QString kEntryKey = QStringLiteral("FilmId");
// One entry as stored now, by its key: its columns, then their signature.
QString storedEntry();
// Writes the named columns of Main into one entry, by its key (the values
// bound in the columns' order, the key last).
QString updateEntryColumns(const QStringList &columns);
// The columns of table Main, in table order.
inline const QString kMainColumns = QStringLiteral("PRAGMA table_info(Main)");
// How many entries there are.
inline const QString kEntryCount = QStringLiteral("SELECT count(*) FROM Main");
// Every media number stored, in no particular order.
inline const QString kAllMediaNos = QStringLiteral("SELECT MediaNo FROM Main");
// The identity of the entry with this media number (an import's rows are matched by it).
inline const QString kFilmByMediaNo = QStringLiteral("SELECT FilmId FROM Main WHERE MediaNo = ?");
// Every film's identity, title and year, in no particular order (an import's rows are matched by them).
QString filmsToMatch();
// Every entry's columns, in table order, in the order of a view.
QString entriesInOrder(const View &view);
// The report title's one row.
inline const QString kReportTitle = QStringLiteral("Select Title from ReportTitle");
// The title a report prints: the table's first row.
inline const QString kFirstReportTitle = QStringLiteral("SELECT Title FROM ReportTitle ORDER BY rowid LIMIT 1");

// ---- A new catalogue ----------------------------------------------------------
// The statements that build the schema of the latest layout, in order.
QStringList schema();
// The same for an earlier layout (1: the first, whose Main had no identity;
// 2: without the film's facts): the layouts older files arrive in, for the
// upgrade's tests and benchmark.
QStringList layoutSchema(int version);
QStringList firstLayoutSchema();
// A column that a later layout added to Main, as adding it declares it ("Year INTEGER").
QString addedColumn(Col column);
// What layout 3 added beside Main's five columns: the indexes of the views
// by year and by director, and the directors' lookup list.
QStringList filmFactsSchema();
// The version a new catalogue records (the latest layout): bound into no
// statement, as SQLite cannot bind a pragma's value.
QString setLayoutVersion(int version);
// A new entry: every column of Main, in table order, bound.
QString insertEntry();
// The same with the first layout's nine columns (an older file's entry).
QString insertFirstLayoutEntry();
// A value of a lookup list, bound.
QString insertLookupValue(const QString &table);
// The three options at their first-run values (Auto Add Actor off, Bookmark on, Full Report on).
inline const QString kFirstOptions = QStringLiteral("INSERT INTO Options VALUES (1, '0'), (2, '-1'), (3, '-1')");
// The report title's first row, bound.
inline const QString kInsertReportTitle = QStringLiteral("INSERT INTO ReportTitle VALUES (?)");
// A row of a table of the catalogue, its named columns bound (the Access conversion).
QString insertRow(const QString &table, const QStringList &columns);

// ---- Reports -------------------------------------------------------------------
// One condition of a report's selection: a column of Main compared with a bound value.
struct ReportCondition {
    QString column;
    const char *op; // ">=", "<=" or "="
};
// One sort key of a report.
struct ReportOrder {
    QString column;
    bool ascending = true;
};
// A report's statements over Main: its rows, the same with each film's
// identity first, one row by identity, and how many rows. Columns are names of Main.
struct ReportStatements {
    QString rows, keyedRows, rowById, count;
};
ReportStatements report(const QStringList &columns, const QList<ReportCondition> &conditions,
                        const QList<ReportOrder> &order);

// The values of a lookup list, as stored.
QString lookupValues(Lookup list);
// Removes every row of a lookup list equal to the bound value.
QString lookupDelete(Lookup list);
// The entries whose column (a column of Main) lies between two bound values, in its order.
QString criteria(const QString &column);
// The distinct values of a column of Main, each with its number of entries.
QString tally(Col column);
// A condition matching an entry by media number and title, an empty text
// standing for Null as well; appends the values it binds.
QString sameNumberAndTitle(const QString &mediaNo, const QString &title, QVariantList &params);

// ---- Checks and maintenance ----------------------------------------------------
// The tables, views, triggers and indexes of the file, by kind and name, each
// with its table and its statement (Null for SQLite's own indexes).
inline const QString kSchemaObjects = QStringLiteral(
    "SELECT type, name, tbl_name, sql FROM sqlite_master WHERE type IN ('table', 'view', 'trigger', "
    "'index') ORDER BY type, name");
// Whether the file has an object of this name, or a table of this name.
inline const QString kSchemaObjectNamed = QStringLiteral("SELECT 1 FROM sqlite_master WHERE name = ? COLLATE NOCASE");
inline const QString kTableNamed = QStringLiteral(
    "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE");
// How many of an index's columns are expressions; whether it holds only some
// rows (a WHERE): bound, the index, then its table and the index.
inline const QString kIndexExpressionColumns = QStringLiteral(
    "SELECT count(*) FROM pragma_index_xinfo(?) WHERE cid = -2");
inline const QString kIndexIsPartial = QStringLiteral(
    "SELECT partial FROM pragma_index_list(?) WHERE name = ? COLLATE NOCASE");
// Removes a view, a trigger or an index ("VIEW", "TRIGGER", "INDEX") by its name, quoted here.
QString dropSchemaObject(const QString &kind, const QString &name);
// The engine's quick check of a file: one row "ok" when it reads back whole.
inline const QString kQuickCheck = QStringLiteral("PRAGMA quick_check");
// A compacted copy of the open file, written to the bound path.
inline const QString kVacuumInto = QStringLiteral("VACUUM INTO ?");

// ---- Covers --------------------------------------------------------------------
// The table of covers, keyed by the film's identity (layout version 4).
inline const QString kCreateCovers = QStringLiteral(
    "CREATE TABLE Covers (FilmId INTEGER PRIMARY KEY, Format TEXT NOT NULL, Image BLOB NOT NULL, Thumbnail BLOB)");
// The same where the file may have it already (the upgrade step, the Access conversion).
inline const QString kCreateCoversIfMissing =
    QString(kCreateCovers).replace(QStringLiteral("CREATE TABLE"), QStringLiteral("CREATE TABLE IF NOT EXISTS"));
inline const QString kCoversTableExists =
    QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'Covers' COLLATE NOCASE");
// One film's picture (format, image), and its thumbnail, by its identity; a
// blob longer than the bound length is read as nothing (a file from elsewhere
// may hold one of any size). Bound: the length, the identity.
inline const QString kCoverById = QStringLiteral(
    "SELECT Format, CASE WHEN length(Image) <= ? THEN Image END FROM Covers WHERE FilmId = ?");
inline const QString kThumbnailById =
    QStringLiteral("SELECT CASE WHEN length(Thumbnail) <= ? THEN Thumbnail END FROM Covers WHERE FilmId = ?");
// Stores a film's cover over the one it had: identity, format, image, thumbnail.
inline const QString kWriteCover =
    QStringLiteral("INSERT OR REPLACE INTO Covers (FilmId, Format, Image, Thumbnail) VALUES (?, ?, ?, ?)");
inline const QString kDeleteCover = QStringLiteral("DELETE FROM Covers WHERE FilmId = ?");
// The identity SQLite gave the entry this connection stored last.
inline const QString kLastInsertedId = QStringLiteral("SELECT last_insert_rowid()");
// Media number, format and picture of every film with a cover, or of one by its identity.
inline const QString kAllCoversWithMediaNo = QStringLiteral(
    "SELECT Main.MediaNo, Covers.Format, Covers.Image FROM Covers JOIN Main ON Main.FilmId = Covers.FilmId "
    "ORDER BY Main.MediaNo, Main.FilmId");
inline const QString kCoverWithMediaNo = QStringLiteral(
    "SELECT Main.MediaNo, Covers.Format, Covers.Image FROM Covers JOIN Main ON Main.FilmId = Covers.FilmId "
    "WHERE Covers.FilmId = ?");
// A film of an import by its media number: the number, the first identity the import gave.
inline const QString kImportedFilmByMediaNo =
    QStringLiteral("SELECT FilmId FROM Main WHERE MediaNo = ? AND FilmId >= ? ORDER BY FilmId LIMIT 1");
inline const QString kDeleteAllCovers = QStringLiteral("DELETE FROM Covers");
// Covers whose film is gone (deleted by a program that did not know covers).
inline const QString kDeleteOrphanCovers =
    QStringLiteral("DELETE FROM Covers WHERE FilmId NOT IN (SELECT Main.FilmId FROM Main)");
// ---- The films' identities ---------------------------------------------------------
inline const QString kLargestFilmId = QStringLiteral("SELECT ifnull(max(FilmId), 0) FROM Main");
// The count and the largest identity of the rows of a table (Loans, Covers)
// whose film is not in Main.
QString orphansOf(const QString &table);
// SQLite's counter of Main's identities (none: 0), and setting it (bound: the value).
inline const QString kIdentityCounter = QStringLiteral(
    "SELECT ifnull(max(seq), 0) FROM sqlite_sequence WHERE name = 'Main' COLLATE NOCASE");
inline const QString kAddIdentityCounter = QStringLiteral(
    "INSERT INTO sqlite_sequence (name, seq) SELECT 'Main', 0 WHERE NOT EXISTS (SELECT 1 FROM "
    "sqlite_sequence WHERE name = 'Main' COLLATE NOCASE)");
inline const QString kSetIdentityCounter = QStringLiteral(
    "UPDATE sqlite_sequence SET seq = ? WHERE name = 'Main' COLLATE NOCASE");
// ---- Lending -------------------------------------------------------------------
// Borrowers and loans (layout version 5): the tables and their indexes. A loan
// names its film by its identity (FilmId) and its borrower by name, so a
// film's history keeps the name of a borrower deleted since. Dates are
// yyyy-mm-dd; a loan is open while Returned is Null, and the file holds at
// most one open loan per film.
QStringList lendingSchema();
// Whether both tables are there.
inline const QString kLendingTables = QStringLiteral(
    "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN ('Borrowers', 'Loans')");
// Borrowers in name order: name, note.
inline const QString kBorrowers = QStringLiteral("SELECT Name, Note FROM Borrowers ORDER BY Name, rowid");
inline const QString kBorrowerNamed = QStringLiteral("SELECT Name, Note FROM Borrowers WHERE Name = ?");
inline const QString kAddBorrower = QStringLiteral("INSERT INTO Borrowers (Name, Note) VALUES (?, ?)");
inline const QString kSetBorrowerNote = QStringLiteral("UPDATE Borrowers SET Note = ? WHERE Name = ?");
inline const QString kDeleteBorrower = QStringLiteral("DELETE FROM Borrowers WHERE Name = ?");
// How many films a borrower has out now.
inline const QString kOpenLoansOfBorrower =
    QStringLiteral("SELECT count(*) FROM Loans WHERE Borrower = ? AND Returned IS NULL");
// Whether a film is stored, by its identity.
inline const QString kFilmStored = QStringLiteral("SELECT 1 FROM Main WHERE FilmId = ?");
// A film's open loan: its number, borrower, date lent and date due.
inline const QString kOpenLoanOfFilm =
    QStringLiteral("SELECT LoanId, Borrower, Lent, Due FROM Loans WHERE FilmId = ? AND Returned IS NULL");
inline const QString kLend = QStringLiteral("INSERT INTO Loans (FilmId, Borrower, Lent, Due) VALUES (?, ?, ?, ?)");
// Returns an open loan: the date, then the loan and its film.
inline const QString kReturnLoan =
    QStringLiteral("UPDATE Loans SET Returned = ? WHERE LoanId = ? AND FilmId = ? AND Returned IS NULL");
// A film's loans: how many, and how many of them are open.
inline const QString kLoansOfFilm =
    QStringLiteral("SELECT count(*), count(*) - count(Returned) FROM Loans WHERE FilmId = ?");
// What goes with a film that is deleted, and with every film.
inline const QString kDeleteLoansOfFilm = QStringLiteral("DELETE FROM Loans WHERE FilmId = ?");
inline const QString kDeleteAllLoans = QStringLiteral("DELETE FROM Loans");
// What goes with a deleted film (its identity bound), and with every film:
// its cover and its loans. The file runs no triggers, so the program does it.
inline const QStringList kWithAFilm{kDeleteCover, kDeleteLoansOfFilm};
inline const QStringList kWithEveryFilm{kDeleteAllCovers, kDeleteAllLoans};
// The loans of stored films: media number, title, borrower, lent, due,
// returned, film, loan; open ones only, or every loan.
QString loanList(bool withHistory);
// The search's field of the films out: a film lent now to a borrower whose
// name is like the bound pattern (a go-to search), and the films lent to
// borrowers between two bound names, in title order (a criteria search).
inline const QString kBorrowerField = QStringLiteral("Borrower");
inline const QString kLentToLike = QStringLiteral(
    "FilmId IN (SELECT FilmId FROM Loans WHERE Returned IS NULL AND Borrower LIKE ?)");
// The "Films on Loan" report's statements over the loans (the films out, or
// every loan): the columns a template may print (loanReportColumns()),
// overdue ones first by the catalogue's clock, each loan's number as its key.
QStringList loanReportColumns();
ReportStatements loansReport(const QStringList &columns, bool withHistory);
// Whether any film is out.
inline const QString kAnyOpenLoan = QStringLiteral("SELECT EXISTS (SELECT 1 FROM Loans WHERE Returned IS NULL)");
// The CSV export's rows with each film's open loan after its columns
// (borrower, lent, due; Nulls when it is on the shelf): in a view's order, and one by identity.
QString entriesWithLoansInOrder(const View &view);
QString entryWithLoanById();
// The loan columns of a CSV file, after Main's.
QStringList loanColumnNames();

} // namespace db::sql
