#include "session/ReportTitle.h"

#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Statements.h"
#include "session/Steps.h"

using steps::skipping;

void ReportTitle::closeCatalogue()
{
    try {
        m_title.close();
    } catch (...) {
    }
}

void ReportTitle::reopenCatalogue()
{
    if (m_reopen)
        skipping([&] {
            m_title.open(m_host.connection(), db::sql::kReportTitle, db::CursorType::Dynamic, db::LockType::Optimistic);
        });
}

std::optional<QString> ReportTitle::OpenReportTitle()
{
    m_host.catchUpWithFile();
    m_title.open(m_host.connection(), db::sql::kReportTitle, db::CursorType::Dynamic, db::LockType::Optimistic);
    if (m_title.bof() && m_title.eof())
        return std::nullopt;
    return m_title.value(QStringLiteral("Title")).toString();
}

bool ReportTitle::StoreReportTitle(const QString &title)
{
    m_host.catchUpWithFile();
    db::Recordset &rs = m_title;
    const QString again = QStringLiteral("Another program stored a report title after this window showed it; "
                                         "nothing was written. Click Update again to store yours over it.");
    const bool adding = rs.bof() && rs.eof();
    try {
        if (adding) {
            // Added only while the table is still empty: a title another copy
            // stored meanwhile is not left behind a second row.
            rs.requery();
            if (!(rs.bof() && rs.eof()))
                throw db::DbError(db::ErrRowChanged, again);
            rs.addNew();
        }
        rs.setValue(QStringLiteral("Title"), title);
        rs.update();
    } catch (const db::DbError &e) {
        skipping([&] { rs.cancelUpdate(); });
        if (!e.isConflict())
            throw;
        skipping([&] { rs.requery(); }); // the next Update writes over what is stored now
        throw db::DbError(e.number(), again);
    }
    return adding;
}

void ReportTitle::CloseReportTitle()
{
    m_title.close();
}
