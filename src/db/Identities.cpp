/*
 * Finds the largest identity named by films, or by loans and covers whose film is not in Main, and
 * puts SQLite's identity counter kAhead past it when the counter is below it. mend does nothing on
 * a catalogue without the FilmId column, throws DbError when an identity passes kLargest, and
 * returns early when the counter is already at or past the largest. Otherwise it reads everything
 * again inside a Transaction before writing. The helpers run and hasTable turn any failed
 * catalogue query into a thrown error through throwQueryError.
 */
#include "db/Identities.h"

#include "db/Connection.h"
#include "db/DbError.h"
#include "db/MainTable.h"
#include "db/Statements.h"
#include "db/Upgrade.h"

#include <QSqlQuery>

#include <algorithm>

namespace db::identities {
namespace {

QSqlQuery run(Connection &c, const QString &sql)
{
    QSqlQuery q = c.prepare(sql);
    if (!q.exec())
        throwQueryError(q, QStringLiteral("The catalogue could not be read"));
    return q;
}

bool hasTable(Connection &c, const QString &name)
{
    QSqlQuery q = c.prepare(sql::kTableNamed);
    q.addBindValue(name);
    if (!q.exec())
        throwQueryError(q, QStringLiteral("The catalogue could not be read"));
    return q.next();
}

// The count and the largest identity of the rows of `table` whose film is not in Main.
std::pair<qint64, qint64> orphans(Connection &c, const QString &table)
{
    if (!hasTable(c, table))
        return {0, 0};
    QSqlQuery q = run(c, sql::orphansOf(table));
    // A missing table reads as no orphans, as does a query that returns no row.
    return q.next() ? std::pair{q.value(0).toLongLong(), q.value(1).toLongLong()} : std::pair<qint64, qint64>{0, 0};
}

struct Found {
    Mended m;
    qint64 largest = 0; // the largest identity named anywhere
};

Found look(Connection &c)
{
    Found f;
    {
        QSqlQuery q = run(c, sql::kLargestFilmId);
        f.largest = q.next() ? q.value(0).toLongLong() : 0;
    }
    const auto [loans, loanMax] = orphans(c, QStringLiteral("Loans"));
    const auto [covers, coverMax] = orphans(c, QStringLiteral("Covers"));
    f.m.orphanLoans = loans;
    f.m.orphanCovers = covers;
    // For example, films up to 120 and an orphan loan naming 150 give 150, the value the counter
    // must reach.
    f.largest = std::max({f.largest, loanMax, coverMax});
    QSqlQuery q = run(c, sql::kIdentityCounter);
    f.m.counter = q.next() ? q.value(0).toLongLong() : 0;
    return f;
}

} // namespace

Mended mend(Connection &c)
{
    if (!upgrade::hasFilmId(c))
        return {};
    Found f = look(c);
    if (f.largest > kLargest)
        throw DbError(ErrUnspecified,
                      QStringLiteral("The catalogue names films by identities far beyond any The Reelquist gives (up "
                                     "to %1), which another program must have written there: no new film could be "
                                     "given an identity after them. Put back a copy of the catalogue from before "
                                     "that program changed it, such as Cinefile.BAK.")
                          .arg(f.largest));
    if (f.m.counter >= f.largest)
        return f.m;
    // Read again under the write lock: another copy may have set it right meanwhile.
    Transaction t(c);
    f = look(c);
    if (f.m.counter < f.largest) {
        // With 150 as the largest identity, the counter becomes 1,000,150.
        f.m.setTo = f.largest + kAhead;
        c.execute(sql::kAddIdentityCounter);
        c.execute(sql::kSetIdentityCounter, {f.m.setTo});
    }
    t.commit();
    return f.m;
}

} // namespace db::identities
