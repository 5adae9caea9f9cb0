// reelquist-mdbread: dumps the tables of an Access (Jet 3, Jet 4 or ACE) file.
//   reelquist-mdbread FILE [TABLE...]
// Every user table is listed with its columns; the rows follow for the tables
// named (names compare without regard to ASCII case), or for every table when
// none is named. The Access library may crash on a damaged file, which is
// why it is only ever called from this separate process.
//
// Output (bytes; every name and value is length-prefixed, so it may hold any
// byte, line breaks included):
//   RQMDB 1 <format>\n                      format: JET3, JET4, ACE12 ...
//   per table:
//     T <len>:<name> <columns> <0|1>\n      1 when its rows follow
//     C <type> <len>:<name>\n               once per column
//     rows (when asked for), each:
//       R\n, then per column either N\n (Null) or V <len>:<bytes>\n
//     E <rows>\n                            after the rows, when asked for
//   END <tables>\n
// Texts are UTF-8; Yes/No values are 1 or 0; dates are yyyy-mm-dd hh:mm:ss;
// numbers are written as the Access library formats them; binary and OLE
// values are the raw bytes.
// On failure: one line "reelquist-mdbread: <reason>" on stderr and exit code 3.
// Any complaint the Access library prints counts as a failure: it only
// complains about a damaged file, and then it skips what it cannot read.

#include "MdbDump.h"

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define REELQUIST_ASAN
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define REELQUIST_ASAN
#endif
#endif

#ifdef REELQUIST_ASAN
// The same bound as the address-space limit of the normal build: an absurd
// allocation fails (and the library reports the file as damaged) instead of
// being a sanitizer finding.
extern "C" const char *__asan_default_options()
{
    return "allocator_may_return_null=1:max_allocation_size_mb=4096:hard_rss_limit_mb=4096";
}
#endif

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: reelquist-mdbread FILE [TABLE...]\n");
        return 2;
    }
    const char *path = argv[1];

    // A damaged file can send the library after absurd amounts of memory;
    // better to fail early than to drag the machine down. AddressSanitizer
    // reserves terabytes of address space up front, so a sanitizer build
    // caps its allocator instead (asanDefaults below).
#ifndef REELQUIST_ASAN
    const rlimit limit{rlim_t(4) << 30, rlim_t(4) << 30};
    setrlimit(RLIMIT_AS, &limit);
#endif

    // The output is always UTF-8. Jet 3 files do not record their code page:
    // CP1252 unless the user names another in MDB_JET3_CHARSET.
    unsetenv("MDBICONV");
    unsetenv("MDB_ICONV");
    setenv("MDB_JET3_CHARSET", "CP1252", 0);

    mdbdump::catchComplaints();
    mdbdump::dump(path, std::vector<std::string>(argv + 2, argv + argc));
    return 0;
}
