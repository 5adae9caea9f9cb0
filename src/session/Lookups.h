#pragma once

#include "db/LookupTables.h"
#include "db/Recordset.h"
#include "session/SessionPart.h"

#include <QObject>
#include <QStringList>

#include <vector>

class Entries;
class OptionStore;

// The five lookup lists (actors, categories, certificates, media types, directors): their
// record sets, the lists' filling, and the values added and removed. The
// actor list stays open from the start; the others while their editor is open.
class Lookups : public QObject, public SessionPart {
    Q_OBJECT
public:
    Lookups(SessionHost &host, const Entries &entries, const OptionStore &options, QObject *parent = nullptr);

    // Read the lists afresh for the main window; a failure is reported.
    void GetCategory();
    void GetMediaType();
    void GetRated();
    void GetActors();
    void GetDirectors();
    // Adds an actor typed for a new entry to the actor list, asking first
    // unless Auto Add Actor is on.
    void AutoAddActor(const QString &name);
    // The same for a director typed for a new entry: the Auto Add option applies to both.
    void AutoAddDirector(const QString &name);
    // Opens a lookup list's own record set and returns its values (the actor
    // list stays open from the start).
    QStringList OpenLookup(db::Lookup list);
    void CloseLookup(db::Lookup list);
    // Whether the list holds the text (or the text as its column would store it).
    bool LookupHas(db::Lookup list, const QString &text);
    // Stores a value; throws DbError (nothing stored then).
    void AddLookupValue(db::Lookup list, const QString &value);
    // Finds a value to delete; false when the list does not hold it. Throws DbError.
    bool FindLookupValue(db::Lookup list, const QString &text);
    // Deletes the value: the actor list just the row found, the others every
    // equal row (and the row found first when alsoFoundRow); listIndex is the
    // place in the lists the user picked it at, or -1. Throws DbError.
    void DeleteLookupValue(db::Lookup list, const QString &text, bool alsoFoundRow, int listIndex);
    // Values another command stored in a list (a CSV import) join the lists shown.
    void announceAdded(db::Lookup list, const QString &value) { emit lookupValueAdded(list, value); }
    // A list's own record set (ActorsRecordset, CategoryRecordset, ...).
    db::Recordset &recordset(db::Lookup list);

    void closeCatalogue() override;
    void noteOpenForReopen() override;
    void reopenCatalogue() override;

signals:
    // A list was read afresh (values in no particular order), a value was
    // added, or removed (at listIndex, and every equal one when every).
    void lookupFilled(db::Lookup list, const QStringList &values, bool sorted);
    void lookupValueAdded(db::Lookup list, const QString &value);
    void lookupValueRemoved(db::Lookup list, const QString &value, int listIndex, bool every);

private:
    void fillList(db::Lookup list, const char *procedure);

    SessionHost &m_host;
    const Entries &m_entries;
    const OptionStore &m_options;
    db::Recordset m_actors, m_category, m_rated, m_mediaType, m_directors;
    std::vector<db::Lookup> m_reopen; // the lists an editor had open when the file was let go
};
