// Feeds bytes, as UTF-8 text, to the report template parser. An EngineError
// is the parser refusing the template; anything else escaping is a finding.

#include "reports/EngineError.h"
#include "reports/ReportTemplate.h"

#include <QString>
#include <QStringList>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// The columns of table Main, as db::schemaStatements() creates them; the
// report engine passes the catalogue's own list.
const QStringList &mainColumns()
{
    static const QStringList columns{QStringLiteral("MediaNo"),  QStringLiteral("MediaType"),
                                     QStringLiteral("Rating"),   QStringLiteral("Title"),
                                     QStringLiteral("Category"), QStringLiteral("Rated"),
                                     QStringLiteral("Actor1"),   QStringLiteral("Actor2"),
                                     QStringLiteral("Description")};
    return columns;
}

// A template the parser accepts must hold only figures the renderer can lay
// out; anything else would only go wrong later, on the page.
void require(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "accepted template breaks a rule: %s\n", what);
        std::abort();
    }
}

bool within(double v, double low, double high)
{
    return std::isfinite(v) && v >= low && v <= high;
}

void checkStyle(const reports::TextStyle &s)
{
    require(s.points == 0 || within(s.points, 1, 144), "text size");
}

void check(const reports::Template &t)
{
    require(within(t.fontPoints, 1, 144), "font size");
    require(!t.fontFamily.trimmed().isEmpty(), "font family");
    for (const reports::BandLine &b : t.header + t.footer) {
        checkStyle(b.style);
        require(within(b.mm, 0, 100), "band gap");
    }
    for (const reports::Column &c : t.columns)
        require(within(c.width, 0.1, 1000) && mainColumns().contains(c.column), "column");
    require(!t.detail.isEmpty(), "detail lines");
    for (const reports::DetailItem &d : t.detail) {
        checkStyle(d.style);
        require(within(d.mm, 0, 100) && within(d.indentMm, 0, 500), "detail figures");
        require(d.kind != reports::DetailItem::Text || mainColumns().contains(d.column), "detail text field");
        for (const reports::Segment &s : d.pattern)
            require(s.kind != reports::Segment::Column || mainColumns().contains(s.text), "detail line field");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        const reports::Template t = reports::parseTemplate(text, QStringLiteral("fuzz.Rpt"), mainColumns());
        check(t);
        (void)t.usedColumns();
    } catch (const reports::EngineError &) {
    }
    return 0;
}
