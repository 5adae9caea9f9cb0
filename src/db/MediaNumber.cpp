#include "db/MediaNumber.h"

#include <QRegularExpression>

#include <cmath>

namespace medianumber {

bool readsAsNumber(const QString &text)
{
    static const QRegularExpression number(
        QStringLiteral(R"(^\s*[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?\s*$)"));
    return number.match(text).hasMatch();
}

qint64 numericValue(const QString &text)
{
    static const QRegularExpression leading(QStringLiteral(R"(^\s*([+-]?\d+(\.\d*)?([eE][+-]?\d+)?))"));
    const auto m = leading.match(text);
    if (!m.hasMatch())
        return 0;
    bool ok = false;
    const double v = m.captured(1).toDouble(&ok);
    if (!ok || !std::isfinite(v) || std::fabs(v) > 9.0e15)
        return 0;
    // Whole part only: reading stops where a whole number cannot go on.
    return qint64(std::trunc(v));
}

QString sixDigitForm(const QString &text)
{
    if (!readsAsNumber(text))
        return text;
    const double v = text.trimmed().toDouble();
    if (!std::isfinite(v) || std::fabs(v) > 9.0e15)
        return text;
    // Halves round to even, like the old runtime's formatting did.
    const qint64 n = qint64(std::nearbyint(v));
    const QString digits = QString::number(n < 0 ? -n : n).rightJustified(6, QLatin1Char('0'));
    return n < 0 ? QLatin1Char('-') + digits : digits;
}

} // namespace medianumber
