#pragma once

#include "db/CsvTransfer.h"

#include <QObject>

#include <optional>

class Entries;
class Lookups;
class Progress;
class SessionHost;

// The commands that work on the whole catalogue for a while: Repair/Compact,
// Delete All Records and the CSV transfers. They show their steps through the
// session's Progress, and Esc (Progress::cancel) stops those that may stop.
class LongCommands : public QObject {
    Q_OBJECT
public:
    LongCommands(SessionHost &host, Entries &entries, Lookups &lookups, Progress &progress,
                 QObject *parent = nullptr);

    // interactive: asks first and says when it is done.
    void RepairDatabase(bool interactive);
    // True when the command ran to its end (not declined, not on an empty catalogue).
    bool DeleteAllRecords();
    // Writes the shown set (the catalogue in view order, or the criteria
    // search's entries) to a CSV file, with progress; Esc stops it and leaves
    // no file. A failure is reported; false then, and when stopped.
    bool ExportCsv(const QString &path, const db::csv::ExportOptions &options = {});
    // Imports a file as planned, with progress and Esc, all rows or none. A
    // trial run stores nothing. After a real import the window shows the first
    // imported entry. A failure is reported; nothing then.
    std::optional<db::csv::ImportSummary> ImportCsv(const db::csv::ImportPlan &plan, bool trial);

signals:
    // A short message for the status line.
    void message(const QString &text);

private:
    db::csv::Progress csvProgress(qint64 total);

    SessionHost &m_host;
    Entries &m_entries;
    Lookups &m_lookups;
    Progress &m_progress;
};
