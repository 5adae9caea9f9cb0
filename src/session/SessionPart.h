#pragma once

namespace db { class Connection; }

// The session is made of parts, each owning a share of the catalogue's state
// (its record sets among it) behind methods and signals. The coordinator
// (CatalogueSession) holds them in one list and opens, closes and reopens
// them together; a part never includes the coordinator's header.
class SessionPart {
public:
    virtual ~SessionPart() = default;

    // The catalogue file is about to be let go (the program ends, or another
    // program replaced the file): every record set of the part is closed.
    // Each step is tried, whatever the one before did.
    virtual void closeCatalogue() = 0;
    // Called before closeCatalogue() when the file is about to be opened
    // again: the part notes what it had open.
    virtual void noteOpenForReopen() {}
    // The replaced file is open: the part opens again what it had open.
    // Throws DbError when the catalogue cannot be shown at all.
    virtual void reopenCatalogue() {}
};

// What the parts ask of the session that holds them.
class SessionHost {
public:
    virtual db::Connection &connection() = 0;
    // Before a command reads or writes: when another program replaced the
    // catalogue file, opens the new one at the same view and entry (and says
    // so once). True when it did.
    virtual bool catchUpWithFile() = 0;
    // Opens the catalogue afresh in title order and reads the lookup lists.
    virtual void InitializeDatabase() = 0;
    // Closes every record set and the connection and ends the program.
    virtual void EndProgram() = 0;

protected:
    virtual ~SessionHost() = default;
};
