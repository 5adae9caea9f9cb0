#include "db/Csv.h"

#include "db/DbError.h"
#include "db/OwnFiles.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cstring>
#include <tuple>

namespace db::csv {
namespace {

// Length of the UTF-8 character at p (at most `left` bytes), or 0 when the
// bytes there are not one: stray continuation bytes, overlong forms,
// surrogates, values past U+10FFFF, a character cut short, and NUL.
int characterLength(const unsigned char *p, qsizetype left)
{
    const unsigned char c = p[0];
    if (c == 0)
        return 0;
    if (c < 0x80)
        return 1;
    const auto cont = [&](qsizetype k, unsigned char lo = 0x80, unsigned char hi = 0xBF) {
        return k < left && p[k] >= lo && p[k] <= hi;
    };
    if (c >= 0xC2 && c <= 0xDF)
        return cont(1) ? 2 : 0;
    if (c == 0xE0)
        return cont(1, 0xA0) && cont(2) ? 3 : 0;
    if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF)
        return cont(1) && cont(2) ? 3 : 0;
    if (c == 0xED)
        return cont(1, 0x80, 0x9F) && cont(2) ? 3 : 0;
    if (c == 0xF0)
        return cont(1, 0x90) && cont(2) && cont(3) ? 4 : 0;
    if (c >= 0xF1 && c <= 0xF3)
        return cont(1) && cont(2) && cont(3) ? 4 : 0;
    if (c == 0xF4)
        return cont(1, 0x80, 0x8F) && cont(2) && cont(3) ? 4 : 0;
    return 0;
}

enum class Parsed { Record, NeedMore, Unclosed };

// Line breaks in a stretch of a quoted value: LF, CR LF or a lone CR.
qint64 lineBreaks(const char *s, qsizetype n)
{
    qint64 lines = 0;
    for (qsizetype k = 0; k < n; ++k)
        if (s[k] == '\n' || (s[k] == '\r' && (k + 1 >= n || s[k + 1] != '\n')))
            ++lines;
    return lines;
}

// Parses the record that starts at p[from]. Without `atEof` a record that
// reaches the end of the bytes may go on in the next ones: NeedMore.
Parsed parseRecord(const char *p, qsizetype n, qsizetype from, char sep, bool atEof, QByteArray &data,
                   QList<qsizetype> &ends, QList<bool> &quoted, qsizetype *next, qint64 *breaks)
{
    data.clear();
    ends.clear();
    quoted.clear();
    qsizetype i = from;
    qint64 lines = 0;
    for (;;) {
        if (i < n && p[i] == '"') {
            quoted.append(true);
            ++i;
            for (;;) {
                const void *q = std::memchr(p + i, '"', size_t(n - i));
                if (!q)
                    return atEof ? Parsed::Unclosed : Parsed::NeedMore;
                const qsizetype j = static_cast<const char *>(q) - p;
                lines += lineBreaks(p + i, j - i);
                data.append(p + i, j - i);
                if (j + 1 >= n && !atEof)
                    return Parsed::NeedMore;
                if (j + 1 < n && p[j + 1] == '"') {
                    data.append('"');
                    i = j + 2;
                    continue;
                }
                i = j + 1;
                break;
            }
            // Text after the closing quote is kept, as spreadsheets keep it.
            while (i < n && p[i] != sep && p[i] != '\r' && p[i] != '\n')
                data.append(p[i++]);
        } else {
            quoted.append(false);
            qsizetype j = i;
            while (j < n && p[j] != sep && p[j] != '\r' && p[j] != '\n')
                ++j;
            data.append(p + i, j - i);
            i = j;
        }
        ends.append(data.size());
        if (i >= n) {
            if (!atEof)
                return Parsed::NeedMore;
            *next = i;
            *breaks = lines;
            return Parsed::Record;
        }
        if (p[i] == sep) {
            ++i;
            continue;
        }
        if (p[i] == '\r') {
            if (i + 1 >= n && !atEof)
                return Parsed::NeedMore;
            i += (i + 1 < n && p[i + 1] == '\n') ? 2 : 1;
        } else {
            ++i;
        }
        *next = i;
        *breaks = lines + 1;
        return Parsed::Record;
    }
}

bool isBlank(const QList<qsizetype> &ends, const QList<bool> &quoted)
{
    return ends.size() == 1 && ends[0] == 0 && !quoted[0];
}

QString fileName(const QFile &f)
{
    return QDir::toNativeSeparators(f.fileName());
}

[[noreturn]] void cannotRead(const QFile &f)
{
    throw DbError(ErrUnspecified, QStringLiteral("'%1' could not be read: %2.").arg(fileName(f), f.errorString()));
}

void appendUtf8(QByteArray &out, char32_t c)
{
    if (c < 0x80) {
        out.append(char(c));
    } else if (c < 0x800) {
        out.append(char(0xC0 | (c >> 6)));
        out.append(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.append(char(0xE0 | (c >> 12)));
        out.append(char(0x80 | ((c >> 6) & 0x3F)));
        out.append(char(0x80 | (c & 0x3F)));
    } else {
        out.append(char(0xF0 | (c >> 18)));
        out.append(char(0x80 | ((c >> 12) & 0x3F)));
        out.append(char(0x80 | ((c >> 6) & 0x3F)));
        out.append(char(0x80 | (c & 0x3F)));
    }
}

// Windows-1252 from 0x80 to 0x9F; the five bytes it leaves out stand for the
// control characters of the same number, as web browsers read them.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Stands in the UTF-8 text for what the file's encoding cannot read: never
// UTF-8 itself, so decode counts it and shows U+FFFD.
constexpr char kNotText = '\xFF';

char16_t unitOf(QChar c)
{
    return c.unicode();
}
char16_t unitOf(char c)
{
    return uchar(c);
}

// A decimal number a spreadsheet would not write back as it stands: leading
// zeros (a media number, 000018), zeros closing a fraction (0.50), a point
// at either end, an exponent (1e3), or more digits than it keeps (16).
template <typename View>
bool changedByASpreadsheet(View v, qsizetype i)
{
    const auto digit = [&](qsizetype k) { return k < v.size() && unitOf(v[k]) >= '0' && unitOf(v[k]) <= '9'; };
    const qsizetype start = i;
    while (digit(i))
        ++i;
    const qsizetype whole = i - start;
    qsizetype fraction = -1;
    if (i < v.size() && unitOf(v[i]) == '.') {
        const qsizetype from = ++i;
        while (digit(i))
            ++i;
        fraction = i - from;
    }
    if (whole + std::max<qsizetype>(fraction, 0) == 0)
        return false;
    if (i < v.size() && (unitOf(v[i]) == 'e' || unitOf(v[i]) == 'E')) {
        ++i;
        if (i < v.size() && (unitOf(v[i]) == '+' || unitOf(v[i]) == '-'))
            ++i;
        if (!digit(i))
            return false;
        while (digit(i))
            ++i;
        return i == v.size();
    }
    if (i != v.size())
        return false;
    if (whole > 1 && unitOf(v[start]) == '0')
        return true;
    if (fraction == 0 || (fraction > 0 && (whole == 0 || unitOf(v[i - 1]) == '0')))
        return true;
    return whole + std::max<qsizetype>(fraction, 0) > 15;
}

template <typename View>
bool markNeeded(View v)
{
    qsizetype i = 0;
    while (i < v.size() && unitOf(v[i]) == '\'')
        ++i;
    if (i == v.size())
        return false;
    switch (unitOf(v[i])) {
    case '=': case '+': case '-': case '@': case '\t': case '\r':
        return true;
    default:
        return changedByASpreadsheet(v, i);
    }
}

} // namespace

QString encodingName(Encoding encoding)
{
    switch (encoding) {
    case Encoding::Utf8: return QStringLiteral("UTF-8");
    case Encoding::Windows1252: return QStringLiteral("Windows-1252 (Western European)");
    case Encoding::Utf16LE: return QStringLiteral("UTF-16, little-endian");
    case Encoding::Utf16BE: return QStringLiteral("UTF-16, big-endian");
    }
    return {};
}

bool needsTextMark(QStringView text)
{
    return markNeeded(text);
}

bool needsTextMark(QByteArrayView utf8)
{
    return markNeeded(utf8);
}

QString withoutTextMark(const QString &text)
{
    if (text.startsWith(QLatin1Char('\'')) && needsTextMark(QStringView(text).sliced(1)))
        return text.sliced(1);
    return text;
}

void appendField(QByteArray &out, QByteArrayView utf8, char separator)
{
    if (utf8.isEmpty()) {
        out.append("\"\"");
        return;
    }
    bool quote = utf8.front() == ' ' || utf8.back() == ' ' || utf8.front() == '\t' || utf8.back() == '\t';
    for (qsizetype i = 0; i < utf8.size() && !quote; ++i) {
        const char c = utf8[i];
        quote = c == separator || c == '"' || c == '\r' || c == '\n';
    }
    if (!quote) {
        out.append(utf8);
        return;
    }
    out.append('"');
    for (char c : utf8) {
        if (c == '"')
            out.append('"');
        out.append(c);
    }
    out.append('"');
}

void appendValue(QByteArray &out, QByteArrayView utf8)
{
    if (!needsTextMark(utf8)) {
        appendField(out, utf8);
        return;
    }
    QByteArray marked;
    marked.reserve(utf8.size() + 1);
    marked.append('\'');
    marked.append(utf8);
    appendField(out, marked);
}

QString decode(QByteArrayView utf8, qsizetype *replaced)
{
    const auto *p = reinterpret_cast<const unsigned char *>(utf8.data());
    const qsizetype n = utf8.size();
    qsizetype i = 0;
    while (i < n && p[i] && p[i] < 0x80)
        ++i;
    if (i == n)
        return QString::fromLatin1(utf8);
    qsizetype k = i;
    for (int len; k < n && (len = characterLength(p + k, n - k)) > 0;)
        k += len;
    if (k == n)
        return QString::fromUtf8(utf8);
    // Not all of it is UTF-8: keep what is, mark each byte that is not.
    QString out;
    out.reserve(n);
    qsizetype start = 0;
    qsizetype bad = 0;
    for (k = 0; k < n;) {
        const int len = characterLength(p + k, n - k);
        if (len > 0) {
            k += len;
            continue;
        }
        out.append(QString::fromUtf8(utf8.sliced(start, k - start)));
        out.append(QChar(QChar::ReplacementCharacter));
        ++bad;
        start = ++k;
    }
    out.append(QString::fromUtf8(utf8.sliced(start)));
    if (replaced)
        *replaced += bad;
    return out;
}

// A file SQLite holds for an open catalogue is never read as CSV: closing a
// descriptor of it would drop this program's locks on the catalogue.
static void refuseCatalogueFile(const QString &path)
{
    if (ownfiles::isHeldBySqlite(path))
        throw DbError(ErrUnspecified, QStringLiteral("'%1' is the catalogue itself (or a file SQLite keeps beside it), "
                                                     "not a CSV file.")
                                          .arg(QDir::toNativeSeparators(path)));
}

DetectedEncoding detectEncoding(const QString &path)
{
    refuseCatalogueFile(path);
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        cannotRead(f);
    const QByteArray head = f.peek(4);
    if (head.startsWith(kByteOrderMark))
        return {Encoding::Utf8, true};
    if (head.startsWith("\xFF\xFE"))
        return {Encoding::Utf16LE, true};
    if (head.startsWith("\xFE\xFF"))
        return {Encoding::Utf16BE, true};
    // A header begins with a letter: in UTF-16 it has a zero byte beside it.
    if (head.size() >= 2 && head[0] != 0 && head[1] == 0)
        return {Encoding::Utf16LE, false};
    if (head.size() >= 2 && head[0] == 0 && head[1] != 0)
        return {Encoding::Utf16BE, false};
    // The whole file, block by block; a character cut by the end of a block
    // is carried into the next.
    QByteArray block;
    qsizetype carried = 0;
    for (;;) {
        block.resize(carried + (1 << 20));
        const qint64 got = f.read(block.data() + carried, 1 << 20);
        if (got < 0)
            cannotRead(f);
        block.resize(carried + got);
        const bool end = got == 0 || f.atEnd();
        qsizetype cut = block.size();
        if (!end) {
            // Back over the continuation bytes at the end to the character's first byte.
            qsizetype lead = cut;
            while (lead > 0 && cut - lead < 3 && (uchar(block[lead - 1]) & 0xC0) == 0x80)
                --lead;
            if (lead > 0) {
                const uchar c = uchar(block[lead - 1]);
                const qsizetype wants = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
                if (cut - (lead - 1) < wants)
                    cut = lead - 1;
            }
        }
        if (!QByteArrayView(block).first(cut).isValidUtf8())
            return {Encoding::Windows1252, false};
        if (end)
            return {Encoding::Utf8, false};
        carried = block.size() - cut;
        block.remove(0, cut);
    }
}

Reader::Reader(const QString &path, char separator, std::optional<Encoding> encoding)
    : m_file(path)
{
    refuseCatalogueFile(path);
    m_encoding = encoding ? *encoding : detectEncoding(path).encoding;
    if (!m_file.open(QIODevice::ReadOnly))
        cannotRead(m_file);
    m_size = m_file.size();
    // The byte-order mark of the file's encoding is no part of its text.
    const QByteArray head = m_file.peek(3);
    qint64 mark = 0;
    if (m_encoding == Encoding::Utf8 && head.startsWith(kByteOrderMark))
        mark = 3;
    else if ((m_encoding == Encoding::Utf16LE && head.startsWith("\xFF\xFE"))
             || (m_encoding == Encoding::Utf16BE && head.startsWith("\xFE\xFF")))
        mark = 2;
    if (mark && !m_file.seek(mark))
        cannotRead(m_file);
    m_bom = mark > 0;
    m_skipped = m_rawRead = mark;
    fill();
    // Spreadsheets may write the separator as a first line of its own ("sep=;"):
    // it names the separator and is no record of the file.
    const QByteArrayView text(m_buf.constData() + m_pos, m_buf.size() - m_pos);
    if (text.size() >= 5 && QByteArrayView(text.first(4)).compare("sep=", Qt::CaseInsensitive) == 0) {
        const char named = text[4];
        qsizetype end = 5;
        const bool lineEnds = end == text.size() || text[end] == '\r' || text[end] == '\n';
        if (lineEnds && named != '"' && named != '\r' && named != '\n' && named != ' ') {
            if (end < text.size() && text[end] == '\r')
                ++end;
            if (end < text.size() && text[end] == '\n')
                ++end;
            m_pos += end;
            m_nextLine = 2;
            m_sepLine = named;
        }
    }
    m_separator = separator ? separator : m_sepLine ? m_sepLine : detectSeparator();
}

qint64 Reader::position() const
{
    const qint64 read = m_consumed + m_pos;
    if (m_encoding == Encoding::Utf8 || m_produced == 0)
        return m_skipped + read;
    // Text in another encoding takes other room as UTF-8: scaled back.
    return m_skipped + qint64(double(read) * double(m_rawRead - m_skipped) / double(m_produced));
}

bool Reader::fill()
{
    if (m_eof)
        return false;
    if (m_pos > 0) {
        m_buf.remove(0, m_pos);
        m_consumed += m_pos;
        m_pos = 0;
    }
    // Growing by at least what is held keeps a long record from being parsed over and over.
    const qint64 want = std::max<qint64>(1 << 20, m_buf.size());
    qint64 got = 0;
    if (m_encoding == Encoding::Utf8) {
        const qsizetype held = m_buf.size();
        m_buf.resize(held + want);
        got = m_file.read(m_buf.data() + held, want);
        if (got < 0)
            cannotRead(m_file);
        m_buf.resize(held + got);
    } else {
        QByteArray raw(want, Qt::Uninitialized);
        got = m_file.read(raw.data(), want);
        if (got < 0)
            cannotRead(m_file);
        transcode(raw.constData(), got);
    }
    m_rawRead += got;
    m_eof = got == 0 || m_file.atEnd();
    if (m_eof && m_pending) {
        // A UTF-16 character cut off by the end of the file.
        m_buf.append(kNotText);
        ++m_produced;
        m_pending = 0;
    }
    return true;
}

void Reader::transcode(const char *raw, qsizetype n)
{
    const qsizetype before = m_buf.size();
    if (m_encoding == Encoding::Windows1252) {
        for (qsizetype i = 0; i < n; ++i) {
            const uchar b = uchar(raw[i]);
            if (b < 0x80)
                m_buf.append(char(b));
            else
                appendUtf8(m_buf, b < 0xA0 ? kWindows1252High[b - 0x80] : char16_t(b));
        }
        m_produced += m_buf.size() - before;
        return;
    }
    QByteArray work(m_pendingRaw, m_pending);
    work.append(raw, n);
    const auto *p = reinterpret_cast<const uchar *>(work.constData());
    const qsizetype len = work.size();
    const bool little = m_encoding == Encoding::Utf16LE;
    const auto unit = [&](qsizetype k) { return little ? char16_t(p[k] | p[k + 1] << 8) : char16_t(p[k] << 8 | p[k + 1]); };
    qsizetype i = 0;
    while (i + 1 < len) {
        const char16_t u = unit(i);
        if (u >= 0xD800 && u < 0xDC00) {
            if (i + 3 >= len)
                break; // its second half comes with the next block
            const char16_t low = unit(i + 2);
            if (low >= 0xDC00 && low < 0xE000) {
                appendUtf8(m_buf, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (low - 0xDC00));
                i += 4;
                continue;
            }
            m_buf.append(kNotText);
        } else if (u >= 0xDC00 && u < 0xE000) {
            m_buf.append(kNotText);
        } else {
            appendUtf8(m_buf, u);
        }
        i += 2;
    }
    m_pending = int(len - i);
    std::memcpy(m_pendingRaw, work.constData() + i, size_t(m_pending));
    m_produced += m_buf.size() - before;
}

char Reader::detectSeparator()
{
    // The separator that splits the header and keeps the next records to its
    // width; a comma when none does.
    char best = ',';
    std::tuple<bool, int, qsizetype> bestScore{false, -1, 0};
    QByteArray data;
    QList<qsizetype> ends;
    QList<bool> quoted;
    for (char sep : {',', ';', '\t'}) {
        qsizetype pos = m_pos;
        qsizetype width = 0;
        int agree = 0;
        for (int records = 0; records < 20 && pos < m_buf.size();) {
            qsizetype next = 0;
            qint64 breaks = 0;
            if (parseRecord(m_buf.constData(), m_buf.size(), pos, sep, m_eof, data, ends, quoted, &next, &breaks)
                != Parsed::Record)
                break;
            pos = next;
            if (isBlank(ends, quoted))
                continue;
            if (records++ == 0)
                width = ends.size();
            else if (ends.size() == width)
                ++agree;
        }
        const std::tuple<bool, int, qsizetype> score{width > 1, agree, width};
        if (score > bestScore) {
            bestScore = score;
            best = sep;
        }
    }
    return best;
}

bool Reader::next()
{
    for (;;) {
        if (m_pos >= m_buf.size()) {
            if (!fill())
                return false;
            continue;
        }
        qsizetype next = 0;
        qint64 breaks = 0;
        const Parsed r = parseRecord(m_buf.constData(), m_buf.size(), m_pos, m_separator, m_eof, m_data, m_ends,
                                     m_quoted, &next, &breaks);
        if (r == Parsed::Unclosed)
            throw DbError(ErrUnspecified, QStringLiteral("Line %1: a value in quotes is never closed.").arg(m_nextLine));
        if (r == Parsed::NeedMore) {
            if (m_buf.size() - m_pos > kMaxRecordBytes)
                throw DbError(ErrUnspecified, QStringLiteral("Line %1: the record runs on for more than %2 MB; a quote "
                                                             "is probably never closed.")
                                                  .arg(m_nextLine)
                                                  .arg(kMaxRecordBytes >> 20));
            fill();
            continue;
        }
        m_line = m_nextLine;
        m_nextLine += breaks;
        m_pos = next;
        if (isBlank(m_ends, m_quoted))
            continue;
        return true;
    }
}

QByteArrayView Reader::bytes(int i) const
{
    if (i < 0 || i >= count())
        return {};
    const qsizetype start = i == 0 ? 0 : m_ends[i - 1];
    return QByteArrayView(m_data).sliced(start, m_ends[i] - start);
}

QStringList Reader::texts() const
{
    QStringList out;
    for (int i = 0; i < count(); ++i)
        out << text(i);
    return out;
}

} // namespace db::csv
