#include "db/Csv.h"

#include "db/DbError.h"

#include <QDir>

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

} // namespace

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

Reader::Reader(const QString &path, char separator)
    : m_file(path)
{
    if (!m_file.open(QIODevice::ReadOnly))
        throw DbError(ErrUnspecified, QStringLiteral("'%1' could not be read: %2.").arg(fileName(m_file), m_file.errorString()));
    m_size = m_file.size();
    fill();
    if (m_buf.startsWith("\xEF\xBB\xBF")) {
        m_bom = true;
        m_pos = 3;
    } else if (m_buf.startsWith("\xFF\xFE") || m_buf.startsWith("\xFE\xFF")) {
        throw DbError(ErrUnspecified, QStringLiteral("'%1' is UTF-16 text. Save it as CSV in UTF-8 and use that file.")
                                          .arg(fileName(m_file)));
    }
    m_separator = separator ? separator : detectSeparator();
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
    const qsizetype held = m_buf.size();
    m_buf.resize(held + want);
    const qint64 got = m_file.read(m_buf.data() + held, want);
    if (got < 0)
        throw DbError(ErrUnspecified, QStringLiteral("'%1' could not be read: %2.").arg(fileName(m_file), m_file.errorString()));
    m_buf.resize(held + got);
    m_eof = got == 0 || m_file.atEnd();
    return true;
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
