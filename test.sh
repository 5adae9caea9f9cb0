#!/usr/bin/env bash
# Sets up (installs what is missing, builds) and runs every test.
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
"$top/scripts/setup.sh" --tests
build="${REELQUIST_BUILD_DIR:-$top/build}"
cd "$build"
# In a sanitizer build, an undefined-behaviour report says where it came from.
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"
ctest --output-on-failure "$@"
