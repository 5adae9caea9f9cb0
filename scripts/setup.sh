#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the program need (only those missing),
# then configures and builds The Reelquist into build/.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6svg6
  libsqlite3-dev libglib2.0-dev mdbtools-dev mdbtools
  libfluidsynth-dev timgm6mb-soundfont
  fonts-dejavu-core fonts-liberation2
  xvfb xauth python3-xlib
  poppler-utils  # pdftotext: the report tests read their documents back
)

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

build="${REELQUIST_BUILD_DIR:-$top/build}"
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${REELQUIST_BUILD_TYPE:-RelWithDebInfo}"
fi
cmake --build "$build"
