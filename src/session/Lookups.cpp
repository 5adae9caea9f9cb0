#include "session/Lookups.h"

#include "app/ErrorText.h"
#include "app/Feedback.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Statements.h"
#include "session/Entries.h"
#include "session/OptionStore.h"
#include "session/Steps.h"

#include <QSqlQuery>

using feedback::Answer;
using feedback::Buttons;
using feedback::Icon;
using steps::skipping;

namespace {

// A column's values from the record set's current row to its end; rows with
// a Null or empty value are skipped, so one bad row never cuts a list short.
QStringList readValues(db::Recordset &rs, const QString &column)
{
    QStringList values;
    while (!rs.eof()) {
        const QVariant v = rs.value(column);
        if (!v.isNull() && !v.toString().isEmpty())
            values.append(v.toString());
        rs.moveNext();
    }
    return values;
}

} // namespace

Lookups::Lookups(SessionHost &host, const Entries &entries, const OptionStore &options, QObject *parent)
    : QObject(parent), m_host(host), m_entries(entries), m_options(options)
{
}

db::Recordset &Lookups::recordset(db::Lookup list)
{
    switch (list) {
    case db::Lookup::Actors: return m_actors;
    case db::Lookup::Category: return m_category;
    case db::Lookup::Rated: return m_rated;
    case db::Lookup::Directors: return m_directors;
    case db::Lookup::MediaType: break;
    }
    return m_mediaType;
}

// ---- The catalogue file ------------------------------------------------------------

void Lookups::closeCatalogue()
{
    for (db::Recordset *rs : {&m_actors, &m_category, &m_rated, &m_mediaType, &m_directors}) {
        try {
            rs->close();
        } catch (...) {
        }
    }
}

void Lookups::noteOpenForReopen()
{
    // The lists open in their editors are opened again too.
    m_reopen.clear();
    for (db::Lookup list : {db::Lookup::Category, db::Lookup::Rated, db::Lookup::MediaType, db::Lookup::Directors})
        if (recordset(list).isOpen())
            m_reopen.push_back(list);
}

void Lookups::reopenCatalogue()
{
    db::Connection &c = m_host.connection();
    skipping([&] {
        m_actors.open(c, db::sql::lookupValues(db::Lookup::Actors), db::CursorType::Dynamic, db::LockType::Optimistic);
    });
    for (db::Lookup list : m_reopen)
        skipping([&] {
            recordset(list).open(c, db::sql::lookupValues(list), db::CursorType::Dynamic, db::LockType::Optimistic);
        });
}

// ---- Filling the lists ---------------------------------------------------------------

void Lookups::fillList(db::Lookup list, const char *procedure)
{
    db::Recordset &rs = recordset(list);
    try {
        emit lookupFilled(list, {}, true);
        rs.open(m_host.connection(), db::sql::lookupValues(list), db::CursorType::ForwardOnly, db::LockType::ReadOnly);
        emit lookupFilled(list, readValues(rs, QLatin1String(db::lookupTable(list).name)), false);
        rs.close();
    } catch (const db::DbError &e) {
        rs.close();
        feedback::msgBox(errortext::procedure(e, errortext::inForm(QLatin1String(procedure))));
    }
}

void Lookups::GetCategory()
{
    fillList(db::Lookup::Category, "GetCategory");
}

void Lookups::GetRated()
{
    fillList(db::Lookup::Rated, "GetRated");
}

void Lookups::GetMediaType()
{
    fillList(db::Lookup::MediaType, "GetMediaType");
}

void Lookups::GetDirectors()
{
    fillList(db::Lookup::Directors, "GetDirectors");
}

void Lookups::GetActors()
{
    try {
        emit lookupFilled(db::Lookup::Actors, {}, true);
        m_actors.open(m_host.connection(), db::sql::lookupValues(db::Lookup::Actors), db::CursorType::Dynamic,
                      db::LockType::Optimistic);
        // The list is read in one pass along the index on the names, which
        // already holds them in the lists' order.
        QSqlQuery names = m_host.connection().prepare(db::sql::kActorNames);
        if (!names.exec())
            db::throwQueryError(names, QStringLiteral("The actors could not be read"));
        QStringList values;
        while (names.next())
            values.append(names.value(0).toString());
        emit lookupFilled(db::Lookup::Actors, values, true);
    } catch (const db::DbError &e) {
        feedback::msgBox(errortext::procedure(e, QStringLiteral(") in procedure GetActors of Form FrmMain")));
    }
}

// ---- Values ----------------------------------------------------------------------------

void Lookups::AutoAddActor(const QString &name)
{
    m_host.catchUpWithFile();
    if (name.size() < 2 || !m_entries.InAddMode())
        return;
    try {
        bool found = false;
        try {
            m_actors.moveFirst();
            found = m_actors.find(QStringLiteral("Actors"), db::FindOp::Equal, name);
        } catch (const db::DbError &e) {
            if (!e.isNoCurrentRow()) // an empty list simply has no such name
                throw;
        }
        if (found)
            return;
        if (!m_options.options().autoAddActor
            && feedback::msgBox(QStringLiteral("Name not in Actor Database\r\nWould you like to add it?"),
                                Buttons::YesNo, Icon::Question) != Answer::Yes)
            return;
        m_actors.addNew();
        m_actors.setValue(QStringLiteral("Actors"), name);
        m_actors.update();
        emit lookupValueAdded(db::Lookup::Actors, name);
    } catch (const db::DbError &e) {
        skipping([&] { m_actors.cancelUpdate(); });
        feedback::msgBox(QStringLiteral("The actor \"%1\" could not be added to the list of actors.\r\n\r\n%2")
                             .arg(name, e.description()),
                         Buttons::OkOnly, Icon::Exclamation);
    }
}

void Lookups::AutoAddDirector(const QString &name)
{
    m_host.catchUpWithFile();
    if (name.size() < 2 || !m_entries.InAddMode())
        return;
    db::Connection &c = m_host.connection();
    try {
        QSqlQuery listed = c.prepare(db::sql::kDirectorListed);
        listed.addBindValue(name);
        if (!listed.exec())
            db::throwQueryError(listed, QStringLiteral("The directors could not be read"));
        if (listed.next())
            return;
        listed.finish();
        if (!m_options.options().autoAddActor
            && feedback::msgBox(QStringLiteral("Name not in the list of directors\r\nWould you like to add it?"),
                                Buttons::YesNo, Icon::Question) != Answer::Yes)
            return;
        c.execute(db::sql::insertLookupValue(QLatin1String(db::lookupTable(db::Lookup::Directors).name)), {name});
        emit lookupValueAdded(db::Lookup::Directors, name);
    } catch (const db::DbError &e) {
        feedback::msgBox(QStringLiteral("The director \"%1\" could not be added to the list of directors.\r\n\r\n%2")
                             .arg(name, e.description()),
                         Buttons::OkOnly, Icon::Exclamation);
    }
}

QStringList Lookups::OpenLookup(db::Lookup list)
{
    m_host.catchUpWithFile();
    db::Recordset &rs = recordset(list);
    rs.open(m_host.connection(), db::sql::lookupValues(list), db::CursorType::Dynamic, db::LockType::Optimistic);
    return readValues(rs, QLatin1String(db::lookupTable(list).name));
}

void Lookups::CloseLookup(db::Lookup list)
{
    recordset(list).close();
}

bool Lookups::LookupHas(db::Lookup list, const QString &text)
{
    const db::LookupTable &t = db::lookupTable(list);
    const QString stored = t.storedLength ? text.left(t.storedLength) : text;
    db::Recordset &rs = recordset(list);
    const QString column = QLatin1String(t.name);
    bool found = false;
    try {
        rs.moveFirst();
        found = rs.find(column, db::FindOp::Equal, text);
        if (!found && stored != text) {
            rs.moveFirst();
            found = rs.find(column, db::FindOp::Equal, stored);
        }
    } catch (const db::DbError &) {
        // An empty table holds nothing.
    }
    return found;
}

void Lookups::AddLookupValue(db::Lookup list, const QString &value)
{
    m_host.catchUpWithFile();
    db::Recordset &rs = recordset(list);
    try {
        rs.addNew();
        rs.setValue(QLatin1String(db::lookupTable(list).name), value);
        rs.update();
    } catch (const db::DbError &) {
        skipping([&] { rs.cancelUpdate(); });
        throw;
    }
    emit lookupValueAdded(list, value);
}

bool Lookups::FindLookupValue(db::Lookup list, const QString &text)
{
    db::Recordset &rs = recordset(list);
    try {
        rs.moveFirst();
        return rs.find(QLatin1String(db::lookupTable(list).name), db::FindOp::Equal, text);
    } catch (const db::DbError &e) {
        if (!e.isNoCurrentRow())
            throw;
    }
    return false;
}

void Lookups::DeleteLookupValue(db::Lookup list, const QString &text, bool alsoFoundRow, int listIndex)
{
    m_host.catchUpWithFile();
    db::Recordset &rs = recordset(list);
    if (list == db::Lookup::Actors) {
        // The actor list deletes just the row found.
        rs.deleteCurrent();
        emit lookupValueRemoved(list, text, listIndex, false);
        return;
    }
    // The row found (if one was looked for) and every equal row go together
    // or not at all: stopped between them, one of two equal rows would be
    // gone and the other left.
    db::Connection &c = m_host.connection();
    try {
        db::Transaction t(c);
        if (alsoFoundRow)
            rs.deleteCurrent();
        c.execute(db::sql::lookupDelete(list), {text});
        t.commit();
    } catch (const db::DbError &) {
        skipping([&] { rs.requery(); }); // the row it let go of is back
        throw;
    }
    rs.requery();
    emit lookupValueRemoved(list, text, listIndex, true);
}
