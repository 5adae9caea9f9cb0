#!/usr/bin/env bash
# Sets up (installs what is missing, builds) and runs every test.
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
"$top/scripts/setup.sh" --tests
build="${REELQUIST_BUILD_DIR:-$top/build}"
cd "$build"
ctest --output-on-failure "$@"
