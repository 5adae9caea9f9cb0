#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

// Comma-separated values as RFC 4180 has them, in UTF-8: the catalogue's
// export and import read and write nothing else.
namespace db::csv {

// ---- writing ----------------------------------------------------------------

inline constexpr char kLineEnd[] = "\r\n";

// Appends one value: in quotes (quotes doubled) when it holds the separator,
// a quote, a line break or blanks at either end. An empty text is written as
// "" so that it reads back apart from a Null, which is written as nothing.
void appendField(QByteArray &out, QByteArrayView utf8, char separator = ',');

// ---- reading ----------------------------------------------------------------

// The text of UTF-8 bytes. Each byte that is not part of a UTF-8 character,
// and each NUL, becomes U+FFFD and is counted in `replaced`.
QString decode(QByteArrayView utf8, qsizetype *replaced = nullptr);

// Reads a file record by record, so a file of any size takes little memory.
// Records end at CR LF, LF or CR; quoted values may hold separators, quotes
// (doubled) and line breaks. Lenient where spreadsheets are: a quote inside
// an unquoted value, or text after a closing quote, is taken as it stands;
// short records have Nulls for their missing values; blank lines are passed
// over. Every failure is a DbError whose text names the file or the line.
class Reader {
public:
    // Opens the file and passes over a UTF-8 byte-order mark. The separator
    // (',', ';' or '\t') is found from the first records unless given.
    explicit Reader(const QString &path, char separator = 0);

    char separator() const { return m_separator; }
    bool hadByteOrderMark() const { return m_bom; }
    qint64 size() const { return m_size; }
    // Bytes of the file read into records so far.
    qint64 position() const { return m_consumed + m_pos; }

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
    char detectSeparator();

    QFile m_file;
    qint64 m_size = 0;
    bool m_bom = false;
    char m_separator = ',';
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
