#pragma once

#include "db/Recordset.h"
#include "session/SessionPart.h"

#include <QString>

#include <optional>

// The title printed on reports: the one row of table ReportTitle, open while
// its editor is.
class ReportTitle : public SessionPart {
public:
    explicit ReportTitle(SessionHost &host) : m_host(host) {}

    // Opens the report title's row; nothing when the table is empty. Throws DbError.
    std::optional<QString> OpenReportTitle();
    // Stores the title; true when it was added as the table's first row. Throws DbError.
    bool StoreReportTitle(const QString &title);
    void CloseReportTitle();
    bool isOpen() const { return m_title.isOpen(); }

    void closeCatalogue() override;
    void noteOpenForReopen() override { m_reopen = m_title.isOpen(); }
    void reopenCatalogue() override;

private:
    SessionHost &m_host;
    db::Recordset m_title; // ReportTitleRecordset
    bool m_reopen = false;
};
