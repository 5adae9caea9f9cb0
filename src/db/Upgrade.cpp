#include "db/Upgrade.h"

#include "db/CatalogueCheck.h"
#include "db/Connection.h"
#include "db/Covers.h"
#include "db/DbError.h"
#include "db/MainTable.h"
#include "db/Statements.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlQuery>

#include <algorithm>
#include <limits>
#include <optional>

namespace db::upgrade {
namespace {

constexpr qint64 kCopyChunk = 50000; // rows copied between two reports of progress

QString quoted(const QString &name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

QSqlQuery exec(Connection &c, const QString &sql, const QVariantList &params = {})
{
    QSqlQuery q = c.prepare(sql);
    for (const QVariant &p : params)
        q.addBindValue(p);
    if (!q.exec())
        throwQueryError(q, QStringLiteral("The catalogue could not be brought up to date"));
    return q;
}

QVariant scalar(Connection &c, const QString &sql, const QVariantList &params = {})
{
    QSqlQuery q = exec(c, sql, params);
    return q.next() ? q.value(0) : QVariant();
}

struct MainColumn {
    QString name, type;
    int pk = 0;
};

QList<MainColumn> mainTableColumns(Connection &c)
{
    QList<MainColumn> columns;
    QSqlQuery q = exec(c, sql::kMainColumns);
    while (q.next())
        columns.append({q.value(1).toString(), q.value(2).toString(), q.value(5).toInt()});
    return columns;
}

// Main's own definition with the identity added as its last column; nothing
// when the definition is not a plain list of columns (a key of its own,
// WITHOUT ROWID, a column of the identity's name).
std::optional<QString> definitionWithFilmId(const QString &definition)
{
    static const QRegularExpression head(QStringLiteral(
                                             R"(^\s*CREATE\s+TABLE\s+(?:"(?:[^"]|"")*"|\[[^\]]*\]|`[^`]*`|\w+)\s*\()"),
                                         QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression awkward(QStringLiteral(R"(\b(PRIMARY|FilmId)\b)"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = head.match(definition);
    const qsizetype close = definition.lastIndexOf(QLatin1Char(')'));
    if (!m.hasMatch() || close < m.capturedEnd() || !definition.mid(close + 1).trimmed().isEmpty())
        return std::nullopt;
    const QString body = definition.mid(m.capturedEnd(), close - m.capturedEnd());
    if (awkward.match(body).hasMatch())
        return std::nullopt;
    return definition.left(m.capturedEnd()) + body.trimmed()
           + QStringLiteral(", %1 INTEGER PRIMARY KEY AUTOINCREMENT)").arg(QLatin1String(kFilmId));
}

void report(const Progress &progress, qint64 done, qint64 total)
{
    if (progress)
        progress(std::min(done, total), total);
}

// Step 2: every film gets an identity of its own. Main is built again once
// with FilmId as its INTEGER PRIMARY KEY, each film keeping its row id as its
// identity (so every order by row id stays) and every value as stored; its
// indexes (and whatever else was made on it) are made again as they were.
void addFilmId(Connection &c, const Progress &progress)
{
    const QString old = QStringLiteral("Main_before_upgrade");
    QSqlQuery def = exec(c, QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'table' AND name = 'Main' "
                                           "COLLATE NOCASE"));
    if (!def.next())
        throw DbError(ErrUnspecified, QStringLiteral("The catalogue has no table Main."));
    const QString mainName = def.value(0).toString();
    const QString definition = def.value(1).toString();
    def.finish();

    // The columns that come across: every one but an identity that is no longer one.
    QStringList columns;
    QList<MainColumn> declared;
    for (const MainColumn &col : mainTableColumns(c))
        if (col.name.compare(QLatin1String(kFilmId), Qt::CaseInsensitive) != 0) {
            columns << quoted(col.name);
            declared << col;
        }
    QString create = definitionWithFilmId(definition).value_or(QString());
    if (create.isEmpty()) {
        // Built from the columns instead: the catalogue's own with its
        // comparison, any other with the type it was declared with.
        QStringList parts;
        for (const MainColumn &col : std::as_const(declared))
            parts << quoted(col.name)
                         + (columnNamed(col.name) ? QLatin1Char(' ') + QLatin1String(columnNamed(col.name)->type)
                                                  : (col.type.isEmpty() ? QString() : QLatin1Char(' ') + col.type));
        create = QStringLiteral("CREATE TABLE %1 (%2, %3 INTEGER PRIMARY KEY AUTOINCREMENT)")
                     .arg(quoted(mainName), parts.join(QStringLiteral(", ")), QLatin1String(kFilmId));
    }

    // Indexes and triggers on Main, made again after it is rebuilt.
    QStringList remade;
    {
        QSqlQuery q = exec(c,
                           QStringLiteral("SELECT sql FROM sqlite_master WHERE tbl_name = ? COLLATE NOCASE AND "
                                          "type IN ('index', 'trigger') AND sql IS NOT NULL "
                                          "ORDER BY type = 'trigger', rowid"),
                           {mainName});
        while (q.next())
            remade << q.value(0).toString();
    }
    // A counter of identities already given (a file that lost its identity
    // column): identities are never given twice.
    qint64 counted = 0;
    if (scalar(c, QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'sqlite_sequence'"))
            .isValid()) {
        counted = scalar(c,
                         QStringLiteral("SELECT ifnull(max(seq), 0) FROM sqlite_sequence WHERE name = ? COLLATE "
                                        "NOCASE"),
                         {mainName})
                      .toLongLong();
        exec(c, QStringLiteral("DELETE FROM sqlite_sequence WHERE name = ? COLLATE NOCASE"), {mainName});
    }

    const qint64 rows = scalar(c, QStringLiteral("SELECT count(*) FROM %1").arg(quoted(mainName))).toLongLong();
    const qint64 indexWork = std::max<qint64>(rows / 2, 1);
    const qint64 total = rows + indexWork * remade.size();
    qint64 done = 0;
    report(progress, 0, total);

    // The legacy rename touches only the table itself: views and triggers
    // that other programs left in the file are neither run nor rewritten.
    exec(c, QStringLiteral("PRAGMA legacy_alter_table = ON"));
    const auto modern = qScopeGuard([&c] {
        try {
            c.execute(QStringLiteral("PRAGMA legacy_alter_table = OFF"));
        } catch (const DbError &) {
        }
    });
    exec(c, QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(quoted(mainName), quoted(old)));
    exec(c, create);
    // In row id order, so the new table's pages are filled in order.
    const QString copy = QStringLiteral("INSERT INTO %1 (%2, %3) SELECT %2, rowid FROM %4 WHERE rowid > ? "
                                        "ORDER BY rowid LIMIT %5")
                             .arg(quoted(mainName), columns.join(QStringLiteral(", ")), QLatin1String(kFilmId),
                                  quoted(old))
                             .arg(kCopyChunk);
    {
        QSqlQuery step = c.prepare(copy);
        QSqlQuery last = c.prepare(
            QStringLiteral("SELECT max(%1) FROM %2").arg(QLatin1String(kFilmId), quoted(mainName)));
        qint64 after = std::numeric_limits<qint64>::min();
        for (;;) {
            step.bindValue(0, after);
            if (!step.exec())
                throwQueryError(step, QStringLiteral("The catalogue could not be brought up to date"));
            const int copied = step.numRowsAffected();
            step.finish();
            if (copied <= 0)
                break;
            if (!last.exec() || !last.next())
                throwQueryError(last, QStringLiteral("The catalogue could not be brought up to date"));
            after = last.value(0).toLongLong();
            last.finish();
            done += copied;
            report(progress, done, total);
        }
    }
    exec(c, QStringLiteral("DROP TABLE %1").arg(quoted(old)));
    if (counted > 0) {
        exec(c,
             QStringLiteral("INSERT INTO sqlite_sequence (name, seq) SELECT ?, 0 WHERE NOT EXISTS "
                            "(SELECT 1 FROM sqlite_sequence WHERE name = ?)"),
             {mainName, mainName});
        exec(c, QStringLiteral("UPDATE sqlite_sequence SET seq = max(seq, ?) WHERE name = ?"), {counted, mainName});
    }
    for (const QString &statement : std::as_const(remade)) {
        exec(c, statement);
        done += indexWork;
        report(progress, done, total);
    }
}

bool hasSchemaObject(Connection &c, const char *type, const QString &name)
{
    return scalar(c, QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = ? AND name = ? COLLATE NOCASE"),
                  {QLatin1String(type), name})
        .isValid();
}

// The columns layout 3 added that Main lacks.
QList<Col> missingFacts(Connection &c)
{
    QStringList present;
    for (const MainColumn &col : mainTableColumns(c))
        present << col.name;
    QList<Col> missing;
    for (const Column &col : mainColumns())
        if (col.since == 3 && !present.contains(QLatin1String(col.name), Qt::CaseInsensitive))
            missing << col.id;
    return missing;
}

// The indexes and the table step 3 makes beside the columns, each with its kind and name.
QList<std::pair<const char *, QString>> factObjects()
{
    static const QRegularExpression made(QStringLiteral(R"(^CREATE\s+(TABLE|INDEX)\s+(\w+))"),
                                         QRegularExpression::CaseInsensitiveOption);
    QList<std::pair<const char *, QString>> objects;
    for (const QString &statement : sql::filmFactsSchema()) {
        const QRegularExpressionMatch m = made.match(statement);
        objects.append({m.captured(1).compare(QLatin1String("TABLE"), Qt::CaseInsensitive) == 0 ? "table" : "index",
                        m.captured(2)});
    }
    return objects;
}

bool lostFacts(Connection &c)
{
    if (!missingFacts(c).isEmpty())
        return true;
    for (const auto &[type, name] : factObjects())
        if (!hasSchemaObject(c, type, name))
            return true;
    return false;
}

// Step 3: the film's facts. Each film gets the five columns, empty (Null):
// adding a column writes no row, so this takes a moment whatever the
// catalogue's size. The two view indexes are built over every film, and the
// directors get their lookup list. Whatever of it the file already has (the
// step runs again when another program dropped an index) is left as it is.
void addFilmFacts(Connection &c, const Progress &progress)
{
    const QList<std::pair<const char *, QString>> objects = factObjects();
    const QStringList statements = sql::filmFactsSchema();
    const qint64 total = 1 + statements.size();
    report(progress, 0, total);
    for (Col col : missingFacts(c))
        exec(c, QStringLiteral("ALTER TABLE Main ADD COLUMN %1").arg(sql::addedColumn(col)));
    report(progress, 1, total);
    for (qsizetype i = 0; i < statements.size(); ++i) {
        if (!hasSchemaObject(c, objects[i].first, objects[i].second))
            exec(c, statements[i]);
        report(progress, 2 + i, total);
    }
}

// Step 5: borrowers and loans, in tables of their own. Only what is missing
// is made, so a file that lost one of them gets it back with the rest kept.
void addLending(Connection &c, const Progress &progress)
{
    static const QRegularExpression named(QStringLiteral(R"(^CREATE\s+(?:UNIQUE\s+)?(?:TABLE|INDEX)\s+(\w+))"),
                                          QRegularExpression::CaseInsensitiveOption);
    const QStringList statements = sql::lendingSchema();
    report(progress, 0, statements.size());
    qint64 done = 0;
    for (const QString &statement : statements) {
        const QString name = named.match(statement).captured(1);
        if (!scalar(c, QStringLiteral("SELECT 1 FROM sqlite_master WHERE name = ? COLLATE NOCASE"), {name}).isValid())
            exec(c, statement);
        report(progress, ++done, statements.size());
    }
}

// A file of layout 4 or later whose Main lost its identity column (a tool
// rebuilt the table, perhaps in another order) while covers or loans name
// films by their identities: giving the films their row ids as identities
// would give every cover and loan to another film. Such a file is refused.
void refuseLostIdentities(Connection &c, const Plan &p)
{
    if (p.from < 4 || std::none_of(p.todo.begin(), p.todo.end(), [](const Step *s) { return s->to == 2; }))
        return;
    QStringList held;
    if (covers::tableExists(c) && scalar(c, QStringLiteral("SELECT count(*) FROM Covers")).toLongLong() > 0)
        held << QStringLiteral("covers");
    if (hasSchemaObject(c, "table", QStringLiteral("Loans"))
        && scalar(c, QStringLiteral("SELECT count(*) FROM Loans")).toLongLong() > 0)
        held << QStringLiteral("loans");
    if (held.isEmpty())
        return;
    throw DbError(ErrUnspecified,
                  QStringLiteral("Its table Main has lost the column that gives every film its identity (FilmId): "
                                 "another program built the table again without it. The %1 of the films name them "
                                 "by those identities, which can no longer be told, so every %2 could go to another "
                                 "film. Put back a copy of the catalogue from before that program changed it (such "
                                 "as Cinefile.BAK, or a copy kept before an upgrade).")
                      .arg(held.join(QStringLiteral(" and ")),
                           held.size() > 1 ? QStringLiteral("cover and loan") : held.first().chopped(1)));
}

} // namespace

const std::vector<Step> &steps()
{
    static const std::vector<Step> all{
        {2, QStringLiteral("Every film has an identity of its own, which never changes and is never given again."),
         [](Connection &c) { return !hasFilmId(c); }, addFilmId},
        {3, QStringLiteral("Every film can keep its year, director, running time, the day you last saw it and its "
                           "barcode."),
         lostFacts, addFilmFacts},
        {4, QStringLiteral("Every film can have a cover, kept in the catalogue file."),
         [](Connection &c) { return !covers::tableExists(c); },
         [](Connection &c, const Progress &progress) {
             report(progress, 0, 1);
             exec(c, sql::kCreateCoversIfMissing);
             report(progress, 1, 1);
         }},
        {5, QStringLiteral("Films lent and their borrowers are kept in the catalogue."),
         [](Connection &c) { return scalar(c, sql::kLendingTables).toInt() < 2; }, addLending},
    };
    return all;
}

bool hasFilmId(Connection &c)
{
    int keys = 0;
    bool identity = false;
    for (const MainColumn &col : mainTableColumns(c)) {
        keys += col.pk > 0;
        identity |= col.pk == 1 && col.name.compare(QLatin1String(kFilmId), Qt::CaseInsensitive) == 0
                    && col.type.compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0;
    }
    if (!identity || keys != 1)
        return false;
    static const QRegularExpression autoincrement(QStringLiteral(R"(\bAUTOINCREMENT\b)"),
                                                  QRegularExpression::CaseInsensitiveOption);
    const QString definition =
        scalar(c, QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = 'Main' COLLATE NOCASE"))
            .toString();
    return autoincrement.match(definition).hasMatch();
}

int recordedVersion(Connection &c)
{
    const int version = scalar(c, QStringLiteral("PRAGMA user_version")).toInt();
    return version == 0 ? 1 : version;
}

int Plan::to() const
{
    int version = from;
    for (const Step *s : todo)
        version = std::max(version, s->to);
    return version;
}

Plan plan(Connection &c)
{
    Plan p;
    p.from = recordedVersion(c);
    if (p.newer())
        return p;
    for (const Step &s : steps())
        if (s.to > p.from || (s.lost && s.lost(c)))
            p.todo.push_back(&s);
    return p;
}

QString newerRefusal(const QString &path, int version)
{
    return QStringLiteral("The catalogue '%1' was made by a newer version of The Reelquist (its layout is version %2; "
                          "this version of The Reelquist knows versions up to %3). It has not been opened, and it "
                          "was left exactly as it is.\r\n\r\n"
                          "To work with this catalogue, install the newer version of The Reelquist. To work with "
                          "another catalogue, start The Reelquist with REELQUIST_HOME set to the folder that holds "
                          "it.")
        .arg(QDir::toNativeSeparators(path))
        .arg(version)
        .arg(kLatestVersion);
}

Result run(Connection &c, const Progress &progress)
{
    // The whole file's work is one long step; only its size decides how long.
    const int limit = c.statementTimeLimit();
    c.setStatementTimeLimit(0);
    const auto restore = qScopeGuard([&c, limit] { c.setStatementTimeLimit(limit); });

    // One write transaction from before the copy is read to the end of the
    // steps: no other program writes in between, so the copy is exactly the
    // file the steps start from. (Another program writing meanwhile is waited
    // for, as any write waits, and is kept out until the end.)
    Transaction t(c);
    const Plan now = plan(c); // another copy of the program may have done it meanwhile
    Result r;
    r.from = r.to = now.from;
    if (now.newer() || !now.needed())
        return r;
    r.to = now.to();
    refuseLostIdentities(c, now);
    bool made = false;
    r.backup = check::keepCopy(c, QStringLiteral("before upgrade to %1").arg(r.to), &made);
    try {
        if (pointHook)
            pointHook(Point::BackupKept);
        for (const Step *s : now.todo) {
            s->run(c, progress);
            r.done << s->what;
        }
        c.execute(sql::setLayoutVersion(r.to));
        if (pointHook)
            pointHook(Point::StepsRun);
        t.commit();
    } catch (...) {
        // The upgrade did not happen: the copy made for it goes (one kept
        // from an earlier try stays, the only one of this file).
        t.rollback();
        if (made)
            QFile::remove(r.backup);
        throw;
    }
    if (pointHook)
        pointHook(Point::Committed);
    return r;
}

} // namespace db::upgrade
