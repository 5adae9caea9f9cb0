#include "session/CatalogueSession.h"

#include "app/ErrorText.h"
#include "app/Feedback.h"
#include "app/ModMain.h"
#include "db/AccessImport.h"
#include "db/DbError.h"
#include "db/Maintenance.h"
#include "db/Statements.h"

#include <QSqlQuery>

using feedback::BusyPointer;
using feedback::Buttons;
using feedback::Icon;

CatalogueSession::CatalogueSession(QObject *parent)
    : QObject(parent), m_options(std::make_unique<OptionStore>(m_connection)),
      m_progress(std::make_unique<Progress>()), m_entries(std::make_unique<Entries>(host())),
      m_lookups(std::make_unique<Lookups>(host(), *m_entries, *m_options)),
      m_reportTitle(std::make_unique<ReportTitle>(host())),
      m_finding(std::make_unique<Finding>(host(), *m_entries, *m_options, *m_progress)),
      m_commands(std::make_unique<LongCommands>(host(), *m_entries, *m_lookups, *m_progress))
{
    // A new part with record sets on the file is added here.
    m_parts = {m_entries.get(), m_lookups.get(), m_reportTitle.get()};
    // The parts' messages reach the status line through the session's own signal.
    connect(m_entries.get(), &Entries::message, this, &CatalogueSession::message);
    connect(m_finding.get(), &Finding::message, this, &CatalogueSession::message);
    connect(m_commands.get(), &LongCommands::message, this, &CatalogueSession::message);
}

CatalogueSession::~CatalogueSession() = default;

// ---- Other programs on the same catalogue ----------------------------------------

bool CatalogueSession::catchUpWithFile()
{
    if (!m_connection.fileReplaced())
        return false;
    reopenCatalogue();
    return true;
}

void CatalogueSession::reopenCatalogue()
{
    BusyPointer busy;
    for (SessionPart *part : m_parts)
        part->noteOpenForReopen();
    for (SessionPart *part : m_parts)
        part->closeCatalogue();
    m_connection.close();
    try {
        m_connection.open(modMain().AppPath + QStringLiteral("Cinefile.mdb"));
        for (SessionPart *part : m_parts)
            part->reopenCatalogue();
    } catch (const db::DbError &e) {
        busy.restore();
        feedback::msgBox(QStringLiteral("Another program replaced the catalogue file, and the new file could not "
                                        "be opened.\r\n\r\n%1")
                             .arg(e.description()),
                         Buttons::OkOnly, Icon::Critical);
        emit catalogueReopened();
        return;
    }
    busy.restore();
    feedback::msgBox(QStringLiteral("Another program replaced the catalogue file (for example Repair/Compact or "
                                    "Delete All Records in another window of The Reelquist, or a copy put back "
                                    "from a backup).\r\n\r\nThe catalogue has been opened again, at the same "
                                    "entry where it is still there. Anything you typed is still shown."),
                     Buttons::OkOnly, Icon::Information);
    emit message(QStringLiteral("Catalogue reopened"));
    emit catalogueReopened();
}

// ---- Opening and closing --------------------------------------------------------

void CatalogueSession::InitializeDatabase()
{
    ModMain &g = modMain();
    try {
        const QString path = g.AppPath + QStringLiteral("Cinefile.mdb");
        if (db::isAccessFile(path)) {
            // A catalogue from the old Access program: converted once, its
            // original kept as it was.
            const QString kept = db::convertAccessCatalogue(path);
            feedback::msgBox(QStringLiteral("Your catalogue was an Access database. It has been converted and is "
                                            "ready to use.\r\n\r\nThe original file is kept unchanged as:\r\n%1")
                                 .arg(kept),
                             Buttons::OkOnly, Icon::Information);
        }
        m_connection.open(path);
        m_entries->noteOthersVersion();
        // A file without table Main, or with a Main that lacks a column, is
        // not a catalogue; it is left untouched. Without the other tables the
        // program runs: their own routines say what is missing.
        QStringList missing;
        bool hasMain = false;
        {
            QSqlQuery q = m_connection.prepare(db::sql::kMainColumns);
            if (!q.exec())
                db::throwQueryError(q, QStringLiteral("The catalogue could not be read"));
            QStringList present;
            while (q.next())
                present.append(q.value(1).toString());
            hasMain = !present.isEmpty();
            for (const db::Column &c : db::mainColumns())
                if (!present.contains(QLatin1String(c.name), Qt::CaseInsensitive))
                    missing.append(QLatin1String(c.name));
        }
        if (!hasMain || !missing.isEmpty()) {
            m_connection.close();
            throw db::DbError(db::ErrUnspecified,
                              hasMain ? QStringLiteral("'%1' is not a Reelquist catalogue: its table Main has no "
                                                       "column %2.")
                                            .arg(path, missing.join(QStringLiteral(", ")))
                                      : QStringLiteral("'%1' is not a Reelquist catalogue: it has no table Main.")
                                            .arg(path));
        }
        // Work files a stopped Repair/Compact left behind.
        db::maintenance::removeLeftovers(db::maintenance::Paths::in(g.AppPath));
        // The catalogue opens in title order.
        m_entries->openInTitleOrder();
        m_lookups->GetCategory();
        m_lookups->GetMediaType();
        m_lookups->GetRated();
        m_lookups->GetActors();
    } catch (const db::DbError &e) {
        feedback::msgBox(errortext::procedure(e, errortext::inForm(QStringLiteral("InitializeDatabase"))),
                         Buttons::OkOnly, Icon::Critical);
    }
}

void CatalogueSession::EndProgram()
{
    // Every step is tried, whatever the one before did.
    for (SessionPart *part : m_parts)
        part->closeCatalogue();
    try {
        m_connection.close();
    } catch (...) {
    }
    feedback::setBusyPointer(false);
    EndProcess();
}
