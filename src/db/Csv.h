#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Comma-separated values as RFC 4180 has them. The catalogue's export writes
// UTF-8; its import reads UTF-8, UTF-16 and Windows-1252.
namespace db::csv {

// ---- encodings --------------------------------------------------------------

enum class Encoding { Utf8, Utf16LE, Utf16BE, Windows1252 };
// Every encoding, in the order the import window offers them.
inline constexpr Encoding kEncodings[] = {Encoding::Utf8, Encoding::Windows1252, Encoding::Utf16LE, Encoding::Utf16BE};
// "UTF-8", "Windows-1252 (Western European)", ...
QString encodingName(Encoding encoding);

inline constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

// ---- spreadsheets -----------------------------------------------------------

// A spreadsheet that opens a CSV file takes a value beginning with = + - @, a
// tab or a carriage return for a formula, and a number it would not write
// back as it stands for a number: leading zeros (a media number, 000018,
// becomes 18), zeros closing a fraction (0.50), a point at either end, an
// exponent (1e3), more than 15 digits. Such a value is exported with an
// apostrophe in front, which spreadsheets keep as text. The test looks
// through apostrophes already there, so a value that begins with one gets
// one more, and taking one off on import gives back every value.
bool needsTextMark(QStringView text);
bool needsTextMark(QByteArrayView utf8);
// The value without the apostrophe an export put in front; any other text as it is.
QString withoutTextMark(const QString &text);

// ---- writing ----------------------------------------------------------------

inline constexpr char kLineEnd[] = "\r\n";

// Appends one value: in quotes (quotes doubled) when it holds the separator,
// a quote, a line break or blanks at either end. An empty text is written as
// "" so that it reads back apart from a Null, which is written as nothing.
void appendField(QByteArray &out, QByteArrayView utf8, char separator = ',');
// appendField for a value of the catalogue: marked as text where a
// spreadsheet would take it for a formula or a number.
void appendValue(QByteArray &out, QByteArrayView utf8);

// ---- reading ----------------------------------------------------------------

// The text of UTF-8 bytes. Each byte that is not part of a UTF-8 character,
// and each NUL, becomes U+FFFD and is counted in `replaced`.
QString decode(QByteArrayView utf8, qsizetype *replaced = nullptr);

// A file's encoding as its first bytes and its text tell: a byte-order mark
// (UTF-8 or UTF-16), UTF-16 without one when the header's first character has
// a zero byte beside it, UTF-8 when every byte of the file is UTF-8 text, and
// else Windows-1252, which Western spreadsheets on Windows save.
struct DetectedEncoding {
    Encoding encoding = Encoding::Utf8;
    bool byteOrderMark = false;
};
DetectedEncoding detectEncoding(const QString &path);

// Reads a file record by record, so a file of any size takes little memory.
// Records end at CR LF, LF or CR; quoted values may hold separators, quotes
// (doubled) and line breaks. Lenient where spreadsheets are: a quote inside
// an unquoted value, or text after a closing quote, is taken as it stands;
// short records have Nulls for their missing values; blank lines are passed
// over. Every failure is a DbError whose text names the file or the line.
class Reader {
public:
    // Opens the file in the encoding given, or else the one detectEncoding
    // finds, and passes over its byte-order mark. The separator (',', ';' or
    // '\t') is found from the first records unless given or named by a first
    // line such as "sep=;". Text in another
    // encoding is read as UTF-8; what is not text in it reads as bytes that
    // are not UTF-8, so decode counts them.
    explicit Reader(const QString &path, char separator = 0, std::optional<Encoding> encoding = std::nullopt);

    char separator() const { return m_separator; }
    // The separator a first line "sep=;" names (that line is passed over), or 0.
    char separatorLine() const { return m_sepLine; }
    Encoding encoding() const { return m_encoding; }
    bool hadByteOrderMark() const { return m_bom; }
    qint64 size() const { return m_size; }
    // Bytes of the file read into records so far.
    qint64 position() const;

    // Reads the next record; false at the end of the file.
    bool next();
    // The line of the file the record begins on, from 1.
    qint64 line() const { return m_line; }
    int count() const { return int(m_quoted.size()); }
    // A value as it stands in the file, without its quotes; empty past the record's end.
    QByteArrayView bytes(int i) const;
    // Written in quotes: "" is an empty text, where nothing at all is a Null.
    bool quoted(int i) const { return i < count() && m_quoted[i]; }
    bool isNull(int i) const { return !quoted(i) && bytes(i).isEmpty(); }
    QString text(int i, qsizetype *replaced = nullptr) const { return decode(bytes(i), replaced); }
    QStringList texts() const;

    // Records larger than this are refused: a quote that is never closed
    // would otherwise read the rest of the file into one value.
    static constexpr qsizetype kMaxRecordBytes = 64 << 20;

private:
    bool fill();
    // Appends raw bytes of the file to m_buf as UTF-8.
    void transcode(const char *raw, qsizetype n);
    char detectSeparator();

    QFile m_file;
    qint64 m_size = 0;
    Encoding m_encoding = Encoding::Utf8;
    bool m_bom = false;
    qint64 m_skipped = 0;   // the byte-order mark
    qint64 m_rawRead = 0;   // bytes read from the file
    qint64 m_produced = 0;  // UTF-8 bytes they gave
    char m_pendingRaw[3] = {};  // a UTF-16 unit or pair cut by the end of a block
    int m_pending = 0;
    char m_separator = ',';
    char m_sepLine = 0;
    QByteArray m_buf;
    qsizetype m_pos = 0;    // start of the unread part of m_buf
    qint64 m_consumed = 0;  // file bytes dropped from the front of m_buf
    bool m_eof = false;
    qint64 m_line = 0;      // line of the current record
    qint64 m_nextLine = 1;  // line at m_pos
    QByteArray m_data;      // the current record's values, one after another
    QList<qsizetype> m_ends;
    QList<bool> m_quoted;
};

} // namespace db::csv
