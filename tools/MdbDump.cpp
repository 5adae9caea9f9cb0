// The reading half of reelquist-mdbread; the output format is described in
// mdbread.cpp.

#include "MdbDump.h"

// glib first: included from inside mdbtools.h's extern "C" block its C++
// templates would not compile.
#include <glib.h>
#include <mdbtools.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int OffsetMask = 0x1fff;  // row offsets carry two flag bits above this

int reportFd = 2;                // where our own failure message goes
FILE *complaints = nullptr;      // the library's stderr, caught

void exitOnFailure(const std::string &reason)
{
    std::fflush(stdout);
    dprintf(reportFd, "reelquist-mdbread: %s\n", reason.c_str());
    std::_Exit(3);
}

mdbdump::FailureHandler failureHandler = exitOnFailure;

[[noreturn]] void fail(const std::string &reason)
{
    failureHandler(reason);
    std::abort();  // a handler that returns would leave the dump half done
}

// Closed on every way out, so an in-process caller that turns failures into
// exceptions does not leak a handle per file.
struct CloseHandle {
    void operator()(MdbHandle *mdb) const { mdb_close(mdb); }
};
struct FreeTable {
    void operator()(MdbTableDef *table) const { mdb_free_tabledef(table); }
};

void failOnComplaints()
{
    if (!complaints)
        return;
    std::fflush(stderr);
    std::rewind(complaints);
    char line[300] = {};
    if (!std::fgets(line, sizeof line, complaints))
        return;
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    fail("the file seems damaged (the Access library reported: " + text + ")");
}

void put(const char *s, size_t n)
{
    if (n && std::fwrite(s, 1, n, stdout) != n)
        fail("could not write the output");
}

void put(const std::string &s)
{
    put(s.data(), s.size());
}

std::string counted(const char *s, size_t n)
{
    std::string out = std::to_string(n) + ':';
    out.append(s, n);
    return out;
}

std::string counted(const std::string &s)
{
    return counted(s.data(), s.size());
}

void putValue(const char *s, size_t n)
{
    put("V " + counted(s, n) + '\n');
}

const char *typeName(int type)
{
    switch (type) {
    case MDB_BOOL: return "bool";
    case MDB_BYTE: return "byte";
    case MDB_INT: return "int";
    case MDB_LONGINT: return "long";
    case MDB_MONEY: return "money";
    case MDB_FLOAT: return "float";
    case MDB_DOUBLE: return "double";
    case MDB_DATETIME: return "datetime";
    case MDB_BINARY: return "binary";
    case MDB_TEXT: return "text";
    case MDB_OLE: return "ole";
    case MDB_MEMO: return "memo";
    case MDB_REPID: return "guid";
    case MDB_NUMERIC: return "numeric";
    case MDB_COMPLEX: return "complex";
    default: return "unknown";
    }
}

std::string formatName(guint32 version)
{
    switch (version) {
    case MDB_VER_JET3: return "JET3";
    case MDB_VER_JET4: return "JET4";
    case MDB_VER_ACCDB_2007: return "ACE12";
    case MDB_VER_ACCDB_2010: return "ACE14";
    case MDB_VER_ACCDB_2013: return "ACE15";
    case MDB_VER_ACCDB_2016: return "ACE16";
    case MDB_VER_ACCDB_2019: return "ACE17";
    default: return "UNKNOWN";
    }
}

// Access keeps a date as days since 1899-12-30; the fraction is the time of
// day, also for dates before 1899. Formatted here because the library's own
// formatting gives up outside 1900-4637.
std::string formatDate(double value)
{
    if (!std::isfinite(value) || std::fabs(value) > 3.0e6) {
        char raw[40];
        std::snprintf(raw, sizeof raw, "%.17g", value);
        return raw;
    }
    double whole = 0;
    const double fraction = std::fabs(std::modf(value, &whole));
    long long seconds = std::llround(fraction * 86400.0);
    if (seconds > 86399)
        seconds = 86399;
    // Days to a civil date (proleptic Gregorian), counted from 1970-01-01.
    long long z = static_cast<long long>(whole) - 25569 + 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    const long long day = doy - (153 * mp + 2) / 5 + 1;
    const long long month = mp < 10 ? mp + 3 : mp - 9;
    const long long year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    char text[96];
    std::snprintf(text, sizeof text, "%04lld-%02lld-%02lld %02lld:%02lld:%02lld", year, month, day, seconds / 3600,
                  seconds / 60 % 60, seconds % 60);
    return text;
}

// The whole of a memo, however long: the bound text stops at the bind size,
// so the stored bytes are read again as a long value and decoded here.
std::string readMemo(MdbHandle *mdb, MdbColumn *col)
{
    if (col->cur_value_len < MDB_MEMO_OVERHEAD)
        return {};
    // mdb_ole_read_full takes the value's 12-byte header from the bind buffer.
    std::memcpy(col->bind_ptr, mdb->pg_buf + col->cur_value_start, MDB_MEMO_OVERHEAD);
    const guint32 declared = static_cast<guint32>(mdb_get_int32(col->bind_ptr, 0)) & 0x3fffffff;
    size_t size = 0;
    char *raw = static_cast<char *>(mdb_ole_read_full(mdb, col, &size));
    if (!raw)
        fail(std::string("a memo in column '") + col->name + "' cannot be read");
    size = std::min<size_t>(size, declared);
    // UTF-8 needs at most three bytes for a byte of CP1252 or a UCS-2 unit.
    std::vector<char> text(4 * size + 16);
    const int n = size ? mdb_unicode2ascii(mdb, raw, size, text.data(), text.size() - 1) : 0;
    std::free(raw);
    return std::string(text.data(), n > 0 ? static_cast<size_t>(n) : 0);
}

// The library walks each property blob (KKD/MR2) of the table list by the
// lengths stored in it, trusting them: a zero length loops for ever, a large
// one reads past the blob. The same walk, with every length checked.
bool propertiesSound(const unsigned char *blob, size_t size)
{
    const auto u16 = [&](size_t at) { return size_t(blob[at]) | size_t(blob[at + 1]) << 8; };
    const auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
    if (size < 4 || (std::memcmp(blob, "KKD", 4) != 0 && std::memcmp(blob, "MR2", 4) != 0))
        return false;
    for (size_t pos = 4; pos < size;) {
        if (size - pos < 6)
            return false;
        const size_t chunk = u32(pos);
        const size_t type = u16(pos + 4);
        if (chunk < 6 || chunk > size - pos)
            return false;
        const size_t start = pos + 6, end = pos + chunk;
        if (type == 0x80) {  // the property names: a length, then the name
            for (size_t at = start; at < end;) {
                if (end - at < 2 || u16(at) > end - at - 2)
                    return false;
                at += 2 + u16(at);
            }
        } else if (type <= 2) {  // values: a header with a name, then records
            if (end - start < 6 || u16(start + 4) > end - start - 6)
                return false;
            for (size_t at = start + 6 + u16(start + 4); at < end;) {
                const size_t record = end - at >= 8 ? u16(at) : 0;
                if (record < 8 || record > end - at || u16(at + 6) > record - 8)
                    return false;
                at += record;
            }
        }
        pos = end;
    }
    return true;
}

// Reads the table list (MSysObjects) as mdb_read_catalog() is about to and
// checks the property blob of every table before the library parses them.
void checkCatalogProperties(MdbHandle *mdb)
{
    MdbCatalogEntry list {};
    list.mdb = mdb;
    list.object_type = MDB_TABLE;
    list.table_pg = 2;
    std::strcpy(list.object_name, "MSysObjects");
    const std::unique_ptr<MdbTableDef, FreeTable> table(mdb_read_table(&list));
    if (!table || !mdb_read_columns(table.get()))
        return;  // the library finds that out for itself, without looping
    std::vector<char> type(MDB_BIND_SIZE), props(MDB_BIND_SIZE);
    int propsLength = 0;
    char typeName[] = "Type", propsName[] = "LvProp";
    const int typeCol = mdb_bind_column_by_name(table.get(), typeName, type.data(), nullptr);
    const int propsCol = mdb_bind_column_by_name(table.get(), propsName, props.data(), &propsLength);
    if (typeCol < 1 || propsCol < 1)
        return;
    auto *col = static_cast<MdbColumn *>(g_ptr_array_index(table->columns, propsCol - 1));
    mdb_rewind_table(table.get());
    while (mdb_fetch_row(table.get())) {
        if (std::atoi(type.data()) != MDB_TABLE || propsLength == 0)
            continue;
        size_t size = 0;
        void *blob = mdb_ole_read_full(mdb, col, &size);
        const bool sound = blob && propertiesSound(static_cast<const unsigned char *>(blob), size);
        std::free(blob);
        if (!sound)
            fail("the file seems damaged (the properties of a table cannot be read)");
    }
}

void dumpRows(MdbHandle *mdb, MdbTableDef *table)
{
    const unsigned ncols = table->num_cols;
    // Buffers of the full bind size: the library writes up to that much.
    std::vector<std::vector<char>> bound(ncols, std::vector<char>(MDB_BIND_SIZE));
    std::vector<int> lengths(ncols, 0);
    for (unsigned i = 0; i < ncols; ++i)
        if (mdb_bind_column(table, static_cast<int>(i) + 1, bound[i].data(), &lengths[i]) < 0)
            fail(std::string("a column of table '") + table->name + "' cannot be read");

    std::vector<MdbField> fields(std::max<unsigned>(ncols, MDB_MAX_COLS));
    std::vector<char> isNull(ncols);
    unsigned long count = 0;
    mdb_rewind_table(table);
    while (mdb_fetch_row(table)) {
        // A Null and an empty text both bind as "", so the row's null mask
        // decides: the row just fetched is still in the page buffer.
        int start = 0;
        size_t size = 0;
        if (mdb_find_row(mdb, static_cast<int>(table->cur_row) - 1, &start, &size) != 0)
            fail(std::string("a row of table '") + table->name + "' cannot be read");
        const int cracked = mdb_crack_row(table, start & OffsetMask, size, fields.data());
        if (cracked < 0)
            fail(std::string("a row of table '") + table->name + "' is damaged");
        std::fill(isNull.begin(), isNull.end(), 1);
        for (unsigned i = 0; i < ncols; ++i)
            if (fields[i].colnum >= 0 && static_cast<unsigned>(fields[i].colnum) < ncols)
                isNull[fields[i].colnum] = fields[i].is_null;

        put("R\n");
        for (unsigned i = 0; i < ncols; ++i) {
            auto *col = static_cast<MdbColumn *>(g_ptr_array_index(table->columns, i));
            // A Yes/No value lives in the null mask itself and is never Null.
            if (col->col_type == MDB_BOOL) {
                put(std::strcmp(bound[i].data(), "1") == 0 ? "V 1:1\n" : "V 1:0\n");
                continue;
            }
            if (isNull[i]) {
                put("N\n");
                continue;
            }
            switch (col->col_type) {
            case MDB_MEMO: {
                const std::string memo = readMemo(mdb, col);
                putValue(memo.data(), memo.size());
                break;
            }
            case MDB_OLE: {
                if (col->cur_value_len < MDB_MEMO_OVERHEAD) {
                    putValue("", 0);
                    break;
                }
                size_t n = 0;
                char *data = static_cast<char *>(mdb_ole_read_full(mdb, col, &n));
                if (!data)
                    fail(std::string("an OLE value in column '") + col->name + "' cannot be read");
                putValue(data, n);
                std::free(data);
                break;
            }
            case MDB_BINARY:
                putValue(reinterpret_cast<const char *>(mdb->pg_buf) + col->cur_value_start,
                         static_cast<size_t>(std::max(col->cur_value_len, 0)));
                break;
            case MDB_DATETIME: {
                const std::string date = formatDate(mdb_get_double(mdb->pg_buf, col->cur_value_start));
                putValue(date.data(), date.size());
                break;
            }
            default:
                putValue(bound[i].data(), std::strlen(bound[i].data()));
                break;
            }
        }
        ++count;
    }
    // Rows the library could not read are skipped without a word; a count
    // short of the table's own figure is the only sign of them.
    if (count != table->num_rows)
        fail(std::string("table '") + table->name + "' should hold " + std::to_string(table->num_rows) +
             " rows but only " + std::to_string(count) + " could be read; the file seems damaged");
    put("E " + std::to_string(count) + '\n');
}

} // namespace

namespace mdbdump {

void setFailureHandler(FailureHandler handler)
{
    failureHandler = handler ? handler : exitOnFailure;
}

// The library writes its warnings to stderr; keep them in a temporary file.
void catchComplaints()
{
    complaints = std::tmpfile();
    const int saved = complaints ? dup(2) : -1;
    if (saved < 0 || dup2(fileno(complaints), 2) < 0)
        return;
    reportFd = saved;
}

void setComplaintsFile(FILE *file)
{
    complaints = file;
}

void dump(const char *path, const std::vector<std::string> &rowsOf)
{
    struct stat st {};
    if (stat(path, &st) != 0)
        fail(std::string("cannot open the file: ") + std::strerror(errno));
    if (st.st_size == 0)
        fail("the file is empty");

    const std::unique_ptr<MdbHandle, CloseHandle> handle(mdb_open(path, MDB_NOFLAGS));
    MdbHandle *mdb = handle.get();
    if (!mdb)
        fail("this is not an Access database that can be read");
    if (st.st_size % mdb->fmt->pg_size != 0)
        fail("the file is cut short (its size is not a whole number of pages)");
    mdb_set_bind_size(mdb, MDB_BIND_SIZE);
    mdb_set_boolean_fmt_numbers(mdb);
    checkCatalogProperties(mdb);
    // Even an empty database lists its system tables.
    if (!mdb_read_catalog(mdb, MDB_TABLE) || mdb->num_catalog == 0)
        fail("the list of tables cannot be read");

    static char outBuffer[1 << 16];
    std::setvbuf(stdout, outBuffer, _IOFBF, sizeof outBuffer);
    put("RQMDB 1 " + formatName(mdb->f->jet_version) + '\n');

    unsigned long tables = 0;
    for (unsigned i = 0; i < mdb->num_catalog; ++i) {
        auto *entry = static_cast<MdbCatalogEntry *>(g_ptr_array_index(mdb->catalog, i));
        if (entry->object_type != MDB_TABLE || !mdb_is_user_table(entry))
            continue;
        bool wanted = rowsOf.empty();
        for (size_t a = 0; a < rowsOf.size() && !wanted; ++a)
            wanted = g_ascii_strcasecmp(rowsOf[a].c_str(), entry->object_name) == 0;

        std::unique_ptr<MdbTableDef, FreeTable> owned(mdb_read_table(entry));
        MdbTableDef *table = owned.get();
        if (!table)
            fail(std::string("table '") + entry->object_name + "' cannot be read");
        if (!mdb_read_columns(table))
            fail(std::string("the columns of table '") + entry->object_name + "' cannot be read");
        put("T " + counted(entry->object_name) + ' ' + std::to_string(table->num_cols) + (wanted ? " 1\n" : " 0\n"));
        for (unsigned c = 0; c < table->num_cols; ++c) {
            auto *col = static_cast<MdbColumn *>(g_ptr_array_index(table->columns, c));
            put(std::string("C ") + typeName(col->col_type) + ' ' + counted(col->name) + '\n');
        }
        if (wanted)
            dumpRows(mdb, table);
        owned.reset();
        ++tables;
    }
    failOnComplaints();
    put("END " + std::to_string(tables) + '\n');
    if (std::fflush(stdout) != 0)
        fail("could not write the output");
}

} // namespace mdbdump
