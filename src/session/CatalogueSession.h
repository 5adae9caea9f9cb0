#pragma once

#include "db/CatalogueCheck.h"
#include "db/Connection.h"
#include "db/Identities.h"
#include "session/Entries.h"
#include "session/Finding.h"
#include "session/Loans.h"
#include "session/LongCommands.h"
#include "session/Lookups.h"
#include "session/OptionStore.h"
#include "session/Progress.h"
#include "session/ReportTitle.h"
#include "session/SessionPart.h"

#include <QObject>

#include <memory>
#include <vector>

// The catalogue as the program works on it. It holds the connection and the
// parts, each owning its share of the state behind methods and signals:
//   entries()     the entries shown, the view, moves, the bookmark, add mode,
//                 saving and deleting, the entry count;
//   finding()     go-to and criteria searches, browse keys, tallies;
//   lookups()     the five lookup lists;
//   reportTitle() the report title's row;
//   commands()    Repair/Compact, Delete All Records, CSV export and import;
//   options()     the three option flags;
//   progress()    the progress of a long command and Esc's wish to stop it;
//   loans()       films lent, their history and the borrowers.
// This class opens the catalogue, ends the program, and reopens every part
// together when another program replaced the file. It holds no window:
// windows ask the parts to act and follow their signals, which are delivered
// at once and in order (direct connections).
//
// Fixed reports (error boxes, questions inside an operation, the beep and the
// busy pointer) go through the feedback interface, which the windows implement.
class CatalogueSession : public QObject, private SessionHost {
    Q_OBJECT
public:
    explicit CatalogueSession(QObject *parent = nullptr);
    ~CatalogueSession() override;

    db::Connection &connection() override { return m_connection; }
    Entries &entries() { return *m_entries; }
    Finding &finding() { return *m_finding; }
    Lookups &lookups() { return *m_lookups; }
    ReportTitle &reportTitle() { return *m_reportTitle; }
    LongCommands &commands() { return *m_commands; }
    OptionStore &options() { return *m_options; }
    Progress &progress() { return *m_progress; }
    Loans &loans() { return *m_loans; }

    // Opens the catalogue in title order and reads the lookup lists; a failure is reported.
    void InitializeDatabase() override;
    // Closes every record set and the connection and ends the program.
    void EndProgram() override;

    // A short message for the main window's status line.
    void ShowMessage(const QString &text) { emit message(text); }

signals:
    // A short message for the status line, from any part.
    void message(const QString &text);
    // The catalogue file was opened again because another program replaced
    // it; the shown entry is the same one where it could be found.
    void catalogueReopened();

private:
    SessionHost &host() { return *this; }
    bool catchUpWithFile() override;
    void reopenCatalogue();
    // Checks the opened file and acts on what is found besides the catalogue
    // (telling once, asking once); false when the user chose to close the program.
    bool checkOpenedCatalogue(const QString &path);
    // Asks once about what another program added to the file (the objects
    // found): remove them (keeping a copy first), or close; when they need not
    // go (mustClean false), also to keep them without running them. False
    // when the program is to close.
    bool askAboutForeign(const QString &path, const QList<db::check::SchemaObject> &objects, bool mustClean);
    static QString identitiesMendedText(const QString &path, const db::identities::Mended &m);
    // Runs the upgrade steps the open file lacks, with its progress and the
    // busy pointer, and tells once what was done. Throws DbError (the file is then unchanged).
    void upgradeCatalogue(const QString &path);

    // Declared before the parts, so it is released after their record sets.
    db::Connection m_connection;
    std::unique_ptr<OptionStore> m_options;
    std::unique_ptr<Progress> m_progress;
    std::unique_ptr<Entries> m_entries;
    std::unique_ptr<Lookups> m_lookups;
    std::unique_ptr<ReportTitle> m_reportTitle;
    std::unique_ptr<Finding> m_finding;
    std::unique_ptr<LongCommands> m_commands;
    std::unique_ptr<Loans> m_loans;
    // The parts with record sets on the file, in the order they are closed and reopened.
    std::vector<SessionPart *> m_parts;
    QStringList m_foreignAsked; // what another program added, as last asked about
    bool m_saidSharedFileSystem = false;
};
