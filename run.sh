#!/usr/bin/env bash
# Sets up (installs what is missing, builds) and runs The Reelquist.
#   ./run.sh          your catalogue, in ~/.local/share/TheReelquist/ (laid on the first start)
#   ./run.sh --demo   a catalogue of well-known films, kept apart in build/demo/
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
"$top/scripts/setup.sh"
build="${REELQUIST_BUILD_DIR:-$top/build}"
if [ "${1:-}" = "--demo" ]; then
  mkdir -p "$build/demo"
  "$build/reelquist-catalogue" --demo --if-missing "$build/demo/Cinefile.mdb"
  # The report templates live beside the catalogue; an edited one is kept.
  for t in Cinefile1.Rpt Cinefile2.Rpt; do
    [ -f "$build/demo/$t" ] || cp "$build/$t" "$build/demo/$t"
  done
  export REELQUIST_HOME="$build/demo"
fi
exec "$build/reelquist"
