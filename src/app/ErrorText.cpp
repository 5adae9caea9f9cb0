#include "app/ErrorText.h"

#include "db/DbError.h"

namespace errortext {

QString procedure(int number, const QString &description, const QString &ending)
{
    return QStringLiteral("Error ") + QString::number(number) + QStringLiteral(" (") + description + ending;
}

QString procedure(const db::DbError &e, const QString &ending)
{
    return procedure(e.number(), e.description(), ending);
}

QString inForm(const QString &procedureName, const QString &form)
{
    return QStringLiteral(") in procedure %1 of Form '%2'").arg(procedureName, form);
}

QString plain(int number, const QString &description)
{
    return QStringLiteral("Error ") + QString::number(number) + QLatin1Char(' ') + description;
}

QString numbered(int number, const QString &description)
{
    return QStringLiteral("Error#: ") + QString::number(number) + QStringLiteral(" - ") + description;
}

} // namespace errortext
