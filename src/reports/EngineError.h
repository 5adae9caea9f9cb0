#pragma once

#include <QString>
#include <stdexcept>

namespace reports {

// Error numbers of the report engine. The report commands tell 20504 apart
// (a template that cannot be used); every other number is shown with its text.
enum EngineErrorNumber : int {
    ErrTemplate = 20504,   // the template file cannot be opened or read
    ErrSelection = 20510,  // the selection formula is outside the engine's grammar
    ErrField = 20511,      // a formula or sort field names no column of table Main
    ErrSortField = 20512,  // a sort field is outside the grammar
    ErrFormula = 20513,    // a formula is outside the grammar or names no formula field of the template
    ErrCatalogue = 20520,  // the catalogue could not be read
    ErrPrinter = 20525,    // no printer, or the printer could not print
    ErrOutput = 20530,     // an output file could not be written
    ErrPageRoom = 20535,   // the page has no room left for entries below header and footer
};

class EngineError : public std::runtime_error {
public:
    EngineError(int number, const QString &text)
        : std::runtime_error(text.toStdString()), m_number(number), m_text(text)
    {
    }
    int number() const { return m_number; }
    const QString &text() const { return m_text; }

private:
    int m_number;
    QString m_text;
};

} // namespace reports
