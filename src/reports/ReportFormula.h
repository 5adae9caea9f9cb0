#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The report engine's small formula language: sort fields ("+{Main.Title}"),
// formula settings ("TxtTitle = 'View by Title'") and selection formulas
// ("{Main.Actor1} >= 'A' AND {Main.Actor1} <= 'Cz'"). Anything outside it is
// refused with an EngineError; nothing parsed here is ever pasted into SQL:
// column names come back in the catalogue's own spelling, values as texts to bind.
namespace reports {

enum class Compare { GreaterOrEqual, LessOrEqual, Equal };

struct Condition {
    QString column;  // as table Main spells it
    Compare op = Compare::Equal;
    QString value;   // the literal, quotes removed and '' made one quote
};

struct SortKey {
    QString column;
    bool ascending = true;
};

struct FormulaSetting {
    QString name;    // as written; matched to the template's formula fields without regard to case
    QString text;
};

// columns: the columns of table Main. An empty or blank formula selects everything.
QList<Condition> parseSelection(const QString &formula, const QStringList &columns);
SortKey parseSortField(const QString &field, const QStringList &columns);
FormulaSetting parseFormula(const QString &formula);

// The column of `columns` equal to name without regard to case, or an empty string.
QString canonicalColumn(const QString &name, const QStringList &columns);

} // namespace reports
