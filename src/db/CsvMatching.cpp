/*
 * Reads the facts other programs write (years, running times, dates) into the forms the catalogue
 * stores, and indexes films by title and year so import rows can be matched. Each free function
 * tries a fixed series of patterns in order and returns the first that fits, or nothing. FilmIndex
 * keeps a multimap from a title's hash to film id and year. add fills it, setYear later gives a
 * film a year, and find chooses among films sharing a hash without seeing any title, so its caller
 * must confirm the title.
 */
#include "db/CsvMatching.h"

#include "db/Collation.h"

#include <QHashFunctions>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>

namespace db::csv {

QString matchesWord(Matches matches)
{
    switch (matches) {
    case Matches::Update: return QStringLiteral("update");
    case Matches::Skip: return QStringLiteral("skip");
    case Matches::Add: break;
    }
    return QStringLiteral("add");
}

// The word is trimmed and compared without case, so " UPDATE " gives Update; any other word gives
// none rather than a default.
std::optional<Matches> matchesFromWord(const QString &word)
{
    for (Matches m : {Matches::Add, Matches::Update, Matches::Skip})
        if (word.trimmed().compare(matchesWord(m), Qt::CaseInsensitive) == 0)
            return m;
    return std::nullopt;
}

std::optional<int> yearOf(const QString &text)
{
    // The lookarounds make four digits stand alone: "1933-03-02" gives 1933, "12345" gives
    // nothing. Only the first such run is tried, so if it falls outside 1870 to 2199 the result is
    // none even when a later run would fit.
    static const QRegularExpression digits(QStringLiteral(R"((?<!\d)(\d{4})(?!\d))"));
    const QRegularExpressionMatch m = digits.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const int year = m.captured(1).toInt();
    if (year < 1870 || year > 2199)
        return std::nullopt;
    return year;
}

std::optional<int> minutesOf(const QString &text)
{
    const QString t = text.trimmed().toLower();
    // Rounds half up and keeps 1 to 2160 minutes (36 × 60): "0.4" rounds to 0 and is refused,
    // "142,6" becomes 142.6 and gives 143.
    const auto within = [](double minutes) -> std::optional<int> {
        const int whole = int(minutes + 0.5);
        if (whole < 1 || whole > 36 * 60)
            return std::nullopt;
        return whole;
    };
    // 142, 142.0, 142 min, 142 mins, 142 minutes, 142m
    static const QRegularExpression plain(QStringLiteral(R"(^(\d{1,5}(?:[.,]\d+)?)\s*(?:m|min|mins|minutes?|')?\.?$)"));
    if (const auto m = plain.match(t); m.hasMatch())
        return within(m.captured(1).replace(QLatin1Char(','), QLatin1Char('.')).toDouble());
    // 2:22 or 2:22:00
    static const QRegularExpression clock(QStringLiteral(R"(^(\d{1,2}):([0-5]\d)(?::([0-5]\d))?$)"));
    // Seconds of 30 or more round the minute up: "2:22:40" gives 120 + 22 + 1 = 143.
    if (const auto m = clock.match(t); m.hasMatch())
        return within(m.captured(1).toInt() * 60 + m.captured(2).toInt() + (m.captured(3).toInt() >= 30 ? 1 : 0));
    // 2h 22m, 2 hr 22 min, 2 hours, PT2H22M
    static const QRegularExpression hours(
        QStringLiteral(R"(^(?:pt)?\s*(\d{1,2})\s*(?:h|hr|hrs|hours?)\.?\s*(?:(\d{1,2})\s*(?:m|min|mins|minutes?)?\.?)?(?:\s*\d{1,2}\s*s)?$)"));
    // The text was lowered, so "PT2H22M" arrives as "pt2h22m" and fits here: 2 × 60 + 22 = 142. A
    // missing minutes group counts as 0, so "2 hours" gives 120.
    if (const auto m = hours.match(t); m.hasMatch())
        return within(m.captured(1).toInt() * 60 + m.captured(2).toInt());
    static const QRegularExpression isoMinutes(QStringLiteral(R"(^pt(\d{1,5})m(?:\d{1,2}s)?$)"));
    if (const auto m = isoMinutes.match(t); m.hasMatch())
        return within(m.captured(1).toInt());
    return std::nullopt;
}

QDate dateOf(const QString &text)
{
    const QString t = text.trimmed();
    // 2024-03-02, 2024/03/02, 2024.03.02, with a time after it or not.
    static const QRegularExpression yearFirst(QStringLiteral(R"(^(\d{4})[-/.](\d{1,2})[-/.](\d{1,2})(?:$|[T\s]))"));
    if (const auto m = yearFirst.match(t); m.hasMatch())
        return QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    // 02.03.2024: day first wherever dots are written.
    static const QRegularExpression dotted(QStringLiteral(R"(^(\d{1,2})\.(\d{1,2})\.(\d{4})(?:$|\s))"));
    if (const auto m = dotted.match(t); m.hasMatch())
        return QDate(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
    // 03/02/2024 or 03-02-2024: the order is plain when one number is past 12.
    static const QRegularExpression slashed(QStringLiteral(R"(^(\d{1,2})[/-](\d{1,2})[/-](\d{4})(?:$|\s))"));
    if (const auto m = slashed.match(t); m.hasMatch()) {
        const int a = m.captured(1).toInt(), b = m.captured(2).toInt(), y = m.captured(3).toInt();
        if (a > 12)
            return QDate(y, b, a);
        if (b > 12)
            return QDate(y, a, b);
        // Neither number is past 12, so the order follows whether 'd' comes before 'm' in the
        // system's short format: with "dd/MM/yyyy", "03/02/2024" is 3 February.
        const QString order = QLocale::system().dateFormat(QLocale::ShortFormat).toLower();
        const bool dayFirst = order.indexOf(QLatin1Char('d')) < order.indexOf(QLatin1Char('m'));
        return dayFirst ? QDate(y, b, a) : QDate(y, a, b);
    }
    // 2 March 2024, 2 Mar 2024, March 2, 2024, Mar 2 2024 (English month names).
    static const QRegularExpression dayMonth(QStringLiteral(R"(^(\d{1,2})\.?\s+([A-Za-z]{3,})\.?,?\s+(\d{4})$)"));
    static const QRegularExpression monthDay(QStringLiteral(R"(^([A-Za-z]{3,})\.?\s+(\d{1,2})(?:st|nd|rd|th)?,?\s+(\d{4})$)"));
    // Matches on the first three letters, so "Mar" and "March" both give 3; an unknown name gives
    // 0, which makes the QDate invalid.
    const auto month = [](const QString &name) {
        static const char *const names[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                            "jul", "aug", "sep", "oct", "nov", "dec"};
        const QString n = name.toLower();
        for (int i = 0; i < 12; ++i)
            if (n.startsWith(QLatin1String(names[i])))
                return i + 1;
        return 0;
    };
    if (const auto m = dayMonth.match(t); m.hasMatch())
        return QDate(m.captured(3).toInt(), month(m.captured(2)), m.captured(1).toInt());
    if (const auto m = monthDay.match(t); m.hasMatch())
        return QDate(m.captured(3).toInt(), month(m.captured(1)), m.captured(2).toInt());
    return {};
}

quint64 FilmIndex::titleHash(const QString &title)
{
    // Hashes the trimmed title's primary key with a fixed seed of 0, so equal keys always give
    // equal hashes. Different titles can still share a hash.
    return quint64(qHash(cataloguePrimaryKey(title.trimmed()), 0));
}

void FilmIndex::add(qint64 filmId, const QString &title, int year)
{
    m_films.emplace(titleHash(title), Film{filmId, year});
}

void FilmIndex::setYear(qint64 filmId, const QString &title, int year)
{
    const auto [from, to] = m_films.equal_range(titleHash(title));
    for (auto it = from; it != to; ++it)
        if (it->second.filmId == filmId)
            it->second.year = year;
}

FilmIndex::Match FilmIndex::find(const QString &title, int year) const
{
    const auto [from, to] = m_films.equal_range(titleHash(title));
    // For each kind of candidate the lowest film id is kept, so the multimap's order does not
    // matter. Example: films 5 (1954), 9 (no year) and 12 (2004) under one key. find with 2004
    // gives 12, with 1990 gives 9, and with 0 gives 9. Without film 9, year 0 is ambiguous and
    // 1990 gives no film.
    qint64 sameYear = -1, noYear = -1, any = -1;
    int films = 0;
    for (auto it = from; it != to; ++it) {
        const Film &f = it->second;
        const auto first = [&f](qint64 &found) {
            if (found < 0 || f.filmId < found)
                found = f.filmId;
        };
        ++films;
        first(any);
        if (f.year == 0)
            first(noYear);
        else if (year && f.year == year)
            first(sameYear);
    }
    Match m;
    if (sameYear >= 0)
        m.filmId = sameYear;
    else if (noYear >= 0)
        m.filmId = noYear;
    else if (!year && films == 1)
        m.filmId = any;
    else if (!year && films > 1)
        m.ambiguous = true;
    return m;
}

} // namespace db::csv
