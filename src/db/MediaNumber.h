#pragma once

#include <QString>

// Reading and writing media numbers: the owner's six-digit shelf numbers.
namespace medianumber {

// True when the whole text is one decimal number, blanks around it allowed,
// with an optional sign, decimal point and exponent. The empty text is not.
bool readsAsNumber(const QString &text);
// The number at the start of the text (leading blanks skipped); 0 when none.
qint64 numericValue(const QString &text);
// The six-digit form ("000042") of a text that reads as a number; any other
// text comes back unchanged.
QString sixDigitForm(const QString &text);

} // namespace medianumber
