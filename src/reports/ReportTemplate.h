#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// A report template: a small line-based text file of the program's own
// (docs/report-templates.md). It says what the page header and footer show,
// which columns the entries are listed in and what each entry prints. Which
// entries, in which order, is the run's business, not the template's.
namespace reports {

struct TextStyle {
    double points = 0;  // 0: the template's font size
    bool bold = false;
    bool italic = false;
};

// A text with placeholders, compiled once when the template is read.
struct Segment {
    enum Kind { Literal, Column, ReportTitle, PageNumber, PrintDate, Formula };
    Kind kind = Literal;
    QString text;  // the literal, the column (Main's spelling) or the formula field name
};
using Pattern = QList<Segment>;

// One line of the page header or footer.
struct BandLine {
    enum Kind { Texts, Rule, Gap };
    Kind kind = Texts;
    TextStyle style;
    Pattern left, centre, right;
    double mm = 0;  // Gap
};

struct Column {
    QString column;   // Main's spelling
    QString heading;
    double width = 1; // share of the line, relative to the other columns
};

// One line, or run of lines, printed for every entry.
struct DetailItem {
    enum Kind { Row, Line, Text, Gap, Rule, Cover };
    Kind kind = Row;
    TextStyle style;
    Pattern pattern;  // Line
    QString column;   // Text
    double indentMm = 0;
    double mm = 0;    // Gap; Cover: its height
    bool beside = false; // Cover: at the right of the entry's lines after it, which it narrows
};

struct FormulaField {
    QString name;
    QString defaultText;
};

struct Template {
    QString path;
    QString fontFamily = QStringLiteral("Liberation Sans");
    double fontPoints = 9;
    QList<FormulaField> formulas;
    QList<BandLine> header, footer;
    QList<Column> columns;
    QList<DetailItem> detail;

    // The columns of Main the detail prints, each once, in first use order.
    QStringList usedColumns() const;
    // The declared formula field of that name (any letter case), or nullptr.
    const FormulaField *formula(const QString &name) const;
};

// Reads a template. mainColumns are the columns of table Main; the template
// may name no others. Any failure is EngineError 20504, naming the file and,
// for a mistake inside it, the line.
Template loadTemplate(const QString &path, const QStringList &mainColumns);
Template parseTemplate(const QString &text, const QString &path, const QStringList &mainColumns);

} // namespace reports
