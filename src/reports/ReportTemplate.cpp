/*
 * Turns the text of a report template into a Template. loadTemplate reads the file (size cap,
 * UTF-8 check, byte order mark dropped) and passes the text to parseTemplate, which runs a
 * one-shot Parser. The Parser splits each line into tokens, requires the first non-empty line to
 * hold the magic word and version, then sends each further line by its first word to the font,
 * formula, header/footer, column or detail handling, which all append to the Template it owns.
 * Names are resolved as each line is read, so formulas and columns must be declared on lines above
 * the texts and detail rows that use them. Every failure throws EngineError ErrTemplate, naming
 * the path and, past the magic line, the line number.
 */
#include "reports/ReportTemplate.h"

#include "db/MainTable.h"

#include "reports/EngineError.h"
#include "reports/ReportFormula.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>

namespace reports {
namespace {

const QLatin1String kMagic("REELQUIST-REPORT");
constexpr int kVersion = 1;
// Checked against the file's size before anything is read: anything over 1048576 bytes is refused
// unread.
constexpr qint64 kLargestTemplate = 1024 * 1024; // a template is a page of text, never megabytes

// quoted tells a keyword apart from a text: "bold" in double quotes is a text, never the bold
// option, and only a quoted text may hold spaces, # or a doubled quote.
struct Token {
    QString text;
    bool quoted = false;
};

// One Parser reads one text: m_t fills up line by line, m_line is the number used in messages, and
// m_seenMagic stays set, so an instance is not reused.
class Parser {
public:
    Parser(const QString &path, const QStringList &mainColumns) : m_columns(mainColumns)
    {
        m_t.path = path;
    }

    Template parse(const QString &text)
    {
        // Splits on \n only; tokenize drops a trailing \r, so CRLF files read the same. m_line
        // counts every line from 1, blank and comment lines included, so messages match an
        // editor's numbering.
        const QStringList lines = text.split(QLatin1Char('\n'));
        for (int i = 0; i < lines.size(); ++i) {
            m_line = i + 1;
            QList<Token> tokens = tokenize(lines.at(i));
            // Blank and comment-only lines are skipped even before the magic line, so the magic
            // only has to be on the first line that holds anything.
            if (tokens.isEmpty())
                continue;
            if (!m_seenMagic) {
                magic(tokens);
                continue;
            }
            statement(tokens);
        }
        // An empty text, or one of only comments, ends here without ever reaching magic().
        if (!m_seenMagic)
            throw EngineError(ErrTemplate, QStringLiteral("%1 is not a report template: its first line must be \"%2 %3\".")
                                               .arg(m_t.path, kMagic).arg(kVersion));
        // A template with a header and columns but no detail item is still refused.
        if (m_t.detail.isEmpty())
            throw EngineError(ErrTemplate, QStringLiteral("%1 has no detail line: it would print nothing for the entries.")
                                               .arg(m_t.path));
        return m_t;
    }

private:
    // [[noreturn]] lets callers such as placeholder() end on a call to fail() without a return
    // statement after it.
    [[noreturn]] void fail(const QString &what) const
    {
        // One arg() call: a % in the path must not be taken for a placeholder.
        throw EngineError(ErrTemplate, QStringLiteral("%1, line %2: %3").arg(m_t.path, QString::number(m_line), what));
    }

    // Example: header "Page {PageNumber}" size 8 # note gives the tokens header, the quoted Page
    // {PageNumber}, size and 8; the comment is dropped.
    QList<Token> tokenize(QString line) const
    {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        QList<Token> tokens;
        qsizetype i = 0;
        while (i < line.size()) {
            const QChar c = line.at(i);
            if (c.isSpace()) {
                ++i;
            } else if (c == QLatin1Char('#')) {
                // A # outside quotes ends the line; inside quotes the inner loop consumes it as
                // text.
                break;
            } else if (c == QLatin1Char('"')) {
                Token t{QString(), true};
                ++i;
                bool closed = false;
                while (i < line.size()) {
                    if (line.at(i) == QLatin1Char('"')) {
                        // A doubled quote inside a text stands for one quote: "say ""hi""" reads
                        // as say "hi".
                        if (i + 1 < line.size() && line.at(i + 1) == QLatin1Char('"')) {
                            t.text.append(QLatin1Char('"'));
                            i += 2;
                            continue;
                        }
                        ++i;
                        closed = true;
                        break;
                    }
                    t.text.append(line.at(i++));
                }
                // The inner loop reached the end of the line without a closing quote; texts never
                // run over lines.
                if (!closed)
                    fail(QStringLiteral("a text in double quotes is not closed."));
                tokens.append(t);
            } else {
                const qsizetype start = i;
                // A bare word ends at a space, a quote or a #, so abc"def" gives the bare word abc
                // and then the quoted text def.
                while (i < line.size() && !line.at(i).isSpace() && line.at(i) != QLatin1Char('"')
                       && line.at(i) != QLatin1Char('#'))
                    ++i;
                tokens.append({line.mid(start, i - start), false});
            }
        }
        return tokens;
    }

    void magic(const QList<Token> &tokens)
    {
        // Exactly two tokens, the first bare; this refusal carries no line number, since the file
        // is not yet known to be a template.
        if (tokens.size() != 2 || tokens[0].quoted || tokens[0].text != kMagic)
            throw EngineError(ErrTemplate, QStringLiteral("%1 is not a report template: its first line must be \"%2 %3\".")
                                               .arg(m_t.path, kMagic).arg(kVersion));
        // The version is compared as text, so 01 or 1.0 is refused; it may be quoted. From here on
        // fail() adds the line number.
        if (tokens[1].text != QString::number(kVersion))
            fail(QStringLiteral("format version %1 is not known to this program (it reads version %2).")
                     .arg(tokens[1].text, QString::number(kVersion)));
        m_seenMagic = true;
    }

    // Keywords match in any letter case and never match a quoted token.
    static bool is(const Token &t, const char *word)
    {
        return !t.quoted && t.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }

    double number(const QList<Token> &tokens, qsizetype i, double low, double high, const char *what) const
    {
        if (i >= tokens.size() || tokens[i].quoted)
            fail(QStringLiteral("%1 expected.").arg(QLatin1String(what)));
        bool ok = false;
        const double v = tokens[i].text.toDouble(&ok);
        // Written so that "nan", which compares false with everything, fails too.
        if (!ok || !(v >= low && v <= high))
            fail(QStringLiteral("%1 must be a number from %2 to %3, not %4.")
                     .arg(QLatin1String(what))
                     .arg(low)
                     .arg(high)
                     .arg(tokens[i].text));
        return v;
    }

    // size N, bold, italic, indent N (where allowed), in any order; the rest is returned.
    QList<Token> options(const QList<Token> &tokens, qsizetype from, TextStyle *style, double *indent) const
    {
        // Each option and its number are taken out; whatever is left keeps its order, for the
        // caller to check.
        QList<Token> rest;
        for (qsizetype i = from; i < tokens.size(); ++i) {
            const Token &t = tokens[i];
            if (is(t, "size")) {
                // ++i consumes the value token, so the loop continues after it; a missing value
                // fails inside number().
                style->points = number(tokens, ++i, 1, 144, "size");
            } else if (is(t, "bold")) {
                style->bold = true;
            } else if (is(t, "italic")) {
                style->italic = true;
            } else if (indent && is(t, "indent")) {
                *indent = number(tokens, ++i, 0, 500, "indent");
            } else {
                // When indent is null (band lines), "indent" is not an option and lands here,
                // where the caller refuses it as an unquoted word.
                rest.append(t);
            }
        }
        return rest;
    }

    // Band patterns (header and footer) have no current entry, so they may not name a column of
    // Main.
    enum class Where { Band, Detail };

    // Example: "Page {PageNumber} of {{x}}" compiles to Literal "Page ", PageNumber, Literal " of
    // {x}".
    Pattern pattern(const QString &text, Where where) const
    {
        Pattern out;
        QString literal;
        const auto flush = [&] {
            if (!literal.isEmpty())
                out.append({Segment::Literal, literal});
            literal.clear();
        };
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text.at(i);
            // Doubled braces are tested first, so }} is a literal before the lone } check can
            // refuse it.
            if ((c == QLatin1Char('{') || c == QLatin1Char('}')) && i + 1 < text.size() && text.at(i + 1) == c) {
                literal.append(c);
                ++i;
                continue;
            }
            if (c == QLatin1Char('}'))
                fail(QStringLiteral("a lone } in \"%1\"; write }} for the character itself.").arg(text));
            if (c != QLatin1Char('{')) {
                literal.append(c);
                continue;
            }
            // The first } after the { closes the name, so braces cannot nest; the name is trimmed,
            // so { Title } works.
            const qsizetype close = text.indexOf(QLatin1Char('}'), i + 1);
            if (close < 0)
                fail(QStringLiteral("a { without its } in \"%1\"; write {{ for the character itself.").arg(text));
            const QString name = text.mid(i + 1, close - i - 1).trimmed();
            // Flushing before the placeholder keeps literals and placeholders in their written
            // order.
            flush();
            out.append(placeholder(name, where));
            i = close;
        }
        flush();
        return out;
    }

    // Tried in this order: the three built-ins, declared formulas, then columns of Main, all
    // case-insensitively. statement() refuses formula names that clash, so the order decides
    // nothing for a valid file.
    Segment placeholder(const QString &name, Where where) const
    {
        if (name.compare(QLatin1String("ReportTitle"), Qt::CaseInsensitive) == 0)
            return {Segment::ReportTitle, {}};
        if (name.compare(QLatin1String("PageNumber"), Qt::CaseInsensitive) == 0)
            return {Segment::PageNumber, {}};
        if (name.compare(QLatin1String("PrintDate"), Qt::CaseInsensitive) == 0)
            return {Segment::PrintDate, {}};
        if (const FormulaField *f = m_t.formula(name))
            return {Segment::Formula, f->name};
        // An empty result is taken as "not a column"; otherwise it is stored in Main's spelling,
        // whatever case the template used.
        const QString column = canonicalColumn(name, m_columns);
        if (!column.isEmpty()) {
            if (where == Where::Band)
                fail(QStringLiteral("{%1} is a field of an entry; the page header and footer cannot show it.").arg(name));
            return {Segment::Column, column};
        }
        fail(QStringLiteral("{%1} is neither a field of table Main, nor a declared formula, nor ReportTitle, "
                            "PageNumber or PrintDate.")
                 .arg(name));
    }

    QString column(const Token &t) const
    {
        // A quoted token never names a column, even if its text matches one.
        const QString c = t.quoted ? QString() : canonicalColumn(t.text, m_columns);
        if (c.isEmpty())
            fail(QStringLiteral("%1 is not a field of table Main.").arg(t.text));
        return c;
    }

    // tokens[0] is header or footer. "rule" stands alone; "gap" takes millimetres 0..100; anything
    // else is options plus one to three quoted texts for left, centre and right, e.g. header
    // "{ReportTitle}" "" "Page {PageNumber}" bold.
    void band(QList<BandLine> &lines, const QList<Token> &tokens)
    {
        BandLine b;
        if (tokens.size() >= 2 && is(tokens[1], "rule")) {
            if (tokens.size() != 2)
                fail(QStringLiteral("\"rule\" takes nothing after it."));
            b.kind = BandLine::Rule;
        } else if (tokens.size() >= 2 && is(tokens[1], "gap")) {
            b.kind = BandLine::Gap;
            // number() runs before the count check, so a bare "gap" reports a missing number
            // rather than a wrong count.
            b.mm = number(tokens, 2, 0, 100, "gap (millimetres)");
            if (tokens.size() != 3)
                fail(QStringLiteral("\"gap\" takes one number."));
        } else {
            const QList<Token> texts = options(tokens, 1, &b.style, nullptr);
            if (texts.isEmpty() || texts.size() > 3)
                fail(QStringLiteral("one to three texts in double quotes expected (left, centre, right)."));
            for (const Token &t : texts)
                if (!t.quoted)
                    fail(QStringLiteral("%1 is not understood here; texts go in double quotes.").arg(t.text));
            b.left = pattern(texts[0].text, Where::Band);
            if (texts.size() > 1)
                b.centre = pattern(texts[1].text, Where::Band);
            if (texts.size() > 2)
                b.right = pattern(texts[2].text, Where::Band);
        }
        lines.append(b);
    }

    void detail(const QList<Token> &tokens)
    {
        if (tokens.size() < 2)
            fail(QStringLiteral("\"detail\" needs row, line, text, gap or rule."));
        DetailItem d;
        const Token &kind = tokens[1];
        if (is(kind, "row") || is(kind, "rule")) {
            d.kind = is(kind, "row") ? DetailItem::Row : DetailItem::Rule;
            if (tokens.size() != 2)
                fail(QStringLiteral("\"detail %1\" takes nothing after it.").arg(kind.text));
            // Columns declared on lines below this one do not count.
            if (d.kind == DetailItem::Row && m_t.columns.isEmpty())
                fail(QStringLiteral("\"detail row\" needs the columns declared before it."));
            // The columns line up with their headings: a cover cannot narrow them.
            if (d.kind == DetailItem::Row && besideCover())
                fail(QStringLiteral("\"detail row\" cannot follow a cover printed beside the entry; put the cover "
                                    "after it."));
        } else if (is(kind, "gap")) {
            d.kind = DetailItem::Gap;
            d.mm = number(tokens, 2, 0, 100, "gap (millimetres)");
            if (tokens.size() != 3)
                fail(QStringLiteral("\"detail gap\" takes one number."));
        } else if (is(kind, "line")) {
            d.kind = DetailItem::Line;
            const QList<Token> texts = options(tokens, 2, &d.style, &d.indentMm);
            if (texts.size() != 1 || !texts[0].quoted)
                fail(QStringLiteral("\"detail line\" takes one text in double quotes."));
            d.pattern = pattern(texts[0].text, Where::Detail);
        } else if (is(kind, "text")) {
            d.kind = DetailItem::Text;
            if (tokens.size() < 3)
                fail(QStringLiteral("\"detail text\" needs a field of table Main."));
            d.column = column(tokens[2]);
            if (!options(tokens, 3, &d.style, &d.indentMm).isEmpty())
                fail(QStringLiteral("\"detail text\" takes only size, bold, italic and indent after its field."));
        } else if (is(kind, "cover")) {
            d.kind = DetailItem::Cover;
            // A cover's height is its first argument, 5..250 mm.
            d.mm = number(tokens, 2, 5, 250, "cover height (millimetres)");
            QList<Token> rest = options(tokens, 3, &d.style, &d.indentMm);
            // "beside" must be the last word. Options are gathered first only so that size, bold
            // or italic can be refused on the next check.
            if (!rest.isEmpty() && !rest.last().quoted && is(rest.last(), "beside")) {
                d.beside = true;
                rest.removeLast();
            }
            // A cover prints no text, so any text style is refused; indent is allowed only for a
            // cover not beside the entry.
            if (!rest.isEmpty() || d.style.points > 0 || d.style.bold || d.style.italic || (d.beside && d.indentMm > 0))
                fail(QStringLiteral("\"detail cover\" takes its height and, after it, indent or beside."));
            // besideCover() sees only items already appended, so a second beside cover anywhere
            // below the first is refused.
            if (d.beside && besideCover())
                fail(QStringLiteral("An entry has room for one cover beside it."));
        } else {
            fail(QStringLiteral("\"detail %1\" is not known; use row, line, text, gap, rule or cover.").arg(kind.text));
        }
        m_t.detail.append(d);
    }

    bool besideCover() const
    {
        return std::any_of(m_t.detail.cbegin(), m_t.detail.cend(),
                           [](const DetailItem &d) { return d.kind == DetailItem::Cover && d.beside; });
    }

    // parse() never passes an empty token list here, so tokens[0] exists.
    void statement(const QList<Token> &tokens)
    {
        const Token &head = tokens[0];
        if (is(head, "font")) {
            // The family must be a non-blank quoted text; the size is 1..144 points.
            if (tokens.size() != 3 || !tokens[1].quoted || tokens[1].text.trimmed().isEmpty())
                fail(QStringLiteral("\"font\" takes a family in double quotes and a size in points."));
            m_t.fontFamily = tokens[1].text;
            m_t.fontPoints = number(tokens, 2, 1, 144, "font size");
        } else if (is(head, "formula")) {
            // The name is a bare word; the default text, if given, is quoted.
            if (tokens.size() < 2 || tokens.size() > 3 || tokens[1].quoted
                || (tokens.size() == 3 && !tokens[2].quoted))
                fail(QStringLiteral("\"formula\" takes a name and, in double quotes, the text it shows until set."));
            const QString name = tokens[1].text;
            if (!validName(name))
                fail(QStringLiteral("%1 is not a formula name (letters, digits and _, not starting with a digit).")
                         .arg(name));
            // A formula name may not match an earlier formula, a column of Main or a built-in, in
            // any case, so placeholder() never has two candidates.
            if (m_t.formula(name) || !canonicalColumn(name, m_columns).isEmpty()
                || name.compare(QLatin1String("ReportTitle"), Qt::CaseInsensitive) == 0
                || name.compare(QLatin1String("PageNumber"), Qt::CaseInsensitive) == 0
                || name.compare(QLatin1String("PrintDate"), Qt::CaseInsensitive) == 0)
                fail(QStringLiteral("the name %1 is already taken.").arg(name));
            // Without a default text the formula shows an empty string until the run sets it.
            m_t.formulas.append({name, tokens.size() == 3 ? tokens[2].text : QString()});
        } else if (is(head, "header")) {
            band(m_t.header, tokens);
        } else if (is(head, "footer")) {
            band(m_t.footer, tokens);
        } else if (is(head, "column")) {
            // A field (bare), a quoted heading and a width of 0.1..1000; widths 1 and 3 give the
            // two columns a quarter and three quarters of the line.
            if (tokens.size() != 4 || !tokens[2].quoted)
                fail(QStringLiteral("\"column\" takes a field, its heading in double quotes and its width."));
            Column c;
            c.column = column(tokens[1]);
            c.heading = tokens[2].text;
            c.width = number(tokens, 3, 0.1, 1000, "column width");
            m_t.columns.append(c);
        } else if (is(head, "detail")) {
            detail(tokens);
        } else {
            fail(QStringLiteral("\"%1\" is not known; a line starts with font, formula, header, footer, column or "
                                "detail.")
                     .arg(head.text));
        }
    }

    // isLetterOrNumber also accepts letters outside ASCII.
    static bool validName(const QString &name)
    {
        if (name.isEmpty() || name.at(0).isDigit())
            return false;
        for (QChar c : name)
            if (!c.isLetterOrNumber() && c != QLatin1Char('_'))
                return false;
        return true;
    }

    QStringList m_columns;
    Template m_t;
    int m_line = 0;
    bool m_seenMagic = false;
};

} // namespace

// Example: detail line "{Title}" followed by detail row over columns Title and Year gives Title,
// Year; Title is listed once.
QStringList Template::usedColumns() const
{
    QStringList out;
    const auto add = [&out](const QString &c) {
        if (!c.isEmpty() && !out.contains(c))
            out.append(c);
    };
    for (const DetailItem &d : detail) {
        // Each row item adds every declared column; duplicates fall away in add().
        if (d.kind == DetailItem::Row)
            for (const Column &c : columns)
                add(c.column);
        if (d.kind == DetailItem::Text)
            add(d.column);
        // A cover needs no printed column, yet the film id must be read to find it.
        if (d.kind == DetailItem::Cover)
            add(QLatin1String(db::kFilmId)); // the film's cover is found by its identity
        // The parser fills pattern only for Line items, so only those add here.
        for (const Segment &s : d.pattern)
            if (s.kind == Segment::Column)
                add(s.text);
    }
    return out;
}

// A linear, case-insensitive search; the pointer refers into formulas and is valid only while that
// list is not changed.
const FormulaField *Template::formula(const QString &name) const
{
    for (const FormulaField &f : formulas)
        if (f.name.compare(name, Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

Template parseTemplate(const QString &text, const QString &path, const QStringList &mainColumns)
{
    return Parser(path, mainColumns).parse(text);
}

Template loadTemplate(const QString &path, const QStringList &mainColumns)
{
    QFile file(path);
    // isFile() also refuses directories. The open error text is appended only when the file exists
    // and Qt gave a reason, so a missing file gets the plain message.
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        throw EngineError(ErrTemplate, QStringLiteral("The report template %1 cannot be opened%2.")
                                           .arg(path, file.errorString().isEmpty() || !QFileInfo::exists(path)
                                                          ? QString()
                                                          : QStringLiteral(": ") + file.errorString()));
    if (file.size() > kLargestTemplate)
        throw EngineError(ErrTemplate, QStringLiteral("%1 is too large to be a report template.").arg(path));
    const QByteArray bytes = file.readAll();
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(bytes);
    // hasError() is set for any byte sequence that is not valid UTF-8; such a file is refused
    // rather than read with replacement characters.
    if (utf8.hasError())
        throw EngineError(ErrTemplate, QStringLiteral("%1 is not a UTF-8 text file.").arg(path));
    // A leading byte order mark is dropped, or it would stick to the magic word and the first line
    // would not match.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return parseTemplate(text, path, mainColumns);
}

} // namespace reports
