// Feeds bytes to the parser of reelquist-mdbread's output. A DbError is the
// parser refusing the bytes; anything else escaping is a finding.

#include "db/AccessReader.h"
#include "db/DbError.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Raw data, not a copy: a read past the end then hits the fuzzer's own
    // exactly-sized buffer, which the address sanitizer watches.
    const QByteArray dump = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        const db::AccessDatabase db = db::parseAccessDump(dump, QStringLiteral("fuzz.mdb"));
        // Touch what was parsed, as the conversion would.
        for (const db::AccessTable &t : db.tables)
            (void)db.table(t.name);
    } catch (const db::DbError &) {
    }
    return 0;
}
