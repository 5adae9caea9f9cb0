#pragma once

#include <QString>
#include <stdexcept>

namespace db {

// Error numbers the windows react to. They keep the numbering of the old
// database provider, because messages show them and users quote them.
enum ErrorNumber : int {
    ErrNoCurrentRow = 3021,        // BOF or EOF, or the current row was deleted
    ErrItemNotFound = 3265,        // no column of that name
    ErrNotUpdatable = 3251,        // the record set was opened read-only
    ErrClosed = 3704,              // operation on a closed record set or connection
    ErrBadArgument = 3001,         // bookmark of another table, unknown option ...
    ErrUnspecified = -2147467259,  // the provider's catch-all: open and write failures
    // A write found the row no longer as it was read: another program changed
    // it, or deleted it (its row id may since belong to another entry).
    ErrRowChanged = 3197,
    ErrRowDeleted = 3167,
};

// One failure of the catalogue layer: a number and a text for the user.
class DbError : public std::runtime_error {
public:
    DbError(int number, const QString &description);

    int number() const { return m_number; }
    const QString &description() const { return m_description; }
    bool isNoCurrentRow() const { return m_number == ErrNoCurrentRow; }
    // Another program changed or deleted the row since it was read: nothing was written.
    bool isConflict() const { return m_number == ErrRowChanged || m_number == ErrRowDeleted; }

    static DbError noCurrentRow();
    static DbError closed();

private:
    int m_number;
    QString m_description;
};

} // namespace db
