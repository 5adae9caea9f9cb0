#!/usr/bin/env bash
# Installs the Debian packages the program needs to build and run (only those
# missing), then configures and builds The Reelquist into build/.
#   scripts/setup.sh           what building and running needs (run.sh)
#   scripts/setup.sh --tests   and what only the tests need (test.sh)
#   scripts/setup.sh --screenshots   and what scripts/screenshots.sh needs
#   scripts/setup.sh --package       what scripts/package.sh needs, without building here
# Set in the environment, these are handed to CMake (CI sets them; .ci/run):
#   REELQUIST_BUILD_DIR   where to build (default build/)
#   REELQUIST_WERROR=ON   compiler warnings are errors
#   REELQUIST_SANITIZE=ON build with AddressSanitizer and UBSan
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6svg6 qt6-qpa-plugins
  libsqlite3-dev libglib2.0-dev mdbtools-dev mdbtools
  libfluidsynth-dev timgm6mb-soundfont
  fonts-dejavu-core fonts-liberation2
)
if [ "${1:-}" = "--tests" ]; then
  packages+=(
    xvfb xauth python3-xlib  # the real-window tests
    poppler-utils            # pdftotext: the report tests read their documents back
    desktop-file-utils appstream  # the menu entry and the software centre's description are checked
    libreoffice-calc-nogui   # the CSV files are opened in a spreadsheet, as users open them
  )
fi
if [ "${1:-}" = "--package" ]; then
  packages+=(lintian)  # scripts/package.sh checks the package as Debian does
fi
if [ "${1:-}" = "--screenshots" ]; then
  packages+=(xvfb xauth xdotool imagemagick)  # scripts/screenshots.sh
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# scripts/package.sh builds in a folder of its own.
[ "${1:-}" = "--package" ] && exit 0

build="${REELQUIST_BUILD_DIR:-$top/build}"
options=()
[ -z "${REELQUIST_WERROR:-}" ] || options+=(-DREELQUIST_WERROR="$REELQUIST_WERROR")
[ -z "${REELQUIST_SANITIZE:-}" ] || options+=(-DREELQUIST_SANITIZE="$REELQUIST_SANITIZE")
# Configured again after new packages, so the tests that need them are found,
# and whenever options are asked for.
if [ ! -f "$build/build.ninja" ] || ((${#missing[@]})) || ((${#options[@]})); then
  cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${REELQUIST_BUILD_TYPE:-RelWithDebInfo}" "${options[@]}"
fi
cmake --build "$build"
