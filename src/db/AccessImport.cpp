#include "db/AccessImport.h"

#include "db/CatalogueSchema.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/FileSync.h"
#include "db/MainTable.h"
#include "db/SqliteFile.h"
#include "db/Statements.h"
#include "db/Upgrade.h"

#include <QDir>
#include <QRegularExpression>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSqlQuery>

#include <cerrno>
#include <cmath>
#include <optional>

#include <unistd.h>

namespace db {
namespace {

struct CatalogueTable {
    QString name;
    QStringList columns;
};

const QList<CatalogueTable> &catalogueTables()
{
    // An Access catalogue has the first layout's nine columns of Main: its
    // films arrive without the facts later layouts added (they stay empty).
    static const QList<CatalogueTable> tables = {
        {QStringLiteral("Main"), mainColumnNames(1)},
        {QStringLiteral("Actors"), {QStringLiteral("Actors")}},
        {QStringLiteral("Category"), {QStringLiteral("Category")}},
        {QStringLiteral("Rated"), {QStringLiteral("Rated")}},
        {QStringLiteral("MediaType"), {QStringLiteral("MediaType")}},
        {QStringLiteral("Options"), {QStringLiteral("option"), QStringLiteral("optValue")}},
        {QStringLiteral("ReportTitle"), {QStringLiteral("Title")}},
    };
    return tables;
}

// Where each catalogue column sits in the Access table (names in any case).
struct Mapping {
    QString accessName;
    QList<int> positions;
};

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

[[noreturn]] void conversionFailure(const QString &file, const QString &what)
{
    throw DbError(ErrUnspecified, QStringLiteral("Could not convert the Access database '%1' into a catalogue: %2 "
                                                 "The Access file was left as it is.")
                                      .arg(native(file), what));
}

// The Access tables for the catalogue's, in its order; a table the Access
// file lacks (or lacks a column of) is left out. Only a file without a
// complete table Main is refused: the program runs without the others.
QList<std::optional<Mapping>> mapTables(const QString &file, const QList<AccessTable> &found)
{
    QStringList missingTables, missingColumns;
    QList<std::optional<Mapping>> mappings;
    for (const CatalogueTable &wanted : catalogueTables()) {
        const AccessTable *table = nullptr;
        for (const AccessTable &t : found)
            if (t.name.compare(wanted.name, Qt::CaseInsensitive) == 0)
                table = &t;
        if (!table) {
            missingTables << wanted.name;
            mappings << std::nullopt;
            continue;
        }
        Mapping m{table->name, {}};
        bool whole = true;
        for (const QString &column : wanted.columns) {
            const int at = table->columnIndex(column);
            if (at < 0) {
                missingColumns << QStringLiteral("%1.%2").arg(wanted.name, column);
                whole = false;
            }
            m.positions << at;
        }
        mappings << (whole ? std::optional<Mapping>(m) : std::nullopt);
    }
    if (mappings.first())
        return mappings;
    QStringList lacks;
    if (!missingTables.isEmpty())
        lacks << QStringLiteral("it has no table %1").arg(missingTables.join(QLatin1String(", ")));
    if (!missingColumns.isEmpty())
        lacks << QStringLiteral("it has no column %1").arg(missingColumns.join(QLatin1String(", ")));
    throw DbError(ErrUnspecified,
                  QStringLiteral("'%1' is an Access database, but not a film catalogue: %2. The tables looked for "
                                 "are Main, Actors, Category, Rated, MediaType, Options and ReportTitle. "
                                 "The file was left as it is.")
                      .arg(native(file), lacks.join(QLatin1String("; "))));
}

// A value for a text column: Null stays Null, an empty text stays empty, and
// a Yes/No value is written the catalogue's way.
QVariant textValue(const QVariant &v)
{
    if (!v.isValid())
        return {};
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("-1") : QStringLiteral("0");
    if (v.typeId() == QMetaType::QString && v.toString().isNull())
        return QString(QLatin1String(""));
    return v;
}

// Option values are read back as Booleans, so whatever the Access column held
// (Yes/No, -1/0, True/False) becomes "-1" or "0"; anything else stays as it was.
QVariant optionValue(const QVariant &v)
{
    if (!v.isValid() || v.typeId() == QMetaType::Bool)
        return textValue(v);
    const QString s = v.toString().trimmed();
    if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("-1");
    if (s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("0");
    bool number = false;
    const double d = s.toDouble(&number);
    if (number)
        return d != 0 ? QStringLiteral("-1") : QStringLiteral("0");
    return textValue(v);
}

std::optional<qint64> optionNumber(const QVariant &v)
{
    bool ok = false;
    const double d = v.isValid() ? v.toString().trimmed().toDouble(&ok) : 0;
    if (!ok || d != std::floor(d) || std::fabs(d) > 1e15)
        return std::nullopt;
    return qint64(d);
}

// Copies the Access file byte for byte to the first free name of the form
// "Cinefile (Access original).mdb", "Cinefile (Access original 2).mdb" ...
// The copy is written under a work name and takes its kept name only once it
// is whole and on disk, so a name that says "original" never holds part of one.
QString keepOriginal(const QString &file)
{
    const QFileInfo info(file);
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    const QString work = file + QStringLiteral(".keeping");
    QFile::remove(work); // left by a run that was stopped
    if (const int err = filesync::copySynced(file, work, true)) {
        QFile::remove(work);
        conversionFailure(file, QStringLiteral("a copy of it could not be written (%1).").arg(filesync::reason(err)));
    }
    QString kept;
    const int err = filesync::keepUnderFreeName(
        work,
        [&](int n) {
            return info.dir().filePath(QStringLiteral("%1 (Access original%2)%3")
                                           .arg(info.completeBaseName(),
                                                n > 1 ? QStringLiteral(" %1").arg(n) : QString(), suffix));
        },
        &kept);
    if (err == 0)
        return kept;
    QFile::remove(work);
    if (err == EEXIST)
        conversionFailure(file, QStringLiteral("no free name was found for a copy of it."));
    conversionFailure(file, QStringLiteral("a copy of it could not be kept (%1).").arg(filesync::reason(err)));
}

void removeWorkFiles(const QString &work)
{
    for (const char *tail : {"", "-journal", "-wal", "-shm"})
        QFile::remove(work + QLatin1String(tail));
}

void fillTable(Connection &c, AccessTableSource &source, const CatalogueTable &table, const Mapping &m)
{
    QSqlQuery insert = c.prepare(sql::insertRow(table.name, table.columns));
    const bool options = table.name == QLatin1String("Options");
    QSet<qint64> optionsSeen;
    const QList<AccessRow> rows = source.rows(m.accessName);
    for (const AccessRow &row : rows) {
        for (int p : m.positions)
            if (p >= row.size())
                throw DbError(ErrUnspecified, QStringLiteral("A row of table %1 is incomplete.").arg(m.accessName));
        if (options) {
            // The option number is the key here: a row without a usable
            // number, or a second row for one, could never be read anyway.
            const std::optional<qint64> number = optionNumber(row[m.positions[0]]);
            if (!number || optionsSeen.contains(*number))
                continue;
            optionsSeen.insert(*number);
            insert.bindValue(0, *number);
            insert.bindValue(1, optionValue(row[m.positions[1]]));
        } else {
            for (qsizetype i = 0; i < m.positions.size(); ++i)
                insert.bindValue(int(i), textValue(row[m.positions[i]]));
        }
        if (!insert.exec())
            throwQueryError(insert, QStringLiteral("Table %1 could not be filled").arg(table.name));
    }
}

void writeCatalogue(const QString &work, AccessTableSource &source, const QList<std::optional<Mapping>> &mappings)
{
    Connection c;
    c.create(work);
    Transaction t(c);
    // The tables the Access file has, with their indexes, and those of later
    // layouts that an Access file never has (the directors' list, covers,
    // lending), empty.
    static const QRegularExpression tableOf(QStringLiteral(R"((?:TABLE|ON) (\w+) \()"));
    for (const QString &statement : sql::schema()) {
        const QString table = tableOf.match(statement).captured(1);
        bool known = false;
        for (qsizetype i = 0; i < mappings.size(); ++i) {
            known |= catalogueTables()[i].name == table;
            if (catalogueTables()[i].name == table && mappings[i])
                c.execute(statement);
        }
        if (!known)
            c.execute(statement);
    }
    for (qsizetype i = 0; i < mappings.size(); ++i)
        if (mappings[i])
            fillTable(c, source, catalogueTables()[i], *mappings[i]);
    // Of the latest layout from the start: the films get their identities in the Access file's order.
    c.execute(sql::setLayoutVersion(upgrade::kLatestVersion));
    t.commit();
    c.close();
}

} // namespace

bool isAccessFile(const QString &path)
{
    // Asked of the catalogue at every opening, while other connections of
    // the program may hold it: read through SQLite's file layer, which keeps their locks.
    const QByteArray head = sqlitefile::head(path, 20);
    return head.size() == 20 &&
           (head.mid(4, 16) == QByteArray("Standard Jet DB\0", 16) ||
            head.mid(4, 16) == QByteArray("Standard ACE DB\0", 16));
}

QString convertAccessCatalogue(const QString &path)
{
    QStringList names;
    for (const CatalogueTable &t : catalogueTables())
        names << t.name;
    AccessFileSource source(path, names);
    return convertAccessCatalogue(path, source);
}

QString convertAccessCatalogue(const QString &path, AccessTableSource &source)
{
    const QString file = QFileInfo(path).absoluteFilePath();
    if (!isAccessFile(file))
        throw DbError(ErrUnspecified, QStringLiteral("'%1' is not an Access database.").arg(native(file)));
    const QList<std::optional<Mapping>> mappings = mapTables(file, source.tables());

    const QString kept = keepOriginal(file);
    const QString work = file + QStringLiteral(".converting");
    try {
        removeWorkFiles(work);
        writeCatalogue(work, source, mappings);
        if (const int err = filesync::syncFile(work))
            throw DbError(ErrUnspecified, QStringLiteral("'%1' could not be written to disk (%2).")
                                              .arg(native(work), filesync::reason(err)));
        // rename() replaces the Access file in one step.
        if (::rename(QFile::encodeName(work).constData(), QFile::encodeName(file).constData()) != 0)
            throw DbError(ErrUnspecified, QStringLiteral("The new catalogue could not take its place (%1).")
                                              .arg(filesync::reason(errno)));
        // Best effort: the new catalogue is in place, and a failure here must
        // not lead the clean-up below to remove the kept original.
        filesync::syncDirectory(QFileInfo(file).absolutePath());
    } catch (const DbError &e) {
        removeWorkFiles(work);
        QFile::remove(kept);
        conversionFailure(file, e.description());
    } catch (...) {
        removeWorkFiles(work);
        QFile::remove(kept);
        throw;
    }
    return kept;
}

} // namespace db
