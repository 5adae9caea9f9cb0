#include "db/DbError.h"

namespace db {

DbError::DbError(int number, const QString &description)
    : std::runtime_error(description.toStdString()), m_number(number), m_description(description)
{
}

DbError DbError::noCurrentRow()
{
    return DbError(ErrNoCurrentRow,
                   QStringLiteral("Either BOF or EOF is True, or the current record has been deleted. "
                                  "Requested operation requires a current record."));
}

DbError DbError::closed()
{
    return DbError(ErrClosed, QStringLiteral("Operation is not allowed when the object is closed."));
}

} // namespace db
