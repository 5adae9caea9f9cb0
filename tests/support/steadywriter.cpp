// Another program that writes to a catalogue all the while, one film at a
// time, as a tool run once for each film would.
//   steadywriter FILE PREFIX
// Prints "ready", then until its input closes: opens the file, stores one
// film (media number PREFIXn, title "PREFIX n") in a transaction of its own
// and closes the file again; prints "stored n" once the commit has returned,
// or "refused n: why" when the film was not stored. Between two films it
// waits a moment, as a tool started once per film does.
#include "db/Collation.h"

#include <sqlite3.h>

#include <cstdio>
#include <poll.h>
#include <string>
#include <unistd.h>

namespace {

bool inputClosed()
{
    pollfd in{0, POLLIN, 0};
    if (::poll(&in, 1, 0) <= 0)
        return false;
    char c = 0;
    return ::read(0, &c, 1) <= 0;
}

std::string storeOne(const char *file, const std::string &prefix, long n)
{
    sqlite3 *db = nullptr;
    std::string why;
    if (sqlite3_open_v2(file, &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        why = sqlite3_errmsg(db);
        sqlite3_close_v2(db);
        return why;
    }
    sqlite3_busy_timeout(db, 3000);
    db::registerCatalogueFunctions(db);
    const std::string number = prefix + std::to_string(n);
    const std::string title = prefix + ' ' + std::to_string(n);
    sqlite3_stmt *st = nullptr;
    int rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_prepare_v2(db, "INSERT INTO Main (MediaNo, Title, Category) VALUES (?, ?, 'Written meanwhile')",
                                -1, &st, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_bind_text(st, 1, number.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, title.c_str(), -1, SQLITE_TRANSIENT);
        rc = sqlite3_step(st) == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(db);
    }
    sqlite3_finalize(st);
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        why = sqlite3_errmsg(db);
        if (why.empty())
            why = "failed";
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    sqlite3_close_v2(db);
    return why;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 3)
        return 2;
    std::puts("ready");
    std::fflush(stdout);
    for (long n = 1; !inputClosed(); ++n) {
        const std::string why = storeOne(argv[1], argv[2], n);
        if (why.empty())
            std::printf("stored %ld\n", n);
        else
            std::printf("refused %ld: %s\n", n, why.c_str());
        std::fflush(stdout);
        ::usleep(30000);
    }
    return 0;
}
