#!/usr/bin/env bash
# Makes the Debian package in a build of its own, with Debian's build flags,
# and checks it with lintian:
#   scripts/package.sh   ->  build-deb/reelquist_<version>_<arch>.deb
# Installs what building needs first, as run.sh does (REELQUIST_PACKAGE_BUILD_DIR
# names another folder for this build).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh" --package
build="${REELQUIST_PACKAGE_BUILD_DIR:-$top/build-deb}"
if [ ! -f "$build/build.ninja" ]; then
  # An empty build type: Debian's flags are the whole of the compiler's flags.
  cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE= -DCMAKE_INSTALL_PREFIX=/usr \
        -DREELQUIST_DEBIAN_PACKAGE=ON
fi
# Only what the package installs; the tests are built and run by test.sh.
cmake --build "$build" --target reelquist reelquist-catalogue reelquist-mdbread reelquist-sqlite compressed_docs
(cd "$build" && cpack)
deb=$(ls -t "$build"/reelquist_*.deb | head -n 1)
echo "Made $deb"
lintian --fail-on error,warning "$deb"
echo "lintian found no errors and no warnings."
