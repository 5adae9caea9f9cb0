#include "db/Collation.h"

// The same source builds the program's registration and the loadable
// extension other SQLite tools use; an extension must reach SQLite through
// the routines its host hands over, never through a library of its own.
#ifdef REELQUIST_SQLITE_EXTENSION
#include <sqlite3ext.h>
SQLITE_EXTENSION_INIT3
#else
#include <sqlite3.h>
#endif

#include <QChar>
#include <QList>
#include <QString>

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

namespace db {
namespace {

// Base letter without accents, case folded: the primary sort weight.
char32_t primaryWeight(char32_t c)
{
    if (c < 0x80)
        return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    if (QChar::decompositionTag(c) == QChar::Canonical) {
        const QString d = QChar::decomposition(c);
        if (!d.isEmpty())
            c = d.at(0).isHighSurrogate() && d.size() > 1 ? QChar::surrogateToUcs4(d.at(0), d.at(1)) : d.at(0).unicode();
    }
    return QChar::toCaseFolded(c);
}

char32_t secondaryWeight(char32_t c)
{
    return QChar::toCaseFolded(c);
}

template <typename Weight>
int compareBy(const QList<uint> &a, const QList<uint> &b, Weight weight)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char32_t wa = weight(a[i]);
        const char32_t wb = weight(b[i]);
        if (wa != wb)
            return wa < wb ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

int compareUcs4(const QList<uint> &a, const QList<uint> &b)
{
    if (int r = compareBy(a, b, primaryWeight))
        return r;
    return compareBy(a, b, secondaryWeight);
}

// Plain ASCII on both sides is by far the common case: compare bytes folded,
// which gives exactly what the general path would.
int compareAscii(const unsigned char *a, int na, const unsigned char *b, int nb, bool *allAscii)
{
    const int n = std::min(na, nb);
    for (int i = 0; i < n; ++i) {
        unsigned char ca = a[i], cb = b[i];
        if ((ca | cb) & 0x80) {
            *allAscii = false;
            return 0;
        }
        if (ca >= 'A' && ca <= 'Z') ca += 32;
        if (cb >= 'A' && cb <= 'Z') cb += 32;
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    for (int i = n; i < na; ++i)
        if (a[i] & 0x80) { *allAscii = false; return 0; }
    for (int i = n; i < nb; ++i)
        if (b[i] & 0x80) { *allAscii = false; return 0; }
    *allAscii = true;
    return na == nb ? 0 : (na < nb ? -1 : 1);
}

int collate(void *, int na, const void *a, int nb, const void *b)
{
    bool allAscii = false;
    const int r = compareAscii(static_cast<const unsigned char *>(a), na,
                               static_cast<const unsigned char *>(b), nb, &allAscii);
    if (allAscii)
        return r;
    try {
        const QString sa = QString::fromUtf8(static_cast<const char *>(a), na);
        const QString sb = QString::fromUtf8(static_cast<const char *>(b), nb);
        return compareUcs4(sa.toUcs4(), sb.toUcs4());
    } catch (const std::bad_alloc &) {
        // No memory for texts this long: their bytes still give a steady
        // order, and nothing may leave this callback as an exception.
        const int n = std::min(na, nb);
        const int c = n > 0 ? std::memcmp(a, b, size_t(n)) : 0;
        return c != 0 ? c : (na == nb ? 0 : (na < nb ? -1 : 1));
    }
}

// LIKE with % and _ that ignores case for every script, as the old engine did.
bool likeMatch(const QList<uint> &p, const QList<uint> &t, char32_t escape)
{
    qsizetype pi = 0, ti = 0, starP = -1, starT = 0;
    while (ti < t.size()) {
        if (pi < p.size()) {
            char32_t pc = p[pi];
            if (pc == '%' ) {
                starP = ++pi;
                starT = ti;
                continue;
            }
            bool literal = false;
            if (escape && pc == escape && pi + 1 < p.size()) {
                pc = p[pi + 1];
                literal = true;
            }
            if ((!literal && pc == '_') || secondaryWeight(pc) == secondaryWeight(t[ti])) {
                pi += literal ? 2 : 1;
                ++ti;
                continue;
            }
        }
        if (starP < 0)
            return false;
        pi = starP;
        ti = ++starT;
    }
    while (pi < p.size() && p[pi] == '%')
        ++pi;
    return pi == p.size();
}

void likeFunction(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL)
        return; // NULL result, as SQL wants
    // The same bound as SQLite's own LIKE: a pattern may not be longer than
    // the connection allows, so a match cannot run for ever.
    const int patternLimit = sqlite3_limit(sqlite3_context_db_handle(ctx), SQLITE_LIMIT_LIKE_PATTERN_LENGTH, -1);
    if (sqlite3_value_bytes(argv[0]) > patternLimit) {
        sqlite3_result_error(ctx, "LIKE or GLOB pattern too complex", -1);
        return;
    }
    const auto text = [](sqlite3_value *v) {
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(v)), sqlite3_value_bytes(v)).toUcs4();
    };
    try {
        char32_t escape = 0;
        if (argc == 3) {
            const QList<uint> e = text(argv[2]);
            if (e.size() != 1) {
                sqlite3_result_error(ctx, "ESCAPE expression must be a single character", -1);
                return;
            }
            escape = e[0];
        }
        sqlite3_result_int(ctx, likeMatch(text(argv[0]), text(argv[1]), escape) ? 1 : 0);
    } catch (const std::bad_alloc &) {
        sqlite3_result_error_nomem(ctx);
    }
}

} // namespace

int compareCataloguePrefix(const QString &text, const QString &prefix)
{
    const QList<uint> t = text.toUcs4(), p = prefix.toUcs4();
    const qsizetype n = std::min(t.size(), p.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char32_t wt = primaryWeight(t[i]), wp = primaryWeight(p[i]);
        if (wt != wp)
            return wt < wp ? -1 : 1;
    }
    return t.size() < p.size() ? -1 : 0;
}

int compareCatalogueText(const QString &a, const QString &b)
{
    // Same order as the collation, straight on the UTF-16 text.
    const qsizetype n = std::min(a.size(), b.size());
    const QChar *pa = a.constData(), *pb = b.constData();
    bool ascii = true;
    for (qsizetype i = 0; i < a.size() && ascii; ++i)
        ascii = pa[i].unicode() < 0x80;
    for (qsizetype i = 0; i < b.size() && ascii; ++i)
        ascii = pb[i].unicode() < 0x80;
    if (!ascii)
        return compareUcs4(a.toUcs4(), b.toUcs4());
    for (qsizetype i = 0; i < n; ++i) {
        const char32_t ca = primaryWeight(pa[i].unicode()), cb = primaryWeight(pb[i].unicode());
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

QString catalogueTextKey(const QString &text)
{
    // Two texts compare equal exactly when both their weights agree throughout.
    const QList<uint> ucs4 = text.toUcs4();
    std::u32string key;
    key.reserve(ucs4.size() * 2 + 1);
    for (uint c : ucs4)
        key.push_back(primaryWeight(c));
    key.push_back(0);
    for (uint c : ucs4)
        key.push_back(secondaryWeight(c));
    return QString::fromUcs4(key.data(), qsizetype(key.size()));
}

QString cataloguePrimaryKey(const QString &text)
{
    const QList<uint> ucs4 = text.toUcs4();
    std::u32string key;
    key.reserve(size_t(ucs4.size()));
    for (uint c : ucs4)
        key.push_back(primaryWeight(c));
    return QString::fromUcs4(key.data(), qsizetype(key.size()));
}

bool registerCatalogueFunctions(sqlite3 *handle, bool directOnly)
{
    if (!handle)
        return false;
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | (directOnly ? SQLITE_DIRECTONLY : 0);
    return sqlite3_create_collation_v2(handle, kCollationName, SQLITE_UTF8, nullptr, collate, nullptr) == SQLITE_OK
        && sqlite3_create_function_v2(handle, "like", 2, flags, nullptr, likeFunction, nullptr, nullptr, nullptr) == SQLITE_OK
        && sqlite3_create_function_v2(handle, "like", 3, flags, nullptr, likeFunction, nullptr, nullptr, nullptr) == SQLITE_OK;
}

} // namespace db
