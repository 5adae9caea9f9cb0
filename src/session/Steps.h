#pragma once

#include "db/DbError.h"

// How the session's routines take a failing step, shared by its parts.
namespace steps {

// A step of a routine that skips what fails and goes on with the next.
template <typename Fn> void skipping(Fn &&fn)
{
    try {
        fn();
    } catch (const db::DbError &) {
    }
}

// Runs one statement of a command; a failure is handed to the command's own
// reaction and the command goes on with its next statement.
template <typename Fn, typename OnError> void statement(Fn &&fn, OnError &&onError)
{
    try {
        fn();
    } catch (const db::DbError &e) {
        onError(e);
    }
}

} // namespace steps
