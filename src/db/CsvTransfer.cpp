/*
 * Exports catalogue entries to CSV and imports CSV rows into the catalogue through a Connection's
 * SQLite handle. An export prepares a statement over the entries, and over their open loans when
 * any film is out, and streams its rows through CsvFile, which buffers them and makes the file
 * only on commit. An import takes two steps. planImport reads the first row and up to a thousand
 * more to settle whether there is a header, which column fills which target, and the rating scale.
 * importFile then reads the whole file under that plan inside one Transaction: it normalises each
 * row, lets FilmMatcher decide whether the row names a film already there, and inserts or updates
 * entries, lookup values, loans and covers. describe turns the ImportSummary it returns into
 * sentences.
 */
#include "db/CsvTransfer.h"

#include "db/Collation.h"
#include "db/Connection.h"
#include "db/Covers.h"
#include "db/Csv.h"
#include "db/CsvMatching.h"
#include "db/DbError.h"
#include "db/FileSync.h"
#include "db/LookupTables.h"
#include "db/MediaNumber.h"
#include "db/OwnFiles.h"
#include "db/Statements.h"

#include <sqlite3.h>

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace db::csv {
namespace {

// Exports and the import loop ask the progress callback each time this many rows are done, and
// once more at the end; the second read of the file in nextFree asks every ten times as many
// lines.
constexpr qint64 kProgressEvery = 1000; // rows between two calls of the progress callback

// Stopping on the progress callback's word: nothing is kept.
struct Cancelled {};
// Stopping at text that would be stored as U+FFFD without the user's word.
struct Refused {};

QString nativeName(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// Both exports and importFile start here, so a closed connection throws before any statement is
// prepared or any file is opened.
sqlite3 *handleOf(Connection &c)
{
    if (!c.handle())
        throw DbError::closed();
    return c.handle();
}

// One prepared statement of the engine's own, for work row by row.
class Statement {
public:
    Statement(sqlite3 *h, const QString &sql)
        : m_h(h)
    {
        // The length -1 lets the engine read the UTF-8 text up to its terminating zero. A failure
        // throws with the engine's extended code and message.
        if (sqlite3_prepare_v2(h, sql.toUtf8().constData(), -1, &m_st, nullptr) != SQLITE_OK)
            throwEngineError(sqlite3_extended_errcode(h), QString::fromUtf8(sqlite3_errmsg(h)),
                             QStringLiteral("The statement could not be prepared"));
    }
    // Copying is deleted so each prepared statement has one owner and is finalized once.
    ~Statement() { sqlite3_finalize(m_st); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    // A null QString is bound as a Null.
    void bind(int i, const QString &text)
    {
        // A non-null empty QString binds as empty text, so callers choose between Null and "" by
        // nullness. The length is in bytes, two per QChar, and SQLITE_TRANSIENT has the engine
        // copy the text, so the QString may go away right after the call.
        if (text.isNull())
            sqlite3_bind_null(m_st, i);
        else
            sqlite3_bind_text16(m_st, i, text.utf16(), int(text.size() * sizeof(QChar)), SQLITE_TRANSIENT);
    }
    // Steps once; a failure is thrown with `what` in front of the engine's words.
    bool step(const QString &what)
    {
        // Returns true for a row and false when the statement is done. Any other code throws,
        // after the message is copied and the statement is reset, so it is ready to be stepped
        // again.
        const int rc = sqlite3_step(m_st);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        const QString text = QString::fromUtf8(sqlite3_errmsg(m_h));
        sqlite3_reset(m_st);
        throwEngineError(rc, text, what);
    }
    void reset() { sqlite3_reset(m_st); }
    sqlite3_stmt *get() const { return m_st; }
    QString text(int i) const
    {
        // For a Null the engine returns no pointer, which gives a null QString. Otherwise the byte
        // count, asked for after the text as the engine requires, is halved into QChars.
        const void *t = sqlite3_column_text16(m_st, i);
        if (!t)
            return {};
        return QString(static_cast<const QChar *>(t), sqlite3_column_bytes16(m_st, i) / qsizetype(sizeof(QChar)));
    }

private:
    sqlite3 *m_h;
    sqlite3_stmt *m_st = nullptr;
};

// ---- export -----------------------------------------------------------------

// The CSV file being written: beside its place until it is complete.
class CsvFile {
public:
    // The width is fixed here: the main columns, plus the loan columns when withLoans. row reads
    // exactly that many columns from every statement, so the statement's column order must match
    // the header written below.
    CsvFile(Connection &c, const QString &path, const ExportOptions &options, bool withLoans)
        : m_file(path), m_path(path), m_width(kMainColumnCount + (withLoans ? int(sql::loanColumnNames().size()) : 0))
    {
        const QFileInfo target(path);
        // Any refusal text from the ownfiles check throws before the file is opened.
        if (const QString refused = ownfiles::refusalToWrite(path, QStringLiteral("the entries"), c.path());
            !refused.isEmpty())
            throw DbError(ErrUnspecified, refused);
        // This is recorded before opening because it only decides how fail's message ends: whether
        // a file of that name is kept or no file was made.
        m_replaces = target.exists();
        if (const int err = m_file.open())
            fail(err);
        if (options.byteOrderMark)
            m_buf.append(kByteOrderMark);
        // The header row uses csvNames, so Running Time is written with its space. When the option
        // asks for it, the byte order mark comes before the header.
        const QStringList names = csvNames() + (withLoans ? sql::loanColumnNames() : QStringList());
        for (qsizetype i = 0; i < names.size(); ++i) {
            if (i)
                m_buf.append(',');
            appendField(m_buf, names[i].toUtf8());
        }
        m_buf.append(kLineEnd);
    }

    void row(sqlite3_stmt *st)
    {
        for (int i = 0; i < m_width; ++i) {
            if (i)
                m_buf.append(',');
            // A Null writes no value, which leaves an empty field between its commas.
            if (sqlite3_column_type(st, i) == SQLITE_NULL)
                continue;
            const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(st, i));
            appendValue(m_buf, QByteArrayView(text, sqlite3_column_bytes(st, i)));
        }
        m_buf.append(kLineEnd);
        // The buffer is written out once it reaches 1 << 20 = 1 048 576 bytes, which bounds memory
        // on large catalogues.
        if (m_buf.size() >= (1 << 20))
            flush();
    }

    void commit()
    {
        // The last partial buffer is written before the file is committed; a failure of either
        // goes through fail.
        flush();
        if (const int err = m_file.commit())
            fail(err);
    }

private:
    void flush()
    {
        if (const int err = m_file.write(m_buf.constData(), m_buf.size()))
            fail(err);
        m_buf.clear();
    }
    // Discards the unfinished file first, then throws a message naming the path and filesync's
    // reason.
    [[noreturn]] void fail(int err)
    {
        m_file.discard();
        throw DbError(ErrUnspecified, QStringLiteral("'%1' could not be written: %2. %3")
                                          .arg(nativeName(m_path), filesync::reason(err),
                                               m_replaces ? QStringLiteral("The file that was there is kept as it was.")
                                                          : QStringLiteral("No file was made.")));
    }

    // Every byte, the sync to disk and the rename are checked; a file not
    // finished is thrown away, and one of that name that was there stays.
    filesync::ReplacingFile m_file;
    QString m_path;
    bool m_replaces = false;
    int m_width; // columns a row has
    // Encoded CSV not yet written; cleared after each flush.
    QByteArray m_buf;
};

// Whether an export carries the open loans: only when any film is out, so a
// catalogue that lends nothing exports its nine columns as before.
bool anyFilmOut(sqlite3 *h)
{
    Statement any(h, sql::kAnyOpenLoan);
    // A statement that yields no row counts as no loan, as does a zero in its first column.
    return any.step(QStringLiteral("The loans could not be read")) && sqlite3_column_int(any.get(), 0) != 0;
}

// A date as a file may give it: yyyy-mm-dd, or as the desktop or a spreadsheet writes it.
QDate readDate(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    // Formats are tried in order and the first valid date wins: ISO, then the locale's short and
    // long forms, then day-first d/M/yyyy. So "03/02/2024" reads as 3 February unless the locale's
    // short format took it first. ISO parsing is the last try and may also fail, which gives an
    // invalid date. This reads a row's lent and due dates.
    for (const QString &format : {QStringLiteral("yyyy-MM-dd"), QLocale().dateFormat(QLocale::ShortFormat),
                                  QLocale().dateFormat(QLocale::LongFormat), QStringLiteral("d/M/yyyy"),
                                  QStringLiteral("d.M.yyyy"), QStringLiteral("yyyy/M/d")}) {
        const QDate d = QLocale().toDate(t, format);
        if (d.isValid())
            return d;
    }
    return QDate::fromString(t, Qt::ISODate);
}

bool keepGoing(const Progress &progress, qint64 done, qint64 total)
{
    // True when there is no callback; otherwise the callback's answer, where false means stop.
    return !progress || progress(done, total);
}

// ---- import -----------------------------------------------------------------

QString normalName(const QString &header)
{
    // Case-folds, turns every character that is not a letter or digit into a blank, then collapses
    // and trims the blanks: "Runtime (mins)" becomes "runtime mins" and "Media-No." becomes "media
    // no", both names in kSynonyms.
    QString out = header.toCaseFolded();
    for (QChar &ch : out)
        if (!ch.isLetterOrNumber())
            ch = QLatin1Char(' ');
    return out.simplified();
}

// Names other programs give the columns, as normalName leaves them.
struct Synonyms {
    Target target;
    // Alternatives separated by '|'. Each must already be in normalName's form, since it is
    // compared with the normalised header.
    const char *names;
};
// Headers are compared with the catalogue's own names and captions before this table; within the
// table, known takes the first entry that lists the name.
const Synonyms kSynonyms[] = {
    {Target::MediaNo, "media no|media number|media nr|shelf number"},
    {Target::MediaType, "medium|format|media"},
    {Target::Rating, "stars|my rating|your rating|personal rating|user rating"},
    {Target::Title, "film|movie|film title|movie title|name"},
    {Target::Category, "genre|genres"},
    {Target::Rated, "certification|certificate|mpaa rating|mpaa|age rating|content rating|classification"},
    {Target::Actor1, "leading actor|lead actor|actor 1|lead"},
    {Target::Actor2, "supporting actor|actor 2"},
    {Target::Cast, "cast|actors|starring"},
    {Target::Description, "plot|summary|synopsis|overview"},
    // The facts as film sites and other programs name them (Letterboxd,
    // IMDb, shops' and scanners' lists).
    {Target::Year, "released|release date|release year|year released|date released|year of release"},
    {Target::Director, "directors|directed by"},
    {Target::RunningTime, "runtime|runtime mins|runtime minutes|running time mins|length|length mins|duration"},
    {Target::Seen, "watched date|date watched|watched on|last seen|last watched|date seen|last viewed"},
    {Target::Barcode, "upc|ean|ean 13|upc ean|ean upc|gtin|barcode number"},
    {Target::Borrower, "borrower|loaned to|lent to|borrowed by|on loan to"},
    {Target::Lent, "lent|loan date|lent on|date lent|loaned"},
    {Target::Due, "due|due date|due back|return by"},
};

// A number written plainly, as a rating or a media number may be: 7, 7.5, 7,5.
std::optional<double> plainNumber(const QString &text)
{
    // Up to nine digits, with an optional decimal point or comma and blanks around them. Signs,
    // separators and units are refused, so "7,5" gives 7.5 but "7/10" gives none.
    static const QRegularExpression number(QStringLiteral(R"(^\s*(\d{1,9}(?:[.,]\d+)?)\s*$)"));
    const QRegularExpressionMatch m = number.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(1).replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
}

// The whole number a media number stands for, or -1 when it is no number.
qint64 mediaNumberValue(const QString &text)
{
    const QStringView v = QStringView(text).trimmed();
    // Up to fifteen ASCII digits are read directly, which cannot overflow a qint64: "000018" gives
    // 18. Other text is left to medianumber, and its value is raised to at least 0, so only
    // non-numbers give -1.
    bool digits = !v.isEmpty() && v.size() <= 15;
    for (qsizetype i = 0; i < v.size() && digits; ++i)
        digits = v[i] >= QLatin1Char('0') && v[i] <= QLatin1Char('9');
    if (digits)
        return v.toLongLong();
    if (medianumber::readsAsNumber(text))
        return std::max<qint64>(0, medianumber::numericValue(text));
    return -1;
}

// The names of a cast list: separated by commas, semicolons or bars.
QStringList castNames(const QString &list)
{
    QStringList names;
    qsizetype start = 0;
    // The index runs one past the end so the last piece is taken without a trailing separator.
    // Blank pieces are dropped: "Joel Coen, Ethan Coen" gives two names, and "a,,b|" gives "a" and
    // "b".
    for (qsizetype i = 0; i <= list.size(); ++i) {
        if (i < list.size() && list[i] != QLatin1Char(',') && list[i] != QLatin1Char(';') && list[i] != QLatin1Char('|'))
            continue;
        const QString name = list.mid(start, i - start).trimmed();
        if (!name.isEmpty())
            names << name;
        start = i + 1;
    }
    return names;
}

Col colOf(Target t)
{
    // The inverse of targetFor, where a field's target is its Col plus one. It is meaningful only
    // for targets that fieldOf maps to a field.
    return Col(int(t) - 1);
}

// ---- facts and matches ------------------------------------------------------------

// The films an import's rows may match: by media number through the
// catalogue's index of them, else by title and year through a FilmIndex read
// once, which the films the import adds join.
class FilmMatcher {
public:
    // byNumber means the film was found through its media number, which lets writeInto overwrite
    // the title. ambiguous means the index had several films of the title and the row had no year.
    struct Found {
        qint64 filmId = -1;
        bool byNumber = false;
        bool ambiguous = false;
    };

    FilmMatcher(sqlite3 *h, Matches matches)
        : m_byNumber(h, sql::kFilmByMediaNo), m_stored(h, sql::entryById()), m_matches(matches)
    {
        // The entry count only sizes the index ahead. The films query fills it with id, title and
        // year, and a Null year reads as 0, the index's mark for no year.
        Statement count(h, sql::kEntryCount);
        const QString reading = QStringLiteral("The catalogue could not be read");
        if (count.step(reading))
            m_index.reserve(sqlite3_column_int64(count.get(), 0));
        Statement all(h, sql::filmsToMatch());
        while (all.step(reading))
            m_index.add(sqlite3_column_int64(all.get(), 0), all.text(1), sqlite3_column_int(all.get(), 2));
    }

    // A row with a media number matches the film of that number (but when
    // rows are added all the same: a number taken is a duplicate, skipped
    // or renumbered); a row without one matches by title and year.
    Found find(const std::array<QString, kMainColumnCount> &v, const QString &where)
    {
        Found f;
        const QString number = v[size_t(Col::MediaNo)].trimmed();
        // A media number decides alone: a row with one never falls back to its title, even when no
        // film has that number.
        if (!number.isEmpty()) {
            // In Add mode a number is not looked up; a taken number is left to importFile's
            // duplicate handling.
            if (m_matches == Matches::Add)
                return f;
            // The number is looked up in the form it would be stored in.
            m_byNumber.bind(1, storedText(Col::MediaNo, number));
            if (m_byNumber.step(where))
                f.filmId = sqlite3_column_int64(m_byNumber.get(), 0);
            m_byNumber.reset();
            f.byNumber = f.filmId >= 0;
            return f;
        }
        const QString title = v[size_t(Col::Title)].trimmed();
        if (title.isEmpty())
            return f;
        // readFacts has already reduced the year column to four digits; a missing year is 0. When
        // two titles share a hash, the stored-title comparison below rejects the film, and the row
        // matches nothing.
        const FilmIndex::Match m = m_index.find(title, yearOf(v[size_t(Col::Year)]).value_or(0));
        f.ambiguous = m.ambiguous;
        // The index keeps a hash of each title: the stored title has the last word.
        if (m.filmId >= 0 && cataloguePrimaryKey(stored(m.filmId, where)[size_t(Col::Title)].trimmed())
                                 == cataloguePrimaryKey(title))
            f.filmId = m.filmId;
        return f;
    }

    // A film's columns as stored, a Null as a null text.
    const std::array<QString, kMainColumnCount> &stored(qint64 filmId, const QString &where)
    {
        // A one-film cache: find reads the film to check its title, and writeInto then asks for
        // the same film without a second query. The array is cleared first, so an id with no row
        // yields all null texts.
        if (filmId == m_storedId)
            return m_storedValues;
        m_storedValues = {};
        sqlite3_bind_int64(m_stored.get(), 1, filmId);
        if (m_stored.step(where))
            for (int k = 0; k < kMainColumnCount; ++k)
                m_storedValues[size_t(k)] = m_stored.text(k);
        m_stored.reset();
        m_storedId = filmId;
        return m_storedValues;
    }
    // The film was written to: read it afresh when asked again.
    void changed(qint64 filmId, const QString &title, const QString &year)
    {
        // Only the cached copy is dropped. The index changes only when a year is passed, and
        // writeInto passes one only when the film had none, so later rows can find the film by
        // that year.
        if (filmId == m_storedId)
            m_storedId = -1;
        if (!year.isEmpty())
            m_index.setYear(filmId, title, yearOf(year).value_or(0));
    }
    // A film the import added, which later rows may match.
    void added(qint64 filmId, const std::array<QString, kMainColumnCount> &v)
    {
        // In Add mode added films stay out of the index, so later rows of the same file are
        // matched only against films that were there before.
        if (m_matches != Matches::Add)
            m_index.add(filmId, v[size_t(Col::Title)], yearOf(v[size_t(Col::Year)]).value_or(0));
    }

private:
    Statement m_byNumber;
    Statement m_stored;
    Matches m_matches;
    FilmIndex m_index;
    qint64 m_storedId = -1;
    std::array<QString, kMainColumnCount> m_storedValues;
};

// Headers whose values are lists, of which a film's field takes the first name.
bool namesAList(const QString &header)
{
    // True only for headers that read exactly "directors" or "genres" after normalName; importFile
    // uses it to keep the first genre of such a column.
    const QString name = normalName(header);
    return name == QLatin1String("directors") || name == QLatin1String("genres");
}

// The file's columns that go into a field, as "Name \u2192 Title" (the name
// alone where it is the field's), and those left out.
void tellColumns(const ImportPlan &plan, ImportSummary &s)
{
    for (const ColumnPlan &c : plan.columns) {
        if (c.target == Target::None) {
            s.columnsLeftOut << c.header;
            continue;
        }
        const std::optional<Col> field = fieldOf(c.target);
        const QString caption = field ? fieldCaption(*field) : QStringLiteral("Leading and Supporting Actor");
        const QString name = field ? QLatin1String(column(*field).name) : QStringLiteral("Cast");
        const QString header = normalName(c.header);
        // A header equal, after normalName, to the field's caption or name is listed alone; any
        // other gets an arrow to the caption. For example, "cast" stays "cast" and "Starring"
        // becomes "Starring → Leading and Supporting Actor".
        s.columnsUsed << (header == normalName(caption) || header == normalName(name)
                              ? c.header
                              : QStringLiteral("%1 \u2192 %2").arg(c.header, caption));
    }
}

} // namespace

ExportResult exportView(Connection &c, const View &view, const QString &path, const Progress &progress,
                        const ExportOptions &options)
{
    sqlite3 *h = handleOf(c);
    Statement count(h, sql::kEntryCount);
    const QString reading = QStringLiteral("The catalogue could not be read");
    count.step(reading);
    // The entry count serves only as the progress total.
    const qint64 total = sqlite3_column_int64(count.get(), 0);
    const bool loans = anyFilmOut(h);
    // Whether loans are exported is settled once, so the header and every row have the same width.
    Statement rows(h, loans ? sql::entriesWithLoansInOrder(view) : sql::entriesInOrder(view));
    // The file is opened only after both statements are prepared.
    CsvFile out(c, path, options, loans);
    ExportResult result;
    while (rows.step(reading)) {
        out.row(rows.get());
        // The callback hears every thousandth row and once after the last. Stopping returns before
        // commit, so the file is never completed.
        if (++result.rows % kProgressEvery == 0 && !keepGoing(progress, result.rows, total)) {
            result.cancelled = true;
            return result;
        }
    }
    if (!keepGoing(progress, result.rows, total)) {
        result.cancelled = true;
        return result;
    }
    out.commit();
    return result;
}

ExportResult exportRows(Connection &c, const QList<qint64> &filmIds, const QString &path, const Progress &progress,
                        const ExportOptions &options)
{
    sqlite3 *h = handleOf(c);
    const bool loans = anyFilmOut(h);
    // One statement is rebound and reset for each id, and the rows follow the order of filmIds.
    Statement row(h, loans ? sql::entryWithLoanById() : sql::entryById());
    const QString reading = QStringLiteral("The catalogue could not be read");
    CsvFile out(c, path, options, loans);
    ExportResult result;
    const qint64 total = filmIds.size();
    for (qint64 i = 0; i < total; ++i) {
        sqlite3_bind_int64(row.get(), 1, filmIds[i]);
        // An id with no entry writes nothing and is not counted, so result.rows can be less than
        // filmIds.size(); progress counts ids.
        if (row.step(reading)) {
            out.row(row.get());
            ++result.rows;
        }
        row.reset();
        if ((i + 1) % kProgressEvery == 0 && !keepGoing(progress, i + 1, total)) {
            result.cancelled = true;
            return result;
        }
    }
    if (!keepGoing(progress, total, total)) {
        result.cancelled = true;
        return result;
    }
    out.commit();
    return result;
}

void Lines::add(qint64 line)
{
    // Keeps the first ten line numbers as examples and counts all of them; lineList reports the
    // rest as a number.
    if (first.size() < 10)
        first.append(line);
    ++count;
}

QString csvName(Col c)
{
    // Running Time is the one column whose CSV name differs from its table name; planImport
    // recognises the program's own files by these names.
    return c == Col::RunningTime ? QStringLiteral("Running Time") : QLatin1String(column(c).name);
}

QStringList csvNames()
{
    QStringList names;
    for (const Column &c : mainColumns())
        names << csvName(c.id);
    return names;
}

Target targetFor(Col column)
{
    // A column's target is its Col plus one; colOf undoes this.
    return Target(int(column) + 1);
}

std::optional<Col> fieldOf(Target target)
{
    // Cast and every target after it, the loan columns among them, have no field of Main.
    if (target == Target::None || target >= Target::Cast)
        return std::nullopt;
    return colOf(target);
}

QString targetName(Target target)
{
    if (const std::optional<Col> field = fieldOf(target))
        return QLatin1String(column(*field).name);
    switch (target) {
    case Target::Cast: return QStringLiteral("Cast");
    // The loan targets take their names by position in loanColumnNames; value gives an empty text
    // when the list is shorter.
    case Target::Borrower: return sql::loanColumnNames().value(0);
    case Target::Lent: return sql::loanColumnNames().value(1);
    case Target::Due: return sql::loanColumnNames().value(2);
    default: return {};
    }
}

void ImportPlan::setTarget(int index, Target target)
{
    // An index out of range is ignored.
    if (index < 0 || index >= columns.size())
        return;
    const auto actor = [](Target t) { return t == Target::Actor1 || t == Target::Actor2; };
    // Each target belongs to at most one column: giving it to one column clears it from every
    // other. Cast and the two actor targets exclude each other, since a cast list fills both
    // actors. Example: with Cast on column 2, setting column 4 to Actor1 leaves column 2 at None.
    // Setting None only clears this column.
    if (target != Target::None) {
        for (int i = 0; i < columns.size(); ++i) {
            const Target t = columns[i].target;
            if (i != index && (t == target || (target == Target::Cast && actor(t)) || (actor(target) && t == Target::Cast)))
                columns[i].target = Target::None;
        }
    }
    columns[index].target = target;
}

int ImportPlan::columnOf(Target target) const
{
    // The first column with the target, or -1.
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].target == target)
            return i;
    return -1;
}

ImportPlan planImport(const QString &path, int sampleRows, std::optional<Encoding> encoding,
                      std::optional<bool> headerRow)
{
    // The plan keeps the separator and encoding this Reader reports, and importFile opens its own
    // Reader with them.
    Reader in(path, 0, encoding);
    ImportPlan plan;
    plan.path = path;
    if (const QString folder = covers::folderBeside(path); QFileInfo(folder).isDir())
        plan.coversFolder = folder;
    plan.separator = in.separator();
    plan.encoding = in.encoding();
    if (!in.next())
        throw DbError(ErrUnspecified, QStringLiteral("'%1' is empty.").arg(nativeName(path)));
    // Only the first row is checked: a zero byte in any of its fields marks the file as not text.
    for (int i = 0; i < in.count(); ++i)
        if (in.bytes(i).contains('\0'))
            throw DbError(ErrUnspecified, QStringLiteral("'%1' is not a text file.").arg(nativeName(path)));
    // Reads the current row's fields as text and counts the characters replaced by U+FFFD; the
    // line of the sample's first replacement is kept for the report.
    const auto cells = [&in, &plan] {
        QStringList out;
        for (int i = 0; i < in.count(); ++i) {
            qsizetype replaced = 0;
            out << in.text(i, &replaced);
            if (replaced && !plan.sampleReplaced)
                plan.firstReplacedLine = in.line();
            plan.sampleReplaced += replaced;
        }
        return out;
    };
    // The first row, and more rows to tell names from entries and a rating out of 10.
    const QStringList first = cells();
    const qint64 firstLine = in.line();
    QList<QStringList> rows;
    QList<qint64> lines;
    // At most 1000 rows after the first are read, for header detection, the sample and the rating
    // scale; the rest of the file is not read here.
    for (int k = 0; k < 1000 && in.next(); ++k) {
        rows.append(cells());
        lines.append(in.line());
    }

    const auto known = [](const QString &header) -> std::optional<Target> {
        const QString name = normalName(header);
        for (const Column &c : mainColumns())
            if (name == normalName(QLatin1String(c.name)) || name == normalName(QLatin1String(c.caption)))
                return targetFor(c.id);
        for (const Synonyms &s : kSynonyms)
            if (QString::fromLatin1(s.names).split(QLatin1Char('|')).contains(name))
                return s.target;
        return std::nullopt;
    };
    if (headerRow) {
        plan.headerRow = *headerRow;
    } else {
        // Names: one the catalogue knows, or text over a column of numbers.
        bool names = std::any_of(first.begin(), first.end(), [&](const QString &h) { return known(h).has_value(); });
        // Failing a known name, a column marks a header when its first cell is neither blank nor a
        // number and every non-blank value under it in the sample is a number, with at least one.
        // "Shelf" over 1, 2, 000003 marks one; "Casablanca" over titles does not.
        for (int i = 0; i < first.size() && !names; ++i) {
            if (first[i].trimmed().isEmpty() || plainNumber(first[i]))
                continue;
            bool numbers = false, others = false;
            for (const QStringList &row : rows) {
                const QString v = row.value(i);
                if (v.trimmed().isEmpty())
                    continue;
                (plainNumber(v) || mediaNumberValue(v) >= 0 ? numbers : others) = true;
            }
            names = numbers && !others;
        }
        plan.headerRow = names;
    }
    if (plan.headerRow) {
        for (const QString &h : first)
            plan.columns.append({h.trimmed(), Target::None, 5});
    } else {
        // Without a header the first row is data. It goes back in front of the sample, and the
        // columns are named by position, as many as the widest row read.
        rows.prepend(first);
        lines.prepend(firstLine);
        qsizetype width = 0;
        for (const QStringList &row : rows)
            width = std::max(width, row.size());
        for (qsizetype i = 0; i < width; ++i)
            plan.columns.append({QStringLiteral("Column %1").arg(i + 1), Target::None, 5});
    }

    // The program's own export has its column names in table order: the nine
    // of older versions, or the nine and the film's facts, with the three
    // loan columns after them when any film was out.
    const QStringList own = csvNames() + sql::loanColumnNames();
    const qsizetype firstNine = mainColumnNames(1).size();
    // The program's own layout needs a header row of one of three lengths in which every cell
    // equals, ignoring case, the name at its position in own. importFile then keeps quoted blanks
    // and takes ratings and director lists as they are.
    plan.ownLayout = plan.headerRow
                     && (first.size() == own.size() || first.size() == csvNames().size() || first.size() == firstNine);
    for (qsizetype i = 0; i < first.size() && plan.ownLayout; ++i)
        plan.ownLayout = first[i].trimmed().compare(own[i], Qt::CaseInsensitive) == 0;

    // The program's own names and captions first, then the names of others;
    // each target goes to the first column that asks for it.
    const auto take = [&plan](int i, Target t) {
        // A target goes only to a column without one, and only when no column has it yet, so the
        // first column that asks wins. Cast is refused once an actor column exists, and the actors
        // once a Cast column does.
        if (plan.columns[i].target != Target::None || plan.columnOf(t) >= 0)
            return;
        if (t == Target::Cast && (plan.columnOf(Target::Actor1) >= 0 || plan.columnOf(Target::Actor2) >= 0))
            return;
        if ((t == Target::Actor1 || t == Target::Actor2) && plan.columnOf(Target::Cast) >= 0)
            return;
        plan.columns[i].target = t;
    };
    // Own names and captions are matched over all columns before any synonym, so a column headed
    // "Title" gets the title even when an earlier column is headed "Name".
    if (plan.headerRow) {
        for (int i = 0; i < plan.columns.size(); ++i) {
            const QString name = normalName(plan.columns[i].header);
            for (const Column &c : mainColumns())
                if (name == normalName(QLatin1String(c.name)) || name == normalName(QLatin1String(c.caption)))
                    take(i, targetFor(c.id));
        }
        for (int i = 0; i < plan.columns.size(); ++i) {
            const QString name = normalName(plan.columns[i].header);
            for (const Synonyms &s : kSynonyms)
                if (QString::fromLatin1(s.names).split(QLatin1Char('|')).contains(name))
                    take(i, s.target);
        }
    } else if (plan.columns.size() == 1) {
        plan.columns[0].target = Target::Title; // a list of titles, one a line
    }

    for (qsizetype k = 0; k < rows.size(); ++k) {
        const QStringList &row = rows[k];
        // The sample shown is the first sampleRows data rows, each with its line number.
        if (plan.sample.size() < sampleRows) {
            plan.sample.append(row);
            plan.sampleLines.append(lines[k]);
        }
        // Any plain number above 5 puts its column on a scale of 10; a column whose values never
        // pass 5 stays on 5.
        for (int i = 0; i < std::min(row.size(), plan.columns.size()); ++i)
            if (const auto v = plainNumber(row[i]); v && *v > 5)
                plan.columns[i].ratingOutOf = 10;
    }
    // IMDb's own ratings are out of 10 (Letterboxd's out of 5, in halves),
    // however low the first rows happen to be.
    if (const int rating = plan.columnOf(Target::Rating); rating >= 0 && plan.headerRow) {
        const auto has = [&plan](const char *name) {
            return std::any_of(plan.columns.begin(), plan.columns.end(),
                               [name](const ColumnPlan &c) { return normalName(c.header) == QLatin1String(name); });
        };
        if (has("const") && has("imdb rating"))
            plan.columns[rating].ratingOutOf = 10;
    }
    return plan;
}

QString ratingStars(const QString &text, int outOf)
{
    // A number, optionally followed by "/5" or "/10", which then sets the scale; otherwise outOf
    // picks 10, and any value other than 10 means 5. Text that is no such number, or a value above
    // the scale, is returned unchanged.
    static const QRegularExpression rating(QStringLiteral(R"(^\s*(\d{1,9}(?:[.,]\d+)?)\s*(?:/\s*(5|10))?\s*$)"));
    const QRegularExpressionMatch m = rating.match(text);
    if (!m.hasMatch())
        return text;
    const double value = m.captured(1).replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
    const int scale = m.hasCaptured(2) ? m.captured(2).toInt() : (outOf == 10 ? 10 : 5);
    if (value > scale)
        return text;
    // The value is rounded to half stars on five: "7" out of 10 gives 7 halves, "***½"; "4.5/5"
    // gives 9 halves, "****½"; "0" gives an empty text.
    const int halves = int(std::floor(value * 10 / scale + 0.5));
    return QString(halves / 2, QLatin1Char('*')) + (halves % 2 ? QString(QChar(0x00BD)) : QString());
}

ImportSummary importFile(Connection &c, const ImportPlan &plan, const Progress &progress, bool trial)
{
    sqlite3 *h = handleOf(c);
    // The file's column for each column of Main, and for a cast list.
    std::array<int, kMainColumnCount> source;
    source.fill(-1);
    int cast = -1;
    const int borrower = plan.columnOf(Target::Borrower), lent = plan.columnOf(Target::Lent),
              due = plan.columnOf(Target::Due);
    // Each field of Main gets the column chosen for it and Cast keeps its own index; the loan
    // columns are read later through borrower, lent and due.
    for (int i = 0; i < plan.columns.size(); ++i) {
        const Target t = plan.columns[i].target;
        if (t == Target::Cast)
            cast = i;
        else if (t != Target::None && !fieldOf(t))
            continue; // a loan column
        else if (t != Target::None)
            source[size_t(colOf(t))] = i;
    }
    // A plan that fills no field and no cast list throws before the file is read again.
    if (cast < 0 && std::all_of(source.begin(), source.end(), [](int s) { return s < 0; }))
        throw DbError(ErrUnspecified, QStringLiteral("No column of the file is chosen to fill a field of the entries."));
    const int rating = source[size_t(Col::Rating)];
    // The rating scale comes from the rating column's plan, and is 5 when no column fills the
    // rating.
    const int ratingOutOf = rating >= 0 ? plan.columns[rating].ratingOutOf : 5;

    Reader in(plan.path, plan.separator, plan.encoding);
    // The header row is skipped; an empty file throws here too.
    if (plan.headerRow && !in.next())
        throw DbError(ErrUnspecified, QStringLiteral("'%1' is empty.").arg(nativeName(plan.path)));
    // Messages carry the reader's current line, so a failure names the row it happened on.
    const auto atLine = [&in](const char *what) { return QStringLiteral("Line %1: %2").arg(in.line()).arg(QLatin1String(what)); };

    // The row id is left to the catalogue: an entry is named only by its columns.
    Statement insert(h, sql::insertEntry());
    Statement taken(h, sql::kMediaNoExists);
    // The open loan a row names: its borrower joins the list when new; a
    // film lent without a date was lent on the day of the import.
    std::optional<Statement> borrowerNamed, addBorrower, lend;
    // These statements exist only when a borrower column is chosen; lent and due are read only for
    // a row that names a borrower.
    if (borrower >= 0) {
        borrowerNamed.emplace(h, sql::kBorrowerNamed);
        addBorrower.emplace(h, sql::kAddBorrower);
        lend.emplace(h, sql::kLend);
    }
    // The date is taken once, so every loan without a date in one import gets the same day.
    const QDate today = QDate::currentDate();
    // Any row found means the number is in use.
    const auto isTaken = [&](const QString &number) {
        taken.bind(1, number);
        const bool found = taken.step(atLine("the media number could not be looked up"));
        taken.reset();
        return found;
    };

    // Lookup values already there, by the catalogue's comparison, as the editors find duplicates.
    std::array<QSet<QString>, kLookupTables.size()> known;
    std::vector<std::unique_ptr<Statement>> addLookup;
    // Each lookup table's values are kept as catalogue text keys, so a value that differs only in
    // what the catalogue's comparison ignores is not added twice; one insert statement per table
    // is prepared alongside.
    for (size_t k = 0; k < kLookupTables.size(); ++k) {
        const QString name = QLatin1String(kLookupTables[k].name);
        Statement all(h, sql::lookupValues(kLookupTables[k].id));
        while (all.step(QStringLiteral("The %1 list could not be read").arg(name)))
            known[k].insert(catalogueTextKey(all.text(0)));
        addLookup.push_back(std::make_unique<Statement>(h, sql::insertRow(name, {name})));
    }

    ImportSummary s;
    s.trial = trial;
    s.encoding = plan.encoding;
    // Stored in the six-digit form whatever the file: a spreadsheet saves 000018 as 18.
    const auto convertNumber = [](QString &number) {
        // A null stays null, so a row without a media number is numbered later by nextFree.
        if (!number.isNull())
            number = medianumber::sixDigitForm(withoutTextMark(number));
    };
    // Counts the characters the reader replaced with U+FFFD and notes the first line. Unless the
    // plan accepts replacements or this is a trial, the first one throws Refused, which rolls
    // everything back.
    const auto counted = [&](qsizetype replaced) {
        if (!replaced)
            return;
        if (!s.replacedCharacters)
            s.firstReplacedLine = in.line();
        s.replacedCharacters += replaced;
        if (!plan.acceptReplacements && !trial)
            throw Refused();
    };

    // The next free media number: one more than the largest number stored or
    // anywhere in the file, found when a row first needs one.
    qint64 next = -1;
    // The starting point is found once: the largest value among the stored numbers and, when a
    // column holds media numbers, among every number in the file, read again by a second Reader
    // and converted to the stored form. Example: stored numbers up to 41 and file numbers up to 57
    // make 58 the first candidate, in six-digit form. Taken candidates are passed over and next
    // keeps counting, so later calls never offer one again.
    const auto nextFree = [&]() -> QString {
        if (next < 0) {
            qint64 largest = 0;
            Statement stored(h, sql::kAllMediaNos);
            while (stored.step(QStringLiteral("The media numbers could not be read")))
                largest = std::max(largest, mediaNumberValue(stored.text(0)));
            const int col = source[size_t(Col::MediaNo)];
            if (col >= 0) {
                Reader all(plan.path, plan.separator, plan.encoding);
                if (plan.headerRow)
                    all.next();
                for (qint64 n = 1; all.next(); ++n) {
                    // Reading the whole file again can take long, so the callback is asked every
                    // ten thousand lines, with the main reader's position.
                    if (n % (kProgressEvery * 10) == 0 && !keepGoing(progress, in.position(), in.size()))
                        throw Cancelled();
                    if (all.isNull(col))
                        continue;
                    QString number = all.text(col);
                    convertNumber(number);
                    largest = std::max(largest, mediaNumberValue(number));
                }
            }
            next = largest + 1;
        }
        for (;;) {
            const QString candidate = medianumber::sixDigitForm(QString::number(next++));
            if (!isTaken(candidate))
                return candidate;
        }
    };

    // A value without the blanks around it, as it would be typed; the
    // program's own export puts a value in quotes to keep blanks it has.
    const auto fieldText = [&](int col) {
        qsizetype replaced = 0;
        QString text = in.text(col, &replaced);
        counted(replaced);
        // Blanks around a value are trimmed, except in a quoted field of the program's own layout,
        // which keeps them as written.
        if (!(plan.ownLayout && in.quoted(col)))
            text = text.trimmed();
        text = withoutTextMark(text);
        // A column that is present yields "" rather than a null text, so until readFacts a null in
        // v means the file gave no value for the field.
        return text.isNull() ? QStringLiteral("") : text;
    };
    const qsizetype width = plan.columns.size();
    std::array<qsizetype, kMainColumnCount> cutAt; // index into s.cuts by field, or -1
    cutAt.fill(-1);

    // New lookup values, stored as their editor would store them.
    const auto addLookups = [&](const std::array<QString, kMainColumnCount> &v) {
        for (size_t k = 0; k < kLookupTables.size(); ++k) {
            const LookupTable &t = kLookupTables[k];
            const Col fills[] = {t.fills, t.alsoFills};
            // A table may fill two fields; when alsoFills equals fills it fills one, which is
            // looked at once.
            for (int j = 0; j < (t.alsoFills == t.fills ? 1 : 2); ++j) {
                const QString &value = v[size_t(fills[j])];
                if (value.isEmpty())
                    continue;
                // The value is cut to the table's stored length before its key is taken, so a long
                // value and its cut form count as one.
                const QString stored = t.storedLength ? value.left(t.storedLength) : value;
                const QString key = catalogueTextKey(stored);
                // A new value is inserted and remembered, so only the first row that names it adds
                // it.
                if (known[k].contains(key))
                    continue;
                addLookup[k]->bind(1, stored);
                addLookup[k]->step(atLine("the lookup list could not be extended"));
                addLookup[k]->reset();
                known[k].insert(key);
                s.lookupsAdded[k].append(stored);
            }
        }
    };

    // The five facts as this program stores them, from the ways other
    // programs write them; what is none of them is left empty and told.
    std::array<qsizetype, kMainColumnCount> unreadAt; // index into s.unread by field, or -1
    unreadAt.fill(-1);
    // The first unreadable value of each field is kept as the example, with its line, and later
    // ones are only counted. The value becomes null, so the field is left empty and is never
    // written over a stored one.
    const auto unread = [&](Col field, QString &value) {
        if (unreadAt[size_t(field)] < 0) {
            unreadAt[size_t(field)] = s.unread.size();
            s.unread.append({field, 0, in.line(), value, QString()});
        }
        ++s.unread[unreadAt[size_t(field)]].count;
        value = QString();
    };
    const int director = source[size_t(Col::Director)], category = source[size_t(Col::Category)];
    // A director list is cut to its first name only outside the program's own layout; a genre list
    // only when its column's header names a list.
    const bool firstDirector = director >= 0 && !plan.ownLayout;
    const bool firstGenre = category >= 0 && namesAList(plan.columns[category].header);
    const auto readFacts = [&](std::array<QString, kMainColumnCount> &v) {
        // Empty facts become null first, so they are not reported as unread.
        for (Col field : {Col::Year, Col::Director, Col::RunningTime, Col::Seen, Col::Barcode})
            if (v[size_t(field)].isEmpty())
                v[size_t(field)] = QString();
        // Each fact is rewritten in the form the catalogue stores: "2 Mar 1933" becomes "1933",
        // "2h 22m" becomes "142", and a readable seen date becomes an ISO date.
        if (QString &year = v[size_t(Col::Year)]; !year.isNull()) {
            if (const std::optional<int> y = yearOf(year))
                year = QString::number(*y);
            else
                unread(Col::Year, year);
        }
        if (QString &minutes = v[size_t(Col::RunningTime)]; !minutes.isNull()) {
            if (const std::optional<int> m = minutesOf(minutes))
                minutes = QString::number(*m);
            else
                unread(Col::RunningTime, minutes);
        }
        if (QString &seen = v[size_t(Col::Seen)]; !seen.isNull()) {
            if (const QDate d = dateOf(seen); d.isValid())
                seen = d.toString(Qt::ISODate);
            else
                unread(Col::Seen, seen);
        }
        if (QString &barcode = v[size_t(Col::Barcode)]; !barcode.isNull()) {
            // Scanners and shops write the digits in groups.
            QString digits = barcode;
            // Spaces and hyphens are removed and 6 to 14 digits must remain: "0 12345 67890 5" is
            // stored as "012345678905".
            digits.remove(QLatin1Char(' ')).remove(QLatin1Char('-'));
            static const QRegularExpression code(QStringLiteral("^\\d{6,14}$"));
            if (code.match(digits).hasMatch())
                barcode = digits;
            else
                unread(Col::Barcode, barcode);
        }
        // "Joel Coen, Ethan Coen", "Comedy, Romance": the first of the list.
        if (firstDirector && !v[size_t(Col::Director)].isNull())
            v[size_t(Col::Director)] = castNames(v[size_t(Col::Director)]).value(0);
        if (firstGenre && !v[size_t(Col::Category)].isNull())
            v[size_t(Col::Category)] = castNames(v[size_t(Col::Category)]).value(0);
    };

    FilmMatcher matcher(h, plan.matches);
    s.matches = plan.matches;
    tellColumns(plan, s);
    // One statement for each set of columns a row writes into a film.
    std::map<QStringList, std::unique_ptr<Statement>> updates;
    // The row's values written into the film it matches: those the file
    // carries, over the stored ones; the media number stays, and the title
    // when the row matched by it. Of two dates seen the later stays.
    const auto writeInto = [&](const FilmMatcher::Found &found, const std::array<QString, kMainColumnCount> &v) {
        const QString where = atLine("the film it matches could not be read");
        // Copied, since the matcher's cached array is overwritten by its next read.
        const std::array<QString, kMainColumnCount> now = matcher.stored(found.filmId, where);
        std::array<QString, kMainColumnCount> written;
        QStringList columns;
        for (int k = 0; k < kMainColumnCount; ++k) {
            const Col field = Col(k);
            // Three kinds of value are skipped. The media number identifies the film. The title of
            // a row matched by title already has the stored key. A value the file leaves empty is
            // skipped so a file never blanks a stored field.
            if (field == Col::MediaNo || (field == Col::Title && !found.byNumber) || v[size_t(k)].isEmpty())
                continue;
            // A seen date is written only when the stored one is invalid or earlier: with
            // 2023-05-01 stored and 2022-01-10 in the file, the stored date stays.
            if (field == Col::Seen && dateOf(now[size_t(k)]).isValid()
                && dateOf(now[size_t(k)]) >= dateOf(v[size_t(k)]))
                continue;
            const QString value = storedText(field, v[size_t(k)]);
            // A value equal to the stored one after storedText is not written, so a row identical
            // to its film counts as unchanged.
            if (value == now[size_t(k)])
                continue;
            // storedText shortened the value: each field keeps one Cut with its first example and
            // counts every value cut.
            if (value.size() != v[size_t(k)].size()) {
                ++s.valuesCut;
                if (cutAt[size_t(k)] < 0) {
                    cutAt[size_t(k)] = s.cuts.size();
                    s.cuts.append({field, 0, in.line(), v[size_t(k)], value});
                }
                ++s.cuts[cutAt[size_t(k)]].count;
            }
            written[size_t(k)] = value;
            columns << QLatin1String(column(field).name);
        }
        if (columns.isEmpty()) {
            ++s.unchanged;
            return;
        }
        addLookups(written);
        // One statement per set of written columns, prepared on first use and reused by later rows
        // that write the same set. The parameters are bound in field order, the same order in
        // which the column names were collected, with the film id last.
        std::unique_ptr<Statement> &update = updates[columns];
        if (!update)
            update = std::make_unique<Statement>(h, sql::updateEntryColumns(columns));
        int i = 0;
        for (int k = 0; k < kMainColumnCount; ++k)
            if (!written[size_t(k)].isNull())
                update->bind(++i, written[size_t(k)]);
        sqlite3_bind_int64(update->get(), ++i, found.filmId);
        update->step(atLine("the film it matches could not be written"));
        update->reset();
        // The year goes to the index only when the stored film had none, so later rows with that
        // title and year can find it.
        matcher.changed(found.filmId, now[size_t(Col::Title)], now[size_t(Col::Year)].isEmpty()
                                                                     ? written[size_t(Col::Year)]
                                                                     : QString());
        ++s.updated;
        if (s.firstUpdatedFilmId < 0)
            s.firstUpdatedFilmId = found.filmId;
    };

    // Every write of the import, covers included, happens in this one transaction. A cancel, a
    // refusal, a trial or untitled rows awaiting the user roll it back.
    Transaction t(c);
    try {
        std::array<QString, kMainColumnCount> v;
        // v is reused across rows; every field is set to null before the row fills it, so nothing
        // carries over from the previous row.
        while (in.next()) {
            ++s.rows;
            // A row of another width is still imported; its line is only noted for the summary.
            if (in.count() < width)
                s.shortRows.add(in.line());
            else if (in.count() > width)
                s.longRows.add(in.line());
            for (int k = 0; k < kMainColumnCount; ++k) {
                v[size_t(k)] = QString();
                const int col = source[size_t(k)];
                if (col < 0 || in.isNull(col))
                    continue;
                v[size_t(k)] = fieldText(col);
            }
            // A cast list fills both actor fields from its first two names; a missing second name
            // leaves Actor2 empty.
            if (cast >= 0 && !in.isNull(cast)) {
                const QStringList names = castNames(fieldText(cast));
                v[size_t(Col::Actor1)] = names.value(0);
                v[size_t(Col::Actor2)] = names.value(1);
            }
            // The main window stores no entry without a title.
            const bool noTitle = v[size_t(Col::Title)].isEmpty();
            // Untitled rows are dropped only under Skip. Otherwise they go on and are noted after
            // the duplicate check, so the user can be asked once the whole file is known.
            if (noTitle && plan.untitled == Untitled::Skip) {
                s.untitled.add(in.line());
                ++s.untitledSkipped;
                continue;
            }
            QString &number = v[size_t(Col::MediaNo)];
            convertNumber(number);
            // Ratings from other programs become stars; the program's own export is taken as
            // stored.
            if (!plan.ownLayout && !v[size_t(Col::Rating)].isNull())
                v[size_t(Col::Rating)] = ratingStars(v[size_t(Col::Rating)], ratingOutOf);
            readFacts(v);

            // A row that names a film the catalogue has (or the file added
            // before it): added all the same, written into it, or left out.
            if (const FilmMatcher::Found found = matcher.find(v, atLine("the films could not be looked up"));
                found.filmId >= 0 || (found.ambiguous && plan.matches != Matches::Add)) {
                // Rows without a year whose title names several films reach here only outside Add
                // mode, and they are left out.
                if (found.filmId < 0) {
                    s.ambiguous.add(in.line());
                } else {
                    ++s.matched;
                    // Skip counts the match and leaves the row out; Update writes the row into the
                    // film; Add goes on to insert it as a new entry.
                    if (plan.matches == Matches::Update)
                        writeInto(found, v);
                }
                if (found.filmId < 0 || plan.matches != Matches::Add) {
                    // These rows leave the loop early, so the progress check from the end of the
                    // loop is repeated here.
                    if (s.rows % kProgressEvery == 0 && !keepGoing(progress, in.position(), in.size()))
                        throw Cancelled();
                    continue;
                }
            }

            // A blank media number takes the next free one. A taken one is a duplicate: renumbered
            // when the plan says so, otherwise left out and listed.
            if (number.trimmed().isEmpty()) {
                number = nextFree();
                ++s.numbered;
            } else if (isTaken(storedText(Col::MediaNo, number))) {
                Duplicate d{in.line(), number, {}};
                if (plan.renumberDuplicates)
                    number = d.newMediaNo = nextFree();
                s.duplicates.append(d);
                if (!plan.renumberDuplicates)
                    continue;
            }

            // Noted only now, so untitled rows left out as duplicates are not counted as untitled.
            if (noTitle)
                s.untitled.add(in.line());

            // New lookup values go in before the entry that names them.
            addLookups(v);

            // Each value is cut to its stored length, counted as in writeInto, and bound at k + 1,
            // so the insert's parameters follow Main's column order. For columns whose since is
            // above 1, an empty value binds Null.
            for (int k = 0; k < kMainColumnCount; ++k) {
                QString &value = v[size_t(k)];
                if (!value.isNull()) {
                    const QString stored = storedText(Col(k), value);
                    if (stored.size() != value.size()) {
                        ++s.valuesCut;
                        if (cutAt[size_t(k)] < 0) {
                            cutAt[size_t(k)] = s.cuts.size();
                            s.cuts.append({Col(k), 0, in.line(), value, stored});
                        }
                        ++s.cuts[cutAt[size_t(k)]].count;
                        value = stored;
                    }
                }
                // The facts are Null when empty, as the main window stores them.
                insert.bind(k + 1, column(Col(k)).since > 1 && value.isEmpty() ? QString() : value);
            }
            insert.step(atLine("the entry could not be stored"));
            insert.reset();
            if (s.firstFilmId < 0) // the identity Main's INTEGER PRIMARY KEY gave it
                s.firstFilmId = sqlite3_last_insert_rowid(h);
            // The new film joins the matcher, so later rows of the file can match it outside Add
            // mode.
            matcher.added(sqlite3_last_insert_rowid(h), v);
            if (borrower >= 0 && !in.isNull(borrower)) {
                // A blank borrower name stores no loan. An unknown name is first added to the
                // borrowers with a Null second value. The loan then gets the lent date, or the
                // import's day, and a due date or Null, both written as yyyy-MM-dd.
                const QString name = fieldText(borrower).simplified();
                if (!name.isEmpty()) {
                    const qint64 film = sqlite3_last_insert_rowid(h);
                    borrowerNamed->bind(1, name);
                    const bool knownBorrower = borrowerNamed->step(atLine("the borrower could not be looked up"));
                    borrowerNamed->reset();
                    if (!knownBorrower) {
                        addBorrower->bind(1, name);
                        addBorrower->bind(2, QString());
                        addBorrower->step(atLine("the borrower could not be stored"));
                        addBorrower->reset();
                    }
                    const QDate lentOn = lent >= 0 && !in.isNull(lent) ? readDate(fieldText(lent)) : QDate();
                    const QDate dueOn = due >= 0 && !in.isNull(due) ? readDate(fieldText(due)) : QDate();
                    sqlite3_bind_int64(lend->get(), 1, film);
                    lend->bind(2, name);
                    lend->bind(3, (lentOn.isValid() ? lentOn : today).toString(QStringLiteral("yyyy-MM-dd")));
                    lend->bind(4, dueOn.isValid() ? dueOn.toString(QStringLiteral("yyyy-MM-dd")) : QString());
                    lend->step(atLine("the loan could not be stored"));
                    lend->reset();
                    ++s.loans;
                }
            }
            ++s.imported;
            if (s.rows % kProgressEvery == 0 && !keepGoing(progress, in.position(), in.size()))
                throw Cancelled();
        }
        // The last progress call; stopping here still rolls everything back.
        if (!keepGoing(progress, in.size(), in.size()))
            throw Cancelled();
        // The covers exported beside the file come back with their films, in
        // the same transaction: a cover that cannot be written leaves no film.
        const bool stored = !trial && !(plan.untitled == Untitled::Ask && s.untitled.count > 0);
        // Covers are read only when the films will be kept and at least one was inserted. The
        // folder import is given the first new film's id, and its stop counts as a cancel.
        if (stored && s.firstFilmId >= 0 && !plan.coversFolder.isEmpty()) {
            const covers::FolderImport taken = covers::importFolder(
                c, plan.coversFolder, s.firstFilmId, [&] { return keepGoing(progress, in.size(), in.size()); });
            if (taken.stopped)
                throw Cancelled();
            s.coversTaken = taken.taken;
            s.coversRefused = taken.refused;
        }
    } catch (const Cancelled &) {
        // Cancelled and Refused roll back and return a fresh summary that holds only what explains
        // the stop: the rows read, and for a refusal the encoding and the replaced characters.
        t.rollback();
        ImportSummary none;
        none.cancelled = true;
        none.trial = trial;
        none.rows = s.rows;
        return none;
    } catch (const Refused &) {
        t.rollback();
        ImportSummary none;
        none.refused = true;
        none.encoding = plan.encoding;
        none.rows = s.rows;
        none.replacedCharacters = s.replacedCharacters;
        none.firstReplacedLine = s.firstReplacedLine;
        return none;
    }
    // Rows without a title are stored only when the user said so.
    const bool askFirst = plan.untitled == Untitled::Ask && s.untitled.count > 0 && !trial;
    // A trial always rolls back, so its summary tells what an import would do; untitled rows
    // awaiting the user's word undo the work too.
    if (trial || askFirst)
        t.rollback();
    else
        t.commit();
    // cutAt gives each field one Cut, so sorting by field gives a fixed order.
    std::sort(s.cuts.begin(), s.cuts.end(), [](const Cut &a, const Cut &b) { return a.field < b.field; });
    // After an untitled stop the counts of stored work are cleared, since nothing was kept. The
    // rows, untitled lines and other notes stay for the question to the user.
    if (askFirst) {
        s.untitledStopped = true;
        s.imported = 0;
        s.firstFilmId = -1;
        s.updated = 0;
        s.firstUpdatedFilmId = -1;
    }
    return s;
}

QString lineList(const Lines &l)
{
    QStringList items;
    for (qint64 n : l.first)
        items << QString::number(n);
    if (l.count > l.first.size())
        items << QStringLiteral("and %1 more").arg(l.count - l.first.size());
    return QStringLiteral("%1 %2").arg(l.count == 1 ? QStringLiteral("line") : QStringLiteral("lines"),
                                       items.join(QStringLiteral(", ")));
}

QStringList describe(const ImportSummary &s)
{
    QStringList lines;
    const auto plural = [](qint64 n, const char *one, const char *many) {
        return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
    };
    // A cancelled or refused import gets one sentence only, since its summary holds nothing more.
    if (s.cancelled) {
        lines << QStringLiteral("The import was cancelled; nothing was stored.");
        return lines;
    }
    if (s.refused) {
        lines << QStringLiteral("Nothing was imported: line %1 holds bytes that are not %2 text, which would be "
                                "stored as \uFFFD.")
                     .arg(s.firstReplacedLine)
                     .arg(encodingName(s.encoding));
        return lines;
    }
    lines << QStringLiteral("%1 %2 of %3 read.")
                 .arg(plural(s.imported, "entry", "entries"), s.trial ? QStringLiteral("would be imported")
                                                                      : QStringLiteral("imported"),
                      plural(s.rows, "row", "rows"));
    if (s.matched) {
        const QString rows = s.matched == 1 ? QStringLiteral("1 row matches a film in the catalogue")
                                            : QStringLiteral("%1 rows match films in the catalogue").arg(s.matched);
        const bool one = s.matched == 1;
        // The sentence follows the matching mode: added all the same, left out, or updated, with
        // the number already as the file has them.
        switch (s.matches) {
        case Matches::Add:
            lines << QStringLiteral("%1 and %2 added all the same.")
                         .arg(rows, one ? QStringLiteral("is") : QStringLiteral("are"));
            break;
        case Matches::Skip:
            lines << QStringLiteral("%1 and %2 left out.").arg(rows, one ? QStringLiteral("is") : QStringLiteral("are"));
            break;
        case Matches::Update:
            lines << QStringLiteral("%1: %2 %3%4.")
                         .arg(rows, plural(s.updated, "entry", "entries"),
                              s.trial ? QStringLiteral("would be updated") : QStringLiteral("updated"),
                              s.unchanged ? QStringLiteral(", %1 already as the file has %2")
                                                .arg(s.unchanged)
                                                .arg(s.unchanged == 1 ? QStringLiteral("it") : QStringLiteral("them"))
                                          : QString());
            break;
        }
    }
    if (s.ambiguous.count)
        lines << QStringLiteral("%1 no year, and %2 several films of the same title; left out (%3).")
                     .arg(plural(s.ambiguous.count, "row has", "rows have"),
                          s.ambiguous.count == 1 ? QStringLiteral("its title names") : QStringLiteral("their titles name"),
                          lineList(s.ambiguous));
    if (s.numbered)
        lines << QStringLiteral("%1 without a media number got the next free numbers.")
                     .arg(plural(s.numbered, "entry", "entries"));
    QStringList skipped, renumbered;
    for (const Duplicate &d : s.duplicates) {
        if (d.newMediaNo.isEmpty())
            skipped << QStringLiteral("line %1: %2").arg(d.line).arg(d.mediaNo);
        else
            renumbered << QStringLiteral("line %1: %2 is now %3").arg(d.line).arg(d.mediaNo, d.newMediaNo);
    }
    // Lists at most ten items and says how many more there are: 13 items show ten and "and 3
    // more".
    const auto listed = [](QStringList items) {
        const qsizetype more = items.size() - 10;
        if (more > 0) {
            items = items.mid(0, 10);
            items << QStringLiteral("and %1 more").arg(more);
        }
        return items.join(QStringLiteral(", "));
    };
    if (!skipped.isEmpty())
        lines << QStringLiteral("%1 skipped: the media number is taken already (%2).")
                     .arg(plural(skipped.size(), "row", "rows"), listed(skipped));
    if (!renumbered.isEmpty())
        lines << QStringLiteral("%1 whose media number was taken got new numbers (%2).")
                     .arg(plural(renumbered.size(), "row", "rows"), listed(renumbered));
    if (s.untitled.count)
        lines << (s.untitledSkipped ? QStringLiteral("%1 without a title left out (%2).")
                                          .arg(plural(s.untitled.count, "row", "rows"), lineList(s.untitled))
                                    : QStringLiteral("%1 no title (%2); the main window stores no entry without one.")
                                          .arg(plural(s.untitled.count, "row has", "rows have"), lineList(s.untitled)));
    if (s.shortRows.count)
        lines << QStringLiteral("%1 fewer values than the file has columns (%2); the missing ones are left empty.")
                     .arg(plural(s.shortRows.count, "row has", "rows have"), lineList(s.shortRows));
    if (s.longRows.count)
        lines << QStringLiteral("%1 more values than the file has columns (%2); those past the last column are "
                                "not imported.")
                     .arg(plural(s.longRows.count, "row has", "rows have"), lineList(s.longRows));
    for (const Cut &cut : s.cuts)
        lines << QStringLiteral("%1 cut to the %2 characters %3 stores (line %4: %5 \u2192 %6).")
                     .arg(plural(cut.count, "value was", "values were"))
                     .arg(column(cut.field).storedLength)
                     .arg(fieldCaption(cut.field), QString::number(cut.line), cut.value, cut.stored);
    for (const Cut &u : s.unread) {
        // unread is filled only for year, running time, seen and barcode, so the last branch names
        // the barcode.
        const char *what = u.field == Col::Year           ? "a year"
                           : u.field == Col::RunningTime  ? "a running time in minutes"
                           : u.field == Col::Seen         ? "a date"
                                                          : "a barcode's digits";
        lines << QStringLiteral("%1 of %2 %3 not %4 and left empty (line %5: %6).")
                     .arg(plural(u.count, "value", "values"), fieldCaption(u.field),
                          u.count == 1 ? QStringLiteral("was") : QStringLiteral("were"), QLatin1String(what))
                     .arg(u.line)
                     .arg(u.value);
    }
    if (s.replacedCharacters)
        lines << QStringLiteral("%1 not %2 text and %3 as \uFFFD (first on line %4).")
                     .arg(plural(s.replacedCharacters, "byte was", "bytes were"), encodingName(s.encoding),
                          s.trial ? QStringLiteral("would be stored") : QStringLiteral("stored"))
                     .arg(s.firstReplacedLine);
    // The words are paired with kLookupTables by index. The static_assert checks only their count,
    // so their order must follow the tables' order.
    const char *const words[][2] = {{"actor", "actors"}, {"category", "categories"}, {"certificate", "certificates"},
                                    {"media type", "media types"}, {"director", "directors"}};
    static_assert(std::size(words) == kLookupTables.size());
    QStringList added;
    for (size_t k = 0; k < kLookupTables.size(); ++k)
        if (!s.lookupsAdded[k].isEmpty())
            added << plural(s.lookupsAdded[k].size(), words[k][0], words[k][1]);
    if (!added.isEmpty())
        lines << QStringLiteral("Added to the lookup lists: %1.").arg(added.join(QStringLiteral(", ")));
    if (!s.columnsUsed.isEmpty())
        lines << QStringLiteral("Columns used: %1.").arg(s.columnsUsed.join(QStringLiteral(", ")));
    if (!s.columnsLeftOut.isEmpty())
        lines << QStringLiteral("Columns left out: %1.").arg(s.columnsLeftOut.join(QStringLiteral(", ")));
    if (s.loans)
        lines << QStringLiteral("%1 on loan.").arg(plural(s.loans, "film", "films"));
    return lines;
}

} // namespace db::csv
