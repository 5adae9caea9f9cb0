#pragma once

#include <QDate>
#include <QString>

#include <optional>
#include <unordered_map>
#include <vector>

// What an import does with rows that name a film the catalogue has already,
// and how the facts other programs and film sites write are read.
namespace db::csv {

// Rows that match a film of the catalogue: added all the same, written into
// that film, or left out.
enum class Matches { Add, Update, Skip };
// "add", "update", "skip": the words of the catalogue tool's --matches.
QString matchesWord(Matches matches);
std::optional<Matches> matchesFromWord(const QString &word);

// ---- the facts as other programs write them -----------------------------------

// The year of a year or a date: "1933", "1933-03-02", "2 Mar 1933",
// "03/02/1933", "1933.0". The first four digits standing alone, from 1870 to
// 2199; none when there are none.
std::optional<int> yearOf(const QString &text);

// Whole minutes of a running time: "142", "142 min", "142.0", "2h 22m",
// "2 hr 22 min", "2:22" (hours and minutes), "2:22:00", "PT2H22M"; none
// for anything else, or nothing above a day and a half.
std::optional<int> minutesOf(const QString &text);

// A day: "2024-03-02" (with a time after it or not), "2024/03/02",
// "02.03.2024", "2 March 2024", "March 2, 2024", and a/b/yyyy when one of a
// and b is past 12; other a/b/yyyy in the order of the system's short date.
// Invalid when the text is no such date.
QDate dateOf(const QString &text);

// ---- films by title and year -----------------------------------------------------

// The catalogue's films by the key of their title (case and accents ignored,
// as the catalogue's comparison finds titles alike at its first level) and
// their year, so each row of a file is matched in constant time. Only a hash
// of the key is kept, which keeps a million films in a few tens of megabytes;
// whoever stores into a match reads the film and compares its title first.
class FilmIndex {
public:
    void reserve(qsizetype films) { m_films.reserve(size_t(films)); }
    // year: 0 when the film has none.
    void add(qint64 filmId, const QString &title, int year);
    // A film of the index that was given a year.
    void setYear(qint64 filmId, const QString &title, int year);

    struct Match {
        qint64 filmId = -1;  // -1: none
        bool ambiguous = false; // several films of the title, and no year to choose between them
    };
    // A row with a year matches a film of its title and year, else the first
    // film of its title that has no year (the year then joins it), so remakes
    // with the same title stay apart. A row without a year matches the first
    // film of its title without a year, else the one film of the title; with
    // several, each with its own year, it is ambiguous.
    Match find(const QString &title, int year) const;

    // The key two titles share when they differ at most in case and accents.
    static quint64 titleHash(const QString &title);

private:
    struct Film {
        qint64 filmId;
        int year;
    };
    std::unordered_multimap<quint64, Film> m_films;
};

} // namespace db::csv
