// Feeds bytes to the Access reading code of reelquist-mdbread, in-process.
// The bytes are laid in a memory file, since the Access library only opens
// files by name; the dump goes to /dev/null and the library's complaints to
// a temporary file, as the helper does with them.

#include "MdbDump.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

struct DumpFailed {};

[[noreturn]] void throwFailure(const std::string &)
{
    throw DumpFailed{};
}

int memoryFile = -1;
std::string memoryPath;
FILE *complaints = nullptr;
FILE *devNull = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // The same character set settings as the helper's main().
    unsetenv("MDBICONV");
    unsetenv("MDB_ICONV");
    setenv("MDB_JET3_CHARSET", "CP1252", 0);
    mdbdump::setFailureHandler(throwFailure);
    complaints = std::tmpfile();
    mdbdump::setComplaintsFile(complaints);
    memoryFile = memfd_create("access-input", 0);
    devNull = std::fopen("/dev/null", "w");
    if (memoryFile < 0 || !complaints || !devNull) {
        std::perror("fuzz_access_file");
        std::abort();
    }
    memoryPath = "/proc/self/fd/" + std::to_string(memoryFile);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (ftruncate(memoryFile, 0) != 0)
        std::abort();
    for (size_t done = 0; done < size;) {
        const ssize_t n = pwrite(memoryFile, data + done, size - done, off_t(done));
        if (n <= 0)
            std::abort();
        done += size_t(n);
    }
    std::rewind(complaints);
    if (ftruncate(fileno(complaints), 0) != 0)
        std::abort();

    FILE *const out = stdout;
    FILE *const err = stderr;
    stdout = devNull;
    stderr = complaints;
    try {
        mdbdump::dump(memoryPath.c_str(), {});
    } catch (const DumpFailed &) {
        // A refused file is the expected outcome for most inputs.
    }
    std::fflush(devNull);
    stdout = out;
    stderr = err;
    return 0;
}
