#pragma once

#include <QString>

namespace db { class DbError; }

// The error reports the windows show, built in one place.
namespace errortext {

// "Error " & number & " (" & description & ending
QString procedure(int number, const QString &description, const QString &ending);
QString procedure(const db::DbError &e, const QString &ending);
// ") in procedure <name> of Form '<form>'"
QString inForm(const QString &procedureName, const QString &form = QStringLiteral("FrmMain"));
// "Error#: " & number & " - " & description
QString numbered(int number, const QString &description);
// "Error " & number & " " & description
QString plain(int number, const QString &description);

} // namespace errortext
