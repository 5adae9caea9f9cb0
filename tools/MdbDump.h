#pragma once

// The reading half of reelquist-mdbread: opens an Access file with the Access
// library and writes the helper's output (see mdbread.cpp) to stdout. Kept
// apart from main() so a fuzz target can drive the same code in-process.

#include <cstdio>
#include <string>
#include <vector>

namespace mdbdump {

// Called with the reason when the file cannot be dumped; must not return.
// The default prints "reelquist-mdbread: <reason>" and exits with code 3.
using FailureHandler = void (*)(const std::string &reason);
void setFailureHandler(FailureHandler handler);

// Sends the library's complaints (it writes them to stderr) to a temporary
// file, so dump() can fail on them; our own failure message still goes to
// the real stderr.
void catchComplaints();
// For in-process callers: the library's stderr has been pointed at `file`
// (emptied before each dump); complaints found there fail the dump.
void setComplaintsFile(FILE *file);

// Dumps every user table of `path` with its columns, and the rows of the
// tables named in `rowsOf` (any ASCII case), or of every table when empty.
// Returns normally only when the whole dump was written.
void dump(const char *path, const std::vector<std::string> &rowsOf);

} // namespace mdbdump
