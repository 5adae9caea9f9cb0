#include "session/OptionStore.h"

#include "app/ErrorText.h"
#include "app/Feedback.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Recordset.h"
#include "db/Statements.h"

#include <cmath>

OptionStore::OptionStore(db::Connection &connection, QObject *parent) : QObject(parent), m_connection(connection)
{
}

void OptionStore::setAutoAddActor(bool on)
{
    m_options.autoAddActor = on;
    emit optionsChanged();
}

void OptionStore::setBookmarkOption(bool on)
{
    m_options.bookmark = on;
    emit optionsChanged();
}

void OptionStore::setFullReport(bool on)
{
    m_options.fullReport = on;
    emit optionsChanged();
}

void OptionStore::GetOptions()
{
    bool Options::*const flags[] = {&Options::autoAddActor, &Options::bookmark, &Options::fullReport};
    try {
        for (int n = 1; n <= 3; ++n) {
            db::Recordset OptionsRecordset;
            OptionsRecordset.open(m_connection, db::sql::kOption, db::CursorType::ForwardOnly,
                                  db::LockType::ReadOnly, {n});
            const QVariant v = OptionsRecordset.value(QStringLiteral("optValue"));
            // "-1" is on, "0" off; any other number counts as on, and the words
            // True and False (any case) as themselves, as a Boolean conversion takes them.
            const QString text = v.toString().trimmed();
            bool ok = false;
            const double number = text.toDouble(&ok);
            ok = ok && std::isfinite(number); // "nan" and "inf" are no numbers here
            bool on = number != 0;
            if (!ok && (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0
                        || text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)) {
                on = text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
                ok = true;
            }
            if (v.isNull() || !ok)
                throw db::DbError(13, QStringLiteral("Type mismatch"));
            m_options.*flags[n - 1] = on;
            emit optionsChanged();
        }
    } catch (const db::DbError &e) {
        feedback::msgBox(errortext::procedure(e, errortext::inForm(QStringLiteral("GetOptions"))));
    }
}

void OptionStore::SetOptions()
{
    const bool flags[] = {m_options.autoAddActor, m_options.bookmark, m_options.fullReport};
    try {
        for (int n = 1; n <= 3; ++n)
            m_connection.execute(db::sql::kSetOption, {flags[n - 1] ? QStringLiteral("-1") : QStringLiteral("0"), n});
    } catch (const db::DbError &e) {
        feedback::msgBox(errortext::procedure(e, errortext::inForm(QStringLiteral("SetOptions"))));
    }
}

bool OptionStore::browseAsCovers()
{
    try {
        db::Recordset rs;
        rs.open(m_connection, db::sql::kOption, db::CursorType::ForwardOnly, db::LockType::ReadOnly,
                {db::sql::kBrowseAsCoversOption});
        return !rs.eof() && rs.value(QStringLiteral("optValue")).toString().trimmed() == QLatin1String("-1");
    } catch (const db::DbError &) {
        return false;
    }
}

void OptionStore::setBrowseAsCovers(bool on)
{
    try {
        m_connection.execute(db::sql::kStoreOption,
                             {db::sql::kBrowseAsCoversOption, on ? QStringLiteral("-1") : QStringLiteral("0")});
    } catch (const db::DbError &) {
        // A view's preference is not worth a message: the window still shows what was asked.
    }
}
