#include "reports/ReportFormula.h"

#include "reports/EngineError.h"

namespace reports {
namespace {

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// Reads one formula from left to right; every refusal names the position
// (counted from 1) and what was expected there.
class Scanner {
public:
    Scanner(const QString &text, int errorNumber, const QString &what)
        : m_text(text), m_error(errorNumber), m_what(what)
    {
    }

    void skipSpace()
    {
        while (m_pos < m_text.size() && m_text.at(m_pos).isSpace())
            ++m_pos;
    }
    bool atEnd()
    {
        skipSpace();
        return m_pos >= m_text.size();
    }
    bool take(QLatin1String token)
    {
        skipSpace();
        if (QStringView(m_text).mid(m_pos).startsWith(token)) {
            m_pos += token.size();
            return true;
        }
        return false;
    }
    // A keyword, in any letter case, not run together with a following name.
    bool takeWord(QLatin1String word)
    {
        skipSpace();
        const QStringView rest = QStringView(m_text).mid(m_pos);
        if (!rest.startsWith(word, Qt::CaseInsensitive))
            return false;
        if (rest.size() > word.size() && isNameChar(rest.at(word.size())))
            return false;
        m_pos += word.size();
        return true;
    }
    QString name()
    {
        skipSpace();
        const qsizetype start = m_pos;
        while (m_pos < m_text.size() && isNameChar(m_text.at(m_pos)))
            ++m_pos;
        return m_text.mid(start, m_pos - start);
    }
    // {Main.Column}: the column in the catalogue's own spelling.
    QString field(const QStringList &columns)
    {
        skipSpace();
        const qsizetype start = m_pos;
        if (!take(QLatin1String("{")))
            fail(QStringLiteral("a field such as {Main.Title}"));
        const QString table = rawName();
        if (table.isEmpty() || !take(QLatin1String(".")))
            fail(QStringLiteral("a field such as {Main.Title}"));
        const QString column = rawName();
        if (column.isEmpty() || !take(QLatin1String("}")))
            fail(QStringLiteral("a field such as {Main.Title}"));
        const QString written = m_text.mid(start, m_pos - start);
        if (table.compare(QLatin1String("Main"), Qt::CaseInsensitive) != 0)
            throw EngineError(ErrField, QStringLiteral("%1: only fields of table Main can be reported.").arg(written));
        const QString canonical = canonicalColumn(column, columns);
        if (canonical.isEmpty())
            throw EngineError(ErrField, QStringLiteral("%1: table Main has no field %2.").arg(written, column));
        return canonical;
    }
    // 'text', a quote inside written twice.
    QString literal()
    {
        skipSpace();
        if (m_pos >= m_text.size() || m_text.at(m_pos) != QLatin1Char('\''))
            fail(QStringLiteral("a text in single quotes"));
        const qsizetype open = m_pos++;
        QString value;
        while (m_pos < m_text.size()) {
            const QChar c = m_text.at(m_pos++);
            if (c != QLatin1Char('\'')) {
                value.append(c);
                continue;
            }
            if (m_pos < m_text.size() && m_text.at(m_pos) == QLatin1Char('\'')) {
                value.append(c);
                ++m_pos;
                continue;
            }
            return value;
        }
        m_pos = open;
        fail(QStringLiteral("a closing quote for the text that starts here"));
    }
    [[noreturn]] void fail(const QString &expected) const
    {
        throw EngineError(m_error, QStringLiteral("%1 \"%2\": %3 expected at position %4.")
                                       .arg(m_what, m_text, expected)
                                       .arg(m_pos + 1));
    }

private:
    QString rawName()
    {
        const qsizetype start = m_pos;
        while (m_pos < m_text.size() && isNameChar(m_text.at(m_pos)))
            ++m_pos;
        return m_text.mid(start, m_pos - start);
    }

    const QString &m_text;
    int m_error;
    QString m_what;
    qsizetype m_pos = 0;
};

} // namespace

QString canonicalColumn(const QString &name, const QStringList &columns)
{
    for (const QString &c : columns)
        if (c.compare(name, Qt::CaseInsensitive) == 0)
            return c;
    return {};
}

QList<Condition> parseSelection(const QString &formula, const QStringList &columns)
{
    Scanner s(formula, ErrSelection, QStringLiteral("Selection formula"));
    QList<Condition> conditions;
    if (s.atEnd())
        return conditions;
    for (;;) {
        Condition c;
        c.column = s.field(columns);
        if (s.take(QLatin1String(">=")))
            c.op = Compare::GreaterOrEqual;
        else if (s.take(QLatin1String("<=")))
            c.op = Compare::LessOrEqual;
        else if (s.take(QLatin1String("=")))
            c.op = Compare::Equal;
        else
            s.fail(QStringLiteral("a comparison >=, <= or ="));
        c.value = s.literal();
        conditions.append(c);
        if (s.atEnd())
            return conditions;
        if (!s.takeWord(QLatin1String("AND")))
            s.fail(QStringLiteral("AND or the end of the formula"));
    }
}

SortKey parseSortField(const QString &field, const QStringList &columns)
{
    Scanner s(field, ErrSortField, QStringLiteral("Sort field"));
    SortKey key;
    if (s.take(QLatin1String("+")))
        key.ascending = true;
    else if (s.take(QLatin1String("-")))
        key.ascending = false;
    else
        s.fail(QStringLiteral("+ (ascending) or - (descending)"));
    key.column = s.field(columns);
    if (!s.atEnd())
        s.fail(QStringLiteral("the end of the sort field"));
    return key;
}

FormulaSetting parseFormula(const QString &formula)
{
    Scanner s(formula, ErrFormula, QStringLiteral("Formula"));
    FormulaSetting f;
    f.name = s.name();
    if (f.name.isEmpty() || f.name.at(0).isDigit())
        s.fail(QStringLiteral("the name of a formula field"));
    if (!s.take(QLatin1String("=")))
        s.fail(QStringLiteral("="));
    f.text = s.literal();
    if (!s.atEnd())
        s.fail(QStringLiteral("the end of the formula"));
    return f;
}

} // namespace reports
