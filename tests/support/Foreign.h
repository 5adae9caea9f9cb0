// Another program's own connection to a catalogue, for the tests that need a
// file changed or held from outside The Reelquist.
#pragma once

#include "db/Collation.h"

#include <QString>
#include <QStringList>

#include <sqlite3.h>

namespace testsupport {

// Plain SQLite with the catalogue's text comparison loaded, as a user of the
// extension has it.
class Foreign {
public:
    explicit Foreign(const QString &path)
    {
        sqlite3_open_v2(path.toUtf8().constData(), &m_h, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_busy_timeout(m_h, 3000);
        db::registerCatalogueFunctions(m_h);
    }
    ~Foreign() { sqlite3_close_v2(m_h); }
    Foreign(const Foreign &) = delete;
    Foreign &operator=(const Foreign &) = delete;

    bool exec(const char *sql) { return sqlite3_exec(m_h, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }
    // The first column of every row, "|" apart.
    QString text(const char *sql)
    {
        sqlite3_stmt *st = nullptr;
        QStringList rows;
        if (sqlite3_prepare_v2(m_h, sql, -1, &st, nullptr) == SQLITE_OK)
            while (sqlite3_step(st) == SQLITE_ROW)
                rows << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        return rows.join(QLatin1Char('|'));
    }
    sqlite3 *handle() const { return m_h; }

private:
    sqlite3 *m_h = nullptr;
};

} // namespace testsupport
