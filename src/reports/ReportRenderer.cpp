#include "reports/ReportRenderer.h"

#include "db/Connection.h"
#include "db/Covers.h"
#include "db/DbError.h"
#include "db/FileSync.h"
#include "db/MainTable.h"
#include "db/OwnFiles.h"
#include "db/Statements.h"
#include "reports/ReportFormula.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QLocale>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPrinter>
#include <QPdfWriter>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTextLayout>

#include <functional>
#include <climits>
#include <map>
#include <tuple>

namespace reports {
namespace {

const char *sqlOperator(Compare op)
{
    switch (op) {
    case Compare::GreaterOrEqual: return ">=";
    case Compare::LessOrEqual: return "<=";
    case Compare::Equal: break;
    }
    return "=";
}

QSqlDatabase catalogueOf(const QString &connectionName)
{
    const QSqlDatabase db = QSqlDatabase::database(connectionName, false);
    if (!db.isValid() || !db.isOpen())
        throw EngineError(ErrCatalogue, QStringLiteral("The catalogue is not open."));
    return db;
}

[[noreturn]] void catalogueFailed(const QSqlQuery &q, const QString &what)
{
    const QSqlError e = q.lastError();
    const QString text = (e.databaseText().isEmpty() ? e.text() : e.databaseText()).trimmed();
    throw EngineError(ErrCatalogue, QStringLiteral("%1: %2").arg(what, text));
}

// Every page starts from this state, whatever it is painted on: black ink,
// nothing filled, the desktop's default font until the report sets its own.
void startPageState(QPainter &painter)
{
    painter.setPen(QPen(Qt::black, 0));
    painter.setBrush(Qt::NoBrush);
    painter.setBackgroundMode(Qt::TransparentMode);
    painter.setOpacity(1);
    painter.setFont(QFont());
}

// One line of an entry, measured and ready to paint.
struct Line {
    enum Kind { Cells, Text, Rule, Gap, Picture };
    Kind kind = Text;
    double height = 0;
    const QFont *font = nullptr;
    double ascent = 0;
    double indent = 0;
    double right = 0;   // Text, Rule: the width left free at the right (a cover beside)
    QStringList cells;  // Cells: one per column; Text: one
    QImage picture;     // Picture: drawn at the indent, `height` tall
    double beside = 0;  // Picture beside the lines after it: its height (`height` is then 0)
};

// Lays pages out one after another with the measures of a page layout, the
// same whatever the pages are painted on. The wanted pages are painted on a
// paged device (a printer, a PDF file), one after another, or each into a
// picture of its own that onPage gets once the page is complete.
class PageWriter {
public:
    // paint false: nothing is painted, the pages are only laid out.
    PageWriter(const PreparedReport &r, const QPageLayout &layout, int firstPage, int lastPage, bool paint = true,
               QPagedPaintDevice *device = nullptr, int beginError = ErrPrinter)
        : m_r(r), m_t(r.tmpl), m_layout(layout), m_measure(layout), m_paint(paint), m_paged(device),
          m_first(std::max(1, firstPage)), m_last(lastPage)
    {
        for (int i = 0; i < m_r.selected.size(); ++i)
            m_index.insert(m_r.selected[i], i);
        if (m_paint && m_paged) {
            if (!m_painter.begin(m_paged))
                throw EngineError(beginError, beginError == ErrOutput
                                                  ? QStringLiteral("The report could not be written to its file.")
                                                  : QStringLiteral("The printer could not be started."));
            // Lengths are the layout's pixels; a font is sized so that it
            // comes out at its size in those pixels on the device.
            m_deviceScale = qreal(m_paged->logicalDpiY()) / kLayoutResolution;
            m_fontScale = 1 / m_deviceScale;
        }
        const QPaintDevice &measure = m_measure;
        m_dpmm = measure.logicalDpiY() / 25.4;
        m_width = measure.width();
        m_height = measure.height();
        m_base = font({});
        m_headingFont = font({0, true, false});
        layColumns();
        m_headerHeight = bandHeight(m_t.header);
        if (!m_t.columns.isEmpty())
            m_headerHeight += lineSpacing(m_headingFont) + ruleHeight();
        m_footerHeight = bandHeight(m_t.footer);
        m_bodyTop = m_headerHeight;
        m_bodyBottom = m_height - m_footerHeight;
        if (m_bodyBottom - m_bodyTop < lineSpacing(m_base))
            throw EngineError(ErrPageRoom, QStringLiteral("The page has no room for entries below the header "
                                                          "and above the footer of %1.")
                                               .arg(QFileInfo(m_t.path).fileName()));
    }

    // Called as each page begins, with the entry (counted from the first one
    // fed) and the line of it the page begins with.
    std::function<void(qint64 entry, int line)> onPageStart;
    // Called with each wanted page once it is painted.
    std::function<void(const PagePicture &page)> onPage;

    // Begins with page `page`; its first entry starts at line `skipLines`.
    void start(int page = 1, int skipLines = 0)
    {
        m_page = page - 1;
        m_skip = skipLines;
        startPage();
    }

    // Lays out (and paints, on wanted pages) one entry, the columns in the
    // report's order; false once the wanted pages are done.
    bool feed(const QStringList &values)
    {
        if (m_stopped)
            return false;
        ++m_result.rows;
        m_block.clear();
        entryLines(values, m_index, m_block);
        const int from = std::min<int>(m_skip, int(m_block.size()));
        m_skip = 0;
        m_line = 0;
        double total = 0;
        for (const Line &l : std::as_const(m_block))
            total += l.height;
        // An entry stays on one page unless it is taller than a page.
        if (m_y + total > m_bodyBottom && m_y > m_bodyTop && !nextPage())
            return false;
        for (int i = from; i < m_block.size(); ++i) {
            const Line &l = m_block[i];
            m_line = i;
            if (m_y + l.height > m_bodyBottom && m_y > m_bodyTop && !nextPage())
                return false;
            paintLine(l);
            m_y += l.height;
        }
        ++m_entry;
        m_line = 0;
        return !m_stopped;
    }

    // Ends the last page when the entries ran out before the wanted pages did.
    RenderResult finish()
    {
        if (!m_stopped)
            finishPage();
        if (m_painter.isActive())
            m_painter.end();
        return m_result;
    }

    // Lays out and paints the rows the query gives; stops after the last wanted page.
    RenderResult run(QSqlQuery &q, const RenderProgress &progress = {})
    {
        QStringList values(m_r.selected.size());
        start();
        while (!m_stopped && q.next()) {
            for (int i = 0; i < values.size(); ++i)
                values[i] = q.value(i).toString();
            if (!feed(values))
                break;
            if (progress && !progress(m_result.painted, m_result.rows)) {
                m_stopped = true;
                m_result.cancelled = true;
            }
        }
        if (q.lastError().isValid())
            catalogueFailed(q, QStringLiteral("The entries could not be read"));
        return finish();
    }

    int page() const { return m_page; }

private:
    void setFont(const QFont &f)
    {
        if (m_fontScale == 1) {
            m_painter.setFont(f);
            return;
        }
        QFont scaled = f;
        scaled.setPointSizeF(f.pointSizeF() * m_fontScale);
        m_painter.setFont(scaled);
    }
    QFont font(const TextStyle &s)
    {
        const auto key = std::make_tuple(s.points, s.bold, s.italic);
        auto it = m_fonts.find(key);
        if (it != m_fonts.end())
            return it->second;
        QFont f(m_t.fontFamily);
        f.setPointSizeF(s.points > 0 ? s.points : m_t.fontPoints);
        f.setBold(s.bold);
        f.setItalic(s.italic);
        return m_fonts.emplace(key, f).first->second;
    }
    const QFont *fontRef(const TextStyle &s)
    {
        font(s);
        return &m_fonts.at(std::make_tuple(s.points, s.bold, s.italic));
    }
    double lineSpacing(const QFont &f) const
    {
        return QFontMetricsF(f, &m_device).lineSpacing();
    }
    double ruleHeight() const { return 2 * m_dpmm; }

    void layColumns()
    {
        double total = 0;
        for (const Column &c : m_t.columns)
            total += c.width;
        double x = 0;
        for (const Column &c : m_t.columns) {
            const double w = total > 0 ? c.width / total * m_width : 0;
            m_columnX.append(x);
            m_columnW.append(w);
            x += w;
        }
    }

    double bandHeight(const QList<BandLine> &band)
    {
        double h = 0;
        for (const BandLine &b : band)
            h += b.kind == BandLine::Rule ? ruleHeight()
                 : b.kind == BandLine::Gap ? b.mm * m_dpmm
                                           : lineSpacing(font(b.style));
        return h;
    }

    QString expand(const Pattern &p, const QStringList *values, const QHash<QString, int> *index) const
    {
        QString out;
        for (const Segment &s : p) {
            switch (s.kind) {
            case Segment::Literal: out += s.text; break;
            case Segment::Column:
                if (values && index)
                    out += values->value(index->value(s.text, -1));
                break;
            case Segment::ReportTitle: out += m_r.reportTitle; break;
            case Segment::PageNumber: out += QString::number(m_page); break;
            case Segment::PrintDate: out += printDateText(m_r.printDate); break;
            case Segment::Formula: out += m_r.formulaValues.value(s.text); break;
            }
        }
        return out;
    }

    void paintBand(const QList<BandLine> &band, double y)
    {
        for (const BandLine &b : band) {
            if (b.kind == BandLine::Gap) {
                y += b.mm * m_dpmm;
                continue;
            }
            if (b.kind == BandLine::Rule) {
                paintRule(y);
                y += ruleHeight();
                continue;
            }
            const QFont f = font(b.style);
            const double h = lineSpacing(f);
            if (m_painting)
                paintTexts(f, expand(b.left, nullptr, nullptr), expand(b.centre, nullptr, nullptr),
                           expand(b.right, nullptr, nullptr), y, h);
            y += h;
        }
    }

    // A header or footer line. The right text (the page number) keeps its
    // width, the centre one stays in the middle of the rest, and the left one
    // (the report title) gets the width before them: a text too long for its
    // room is cut with "..." instead of being printed over its neighbour.
    void paintTexts(const QFont &f, const QString &left, const QString &centre, const QString &right, double y,
                    double h)
    {
        const QFontMetricsF fm(f, &m_device);
        const double gap = 2 * m_dpmm;
        const QString rightText = fm.elidedText(right, Qt::ElideRight, m_width);
        const double rightWidth = right.isEmpty() ? 0 : fm.horizontalAdvance(rightText) + gap;
        const double centreRoom = std::max(0.0, m_width - 2 * rightWidth);
        const QString centreText = fm.elidedText(centre, Qt::ElideRight, centreRoom);
        const double leftRoom = centre.isEmpty()
                                    ? m_width - rightWidth
                                    : (m_width - fm.horizontalAdvance(centreText)) / 2 - gap;
        const QString leftText = fm.elidedText(left, Qt::ElideRight, std::max(0.0, leftRoom));
        setFont(f);
        const QRectF rect(0, y, m_width, h);
        const int flags = Qt::AlignTop | Qt::TextSingleLine;
        m_painter.drawText(rect, flags | Qt::AlignLeft, leftText);
        m_painter.drawText(rect, flags | Qt::AlignHCenter, centreText);
        m_painter.drawText(rect, flags | Qt::AlignRight, rightText);
    }

    void paintRule(double y, double right = 0)
    {
        if (!m_painting)
            return;
        m_painter.setPen(QPen(Qt::black, 0.25 * m_dpmm));
        m_painter.drawLine(QPointF(0, y + ruleHeight() / 2), QPointF(m_width - right, y + ruleHeight() / 2));
    }

    void paintCells(const QFont &f, const QStringList &cells, double y)
    {
        const QFontMetricsF fm(f, &m_device);
        const double pad = 2 * m_dpmm;
        setFont(f);
        for (int i = 0; i < cells.size() && i < m_columnX.size(); ++i) {
            const double w = std::max(0.0, m_columnW[i] - pad);
            m_painter.drawText(QPointF(m_columnX[i], y + fm.ascent()), fm.elidedText(cells[i], Qt::ElideRight, w));
        }
    }

    void startPage()
    {
        ++m_page;
        if (onPageStart)
            onPageStart(m_entry, m_line);
        m_painting = m_paint && m_page >= m_first && (m_last <= 0 || m_page <= m_last);
        if (m_painting) {
            if (m_paged) {
                // A device that fails says why when it is finished (a PDF
                // file on a full disk: when it is put in place).
                if (m_result.painted > 0)
                    m_paged->newPage();
                m_painter.resetTransform();
                m_painter.scale(m_deviceScale, m_deviceScale);
            } else {
                m_sheet = std::make_unique<PagePicture>(m_layout);
                if (!m_painter.begin(m_sheet.get()))
                    throw EngineError(ErrPrinter, QStringLiteral("The page could not be painted."));
            }
            startPageState(m_painter);
            ++m_result.painted;
        }
        ++m_result.pages;
        paintBand(m_t.header, 0);
        if (!m_t.columns.isEmpty()) {
            const double y = bandHeight(m_t.header);
            QStringList headings;
            for (const Column &c : m_t.columns)
                headings.append(c.heading);
            if (m_painting)
                paintCells(m_headingFont, headings, y);
            paintRule(y + lineSpacing(m_headingFont));
        }
        m_y = m_bodyTop;
    }

    void finishPage()
    {
        paintBand(m_t.footer, m_bodyBottom);
        if (m_painting && !m_paged) {
            m_painter.end();
            if (onPage)
                onPage(*m_sheet);
        }
        m_painting = false;
    }

    // Ends the page and starts the next one; false when the wanted pages are done.
    bool nextPage()
    {
        finishPage();
        if (m_last > 0 && m_page >= m_last) {
            m_stopped = true;
            return false;
        }
        startPage();
        return true;
    }

    void entryLines(const QStringList &values, const QHash<QString, int> &index, QList<Line> &out)
    {
        double right = 0; // taken by a cover beside the lines, with its margin
        int besideAt = -1;
        for (const DetailItem &d : m_t.detail) {
            switch (d.kind) {
            case DetailItem::Row: {
                Line l;
                l.kind = Line::Cells;
                l.font = &m_base;
                l.height = lineSpacing(m_base);
                for (const Column &c : m_t.columns)
                    l.cells.append(values.value(index.value(c.column, -1)));
                out.append(l);
                break;
            }
            case DetailItem::Line: {
                Line l;
                l.font = fontRef(d.style);
                const QFontMetricsF fm(*l.font, &m_device);
                l.height = fm.lineSpacing();
                l.ascent = fm.ascent();
                l.indent = d.indentMm * m_dpmm;
                l.cells.append(fm.elidedText(expand(d.pattern, &values, &index), Qt::ElideRight,
                                             std::max(0.0, m_width - l.indent - right)));
                out.append(l);
                break;
            }
            case DetailItem::Text:
                wrap(values.value(index.value(d.column, -1)), fontRef(d.style), d.indentMm * m_dpmm, right, out);
                break;
            case DetailItem::Gap: {
                Line l;
                l.kind = Line::Gap;
                l.height = d.mm * m_dpmm;
                out.append(l);
                break;
            }
            case DetailItem::Rule: {
                Line l;
                l.kind = Line::Rule;
                l.height = ruleHeight();
                l.right = right;
                out.append(l);
                break;
            }
            case DetailItem::Cover: {
                // The film's cover, its aspect kept; nothing when it has none.
                Line l;
                l.kind = Line::Picture;
                l.height = d.mm * m_dpmm;
                l.indent = d.indentMm * m_dpmm;
                l.picture = coverOf(values.value(index.value(QLatin1String(db::kFilmId), -1)).toLongLong(), l.height);
                if (l.picture.isNull())
                    break;
                if (d.beside) {
                    // At the right edge, at most half the width; the lines
                    // after it keep clear of it, 3 mm away.
                    const QSizeF size = QSizeF(l.picture.size()).scaled(QSizeF(m_width / 2, l.height),
                                                                        Qt::KeepAspectRatio);
                    l.indent = m_width - size.width();
                    l.beside = size.height();
                    l.height = 0;
                    right = size.width() + 3 * m_dpmm;
                    besideAt = int(out.size());
                }
                out.append(l);
                break;
            }
            }
        }
        if (besideAt >= 0) {
            // The entry is as tall as its cover at least; the gaps and rules
            // that close it come below the cover.
            int last = besideAt;
            for (int i = besideAt + 1; i < out.size(); ++i)
                if (out[i].kind != Line::Gap && out[i].kind != Line::Rule)
                    last = i;
            double beside = 0;
            for (int i = besideAt + 1; i <= last; ++i)
                beside += out[i].height;
            if (beside < out[besideAt].beside) {
                Line room;
                room.kind = Line::Gap;
                room.height = out[besideAt].beside - beside;
                out.insert(last + 1, room);
            }
            // A closing rule goes across the page again.
            for (int i = last + 1; i < out.size(); ++i)
                out[i].right = 0;
        }
    }

    // A field's text broken into lines of the width left after the indent.
    void wrap(const QString &text, const QFont *f, double indent, double right, QList<Line> &out)
    {
        if (text.trimmed().isEmpty())
            return;
        const double width = std::max(m_width - indent - right, 10 * m_dpmm);
        const QFontMetricsF fm(*f, &m_device);
        QString plain = text;
        plain.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
        for (const QString &paragraph : plain.split(QLatin1Char('\n'))) {
            Line l;
            l.font = f;
            l.indent = indent;
            l.ascent = fm.ascent();
            if (paragraph.isEmpty()) {
                l.height = fm.lineSpacing();
                l.cells = QStringList{QString()};
                out.append(l);
                continue;
            }
            QTextLayout layout(paragraph, *f, &m_device);
            layout.beginLayout();
            for (QTextLine tl = layout.createLine(); tl.isValid(); tl = layout.createLine()) {
                tl.setLineWidth(width);
                l.height = std::max(tl.height(), fm.lineSpacing());
                l.cells = QStringList{paragraph.mid(tl.textStart(), tl.textLength()).trimmed()};
                out.append(l);
            }
            layout.endLayout();
        }
    }

    QImage coverOf(qint64 filmId, double height)
    {
        if (filmId <= 0)
            return {};
        QSqlQuery q(QSqlDatabase::database(m_r.connectionName, false));
        q.prepare(db::sql::kCoverById);
        q.addBindValue(db::covers::kLargestInput);
        q.addBindValue(filmId);
        if (!q.exec() || !q.next())
            return {};
        // Decoded at twice the size it is drawn, enough for print.
        const int side = std::clamp(int(height * 2), 16, db::covers::kLongSide);
        return db::covers::decode(q.value(1).toByteArray(), QSize(side, side));
    }

    void paintLine(const Line &l)
    {
        if (!m_painting)
            return;
        switch (l.kind) {
        case Line::Picture: {
            const QSizeF size = QSizeF(l.picture.size())
                                    .scaled(QSizeF(m_width - l.indent, l.beside > 0 ? l.beside : l.height),
                                            Qt::KeepAspectRatio);
            m_painter.drawImage(QRectF(QPointF(l.indent, m_y), size), l.picture);
            break;
        }
        case Line::Cells: paintCells(*l.font, l.cells, m_y); break;
        case Line::Text:
            setFont(*l.font);
            m_painter.drawText(QPointF(l.indent, m_y + l.ascent), l.cells.value(0));
            break;
        case Line::Rule: paintRule(m_y, l.right); break;
        case Line::Gap: break;
        }
    }

    const PreparedReport &m_r;
    const Template &m_t;
    const QPageLayout m_layout;
    PagePicture m_measure;          // every length is measured on it
    QPaintDevice &m_device = m_measure;
    std::unique_ptr<PagePicture> m_sheet; // the page being painted, without a device
    bool m_paint;
    QPagedPaintDevice *m_paged;
    qreal m_deviceScale = 1, m_fontScale = 1;
    QPainter m_painter;
    QHash<QString, int> m_index;
    QList<Line> m_block;
    int m_skip = 0;
    qint64 m_entry = 0; // entries fed before the present one
    int m_line = 0;     // the present entry's line
    int m_first, m_last;
    double m_dpmm = 1;
    double m_width = 0, m_height = 0;
    std::map<std::tuple<double, bool, bool>, QFont> m_fonts;
    QFont m_base, m_headingFont;
    QList<double> m_columnX, m_columnW;
    double m_headerHeight = 0, m_footerHeight = 0, m_bodyTop = 0, m_bodyBottom = 0;
    double m_y = 0;
    int m_page = 0;
    bool m_painting = false;
    bool m_stopped = false;
    RenderResult m_result;
};

} // namespace

QString printDateText(const QDate &date)
{
    return QLocale().toString(date, QStringLiteral("d MMMM yyyy"));
}

// The catalogue's connection, refused when it is closed.
static QSqlDatabase openCatalogue(db::Connection &catalogue)
{
    QSqlDatabase db;
    try {
        db = catalogue.database();
    } catch (const db::DbError &) {
        throw EngineError(ErrCatalogue, QStringLiteral("The catalogue is not open."));
    }
    if (!db.isOpen())
        throw EngineError(ErrCatalogue, QStringLiteral("The catalogue is not open."));
    return db;
}

// The report's statements, checked once, and the report title read.
static void takeStatements(PreparedReport &r, QSqlDatabase &db, const db::sql::ReportStatements &statements,
                           const QString &unreadable)
{
    r.sql = statements.rows;
    r.keyedSql = statements.keyedRows;
    r.rowSql = statements.rowById;
    r.countSql = statements.count;
    QSqlQuery check(db);
    if (!check.prepare(r.sql))
        catalogueFailed(check, unreadable);
    QSqlQuery title(db);
    title.setForwardOnly(true);
    if (!title.exec(db::sql::kFirstReportTitle))
        catalogueFailed(title, QStringLiteral("The report title could not be read"));
    if (title.next())
        r.reportTitle = title.value(0).toString();
}

PreparedReport prepareReport(db::Connection &catalogue, const RunSettings &settings)
{
    QSqlDatabase db = openCatalogue(catalogue);
    const QSqlRecord mainRecord = db.record(QStringLiteral("Main"));
    QStringList columns;
    for (int i = 0; i < mainRecord.count(); ++i)
        columns.append(mainRecord.fieldName(i));
    if (columns.isEmpty())
        throw EngineError(ErrCatalogue, QStringLiteral("The catalogue has no table Main."));

    PreparedReport r;
    r.connectionName = db.connectionName();
    r.tmpl = loadTemplate(settings.templatePath, columns);
    r.printDate = settings.printDate;
    r.documentName = QFileInfo(settings.templatePath).fileName();

    for (const FormulaField &f : std::as_const(r.tmpl.formulas))
        r.formulaValues.insert(f.name, f.defaultText);
    for (const QString &text : settings.formulas) {
        if (text.trimmed().isEmpty())
            continue;
        const FormulaSetting f = parseFormula(text);
        const FormulaField *field = r.tmpl.formula(f.name);
        if (!field)
            throw EngineError(ErrFormula, QStringLiteral("Formula \"%1\": the template %2 has no formula field %3.")
                                              .arg(text, r.documentName, f.name));
        r.formulaValues.insert(field->name, f.text);
    }

    QList<db::sql::ReportOrder> order;
    for (const QString &text : settings.sortFields) {
        if (text.trimmed().isEmpty())
            continue;
        const SortKey k = parseSortField(text, columns);
        order.append({k.column, k.ascending});
    }

    QList<Condition> conditions;
    if (const std::optional<db::Range> &range = settings.selection) {
        const QString column = canonicalColumn(range->field, columns);
        if (column.isEmpty())
            throw EngineError(ErrField, QStringLiteral("The selection names no column %1 of table Main.").arg(range->field));
        conditions.append({column, Compare::GreaterOrEqual, range->from});
        conditions.append({column, Compare::LessOrEqual, range->to});
    }
    conditions.append(parseSelection(settings.selectionFormula, columns));
    QList<db::sql::ReportCondition> where;
    for (const Condition &c : std::as_const(conditions)) {
        where.append({c.column, sqlOperator(c.op)});
        r.params.append(c.value);
    }

    r.selected = r.tmpl.usedColumns();
    takeStatements(r, db, db::sql::report(r.selected, where, order), QStringLiteral("The entries could not be read"));
    return r;
}

PreparedReport prepareLoansReport(db::Connection &catalogue, const QString &templatePath, bool withHistory,
                                  const QDate &printDate)
{
    QSqlDatabase db = openCatalogue(catalogue);
    PreparedReport r;
    r.connectionName = db.connectionName();
    r.tmpl = loadTemplate(templatePath, db::sql::loanReportColumns());
    r.printDate = printDate;
    r.documentName = QFileInfo(templatePath).fileName();
    for (const FormulaField &f : std::as_const(r.tmpl.formulas))
        r.formulaValues.insert(f.name, f.defaultText);
    if (const FormulaField *title = r.tmpl.formula(QStringLiteral("TxtTitle")))
        r.formulaValues.insert(title->name, withHistory ? QStringLiteral("Films on Loan and Returned")
                                                        : QStringLiteral("Films on Loan"));
    r.selected = r.tmpl.usedColumns();
    takeStatements(r, db, db::sql::loansReport(r.selected, withHistory), QStringLiteral("The loans could not be read"));
    return r;
}

// The report's entries, read forward once.
static QSqlQuery openEntries(const PreparedReport &report)
{
    QSqlQuery q(catalogueOf(report.connectionName));
    q.setForwardOnly(true);
    if (!q.prepare(report.sql))
        catalogueFailed(q, QStringLiteral("The entries could not be read"));
    for (const QVariant &v : report.params)
        q.addBindValue(v);
    if (!q.exec())
        catalogueFailed(q, QStringLiteral("The entries could not be read"));
    return q;
}

RenderResult paintReport(const PreparedReport &report, QPagedPaintDevice &device, int firstPage, int lastPage,
                         int beginError, const RenderProgress &progress)
{
    QSqlQuery q = openEntries(report);
    PageWriter writer(report, device.pageLayout(), firstPage, lastPage, true, &device, beginError);
    return writer.run(q, progress);
}

RenderResult printReport(const PreparedReport &report, QPrinter &printer)
{
    // Printed to a file the print window named: never one of the catalogue's own.
    if (const QString refused = db::ownfiles::refusalToWrite(printer.outputFileName(), QStringLiteral("the report"));
        !refused.isEmpty())
        throw EngineError(ErrPrinter, refused);
    printer.setDocName(report.documentName);
    const bool range = printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0;
    return paintReport(report, printer, range ? printer.fromPage() : 1, range ? printer.toPage() : 0, ErrPrinter);
}

// ---- a page at a time ---------------------------------------------------------

PagePicture::PagePicture(const QPageLayout &layout)
    : m_width(layout.paintRectPixels(kLayoutResolution).width()),
      m_height(layout.paintRectPixels(kLayoutResolution).height()),
      m_widthMM(qRound(layout.paintRect(QPageLayout::Millimeter).width())),
      m_heightMM(qRound(layout.paintRect(QPageLayout::Millimeter).height())), m_dpiX(kLayoutResolution),
      m_dpiY(kLayoutResolution), m_physicalDpiX(kLayoutResolution), m_physicalDpiY(kLayoutResolution)
{
}

int PagePicture::metric(PaintDeviceMetric m) const
{
    // The page's own measures, so text is laid out the same for every device.
    switch (m) {
    case PdmWidth: return m_width;
    case PdmHeight: return m_height;
    case PdmWidthMM: return m_widthMM;
    case PdmHeightMM: return m_heightMM;
    case PdmDpiX: return m_dpiX;
    case PdmDpiY: return m_dpiY;
    case PdmPhysicalDpiX: return m_physicalDpiX;
    case PdmPhysicalDpiY: return m_physicalDpiY;
    default: break;
    }
    return QPicture::metric(m);
}

void playPage(QPainter &painter, const PagePicture &page)
{
    // A painter on a widget starts with the widget's text colour and font,
    // and a picture records only the changes made while it was painted.
    painter.save();
    startPageState(painter);
    painter.drawPicture(0, 0, page);
    painter.restore();
}

struct Pagination::State {
    PreparedReport report;
    QPageLayout layout;
    PageWriter writer;
    QSqlQuery rows;
    std::vector<qint64> ids;        // every entry's row id, in report order
    std::vector<PageStart> starts;  // where each page found so far begins
    qint64 total = -1;
    bool finished = false;
    QStringList values;

    State(const PreparedReport &r, const QPageLayout &l)
        : report(r), layout(l), writer(report, layout, INT_MAX, 0, false),
          rows(catalogueOf(r.connectionName))
    {
    }
};

Pagination::Pagination(const PreparedReport &report, const QPageLayout &layout)
    : d(std::make_unique<State>(report, layout))
{
    d->writer.onPageStart = [this](qint64 entry, int line) { d->starts.push_back({entry, line}); };
    d->rows.setForwardOnly(true);
    if (!d->rows.prepare(d->report.keyedSql))
        catalogueFailed(d->rows, QStringLiteral("The entries could not be read"));
    for (const QVariant &v : std::as_const(d->report.params))
        d->rows.addBindValue(v);
    if (!d->rows.exec())
        catalogueFailed(d->rows, QStringLiteral("The entries could not be read"));
    d->values = QStringList(d->report.selected.size());
    d->writer.start();
}

Pagination::~Pagination() = default;

bool Pagination::advance(qint64 maxEntries, int budgetMs)
{
    if (d->finished)
        return false;
    QElapsedTimer clock;
    clock.start();
    for (qint64 n = 0; maxEntries < 0 || n < maxEntries; ++n) {
        // The clock is read every few entries; reading it costs more than an entry.
        if (budgetMs > 0 && (n & 31) == 31 && clock.elapsed() >= budgetMs)
            return true;
        if (!d->rows.next()) {
            const bool failed = d->rows.lastError().isValid();
            d->finished = true;
            d->writer.finish();
            d->rows = QSqlQuery(); // the statement ends here, not when the window closes
            if (failed)
                throw EngineError(ErrCatalogue, QStringLiteral("The entries could not be read"));
            return false;
        }
        d->ids.push_back(d->rows.value(0).toLongLong());
        for (int i = 0; i < d->values.size(); ++i)
            d->values[i] = d->rows.value(i + 1).toString();
        d->writer.feed(d->values);
    }
    return true;
}

void Pagination::stop()
{
    if (!d->finished)
        d->rows = QSqlQuery();
}

bool Pagination::finished() const
{
    return d->finished;
}

int Pagination::pages() const
{
    const int found = int(d->starts.size());
    return d->finished ? found : found - 1;
}

qint64 Pagination::entriesLaidOut() const
{
    return qint64(d->ids.size());
}

qint64 Pagination::entryCount()
{
    if (d->total < 0) {
        QSqlQuery count(catalogueOf(d->report.connectionName));
        if (!count.prepare(d->report.countSql))
            catalogueFailed(count, QStringLiteral("The entries could not be counted"));
        for (const QVariant &v : std::as_const(d->report.params))
            count.addBindValue(v);
        if (!count.exec() || !count.next())
            catalogueFailed(count, QStringLiteral("The entries could not be counted"));
        d->total = count.value(0).toLongLong();
    }
    return d->total;
}

PageStart Pagination::pageStart(int page) const
{
    return d->starts.at(size_t(page - 1));
}

void Pagination::paintPage(int page, PagePicture &out) const
{
    if (page < 1 || page > pages())
        return;
    const PageStart from = pageStart(page);
    PageWriter writer(d->report, d->layout, page, page);
    writer.onPage = [&out](const PagePicture &painted) { out = painted; };
    QSqlQuery row(catalogueOf(d->report.connectionName));
    row.setForwardOnly(true);
    if (!row.prepare(d->report.rowSql))
        catalogueFailed(row, QStringLiteral("The entries could not be read"));
    QStringList values(d->report.selected.size());
    writer.start(page, from.line);
    for (size_t e = size_t(from.entry); e < d->ids.size(); ++e) {
        row.bindValue(0, d->ids[e]);
        if (!row.exec())
            catalogueFailed(row, QStringLiteral("The entries could not be read"));
        if (!row.next())
            continue; // deleted since the pages were counted
        for (int i = 0; i < values.size(); ++i)
            values[i] = row.value(i).toString();
        row.finish();
        if (!writer.feed(values))
            break;
    }
    writer.finish();
}

RenderResult paintOnePage(const PreparedReport &report, const QPageLayout &layout, PagePicture &out, int page)
{
    QSqlQuery q = openEntries(report);
    PageWriter writer(report, layout, page, page);
    writer.onPage = [&out](const PagePicture &painted) { out = painted; };
    return writer.run(q);
}

QPageLayout defaultPageLayout()
{
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(15, 15, 15, 15),
                       QPageLayout::Millimeter);
}

RenderResult renderToPdf(const PreparedReport &report, const QString &pdfPath, const QPageLayout &layout,
                         int maxPages, const RenderProgress &progress)
{
    // The PDF takes its name only once it is complete and on disk; a PDF of
    // that name that was there stays as it was until then, and after a failure.
    if (const QString refused = db::ownfiles::refusalToWrite(pdfPath, QStringLiteral("the report")); !refused.isEmpty())
        throw EngineError(ErrOutput, refused);
    db::filesync::ReplacingFile out(pdfPath);
    const auto failed = [&](const QString &why) {
        return EngineError(ErrOutput, QStringLiteral("The report could not be written to '%1': %2. %3")
                                          .arg(QDir::toNativeSeparators(pdfPath), why,
                                               QFileInfo::exists(pdfPath)
                                                   ? QStringLiteral("The file that was there is kept as it was.")
                                                   : QStringLiteral("No file was made.")));
    };
    if (const int err = out.open())
        throw failed(db::filesync::reason(err));
    RenderResult result;
    {
        QFile file;
        if (!file.open(out.descriptor(), QIODevice::WriteOnly, QFileDevice::DontCloseHandle))
            throw failed(file.errorString());
        {
            QPdfWriter pdf(&file);
            pdf.setPageLayout(layout);
            pdf.setResolution(600);
            pdf.setCreator(QStringLiteral("The Reelquist"));
            pdf.setTitle(report.documentName);
            result = paintReport(report, pdf, 1, maxPages, ErrOutput, progress);
        }
        if (result.cancelled)
            return result; // the part written goes with `out`
        if (!file.flush() || file.error() != QFileDevice::NoError)
            throw failed(file.errorString());
    }
    if (const int err = out.commit())
        throw failed(db::filesync::reason(err));
    return result;
}

} // namespace reports
