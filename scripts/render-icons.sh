#!/usr/bin/env bash
# Renders the icon's PNG sizes from data/icons/reelquist.svg (needs rsvg-convert,
# Debian package librsvg2-bin). The PNGs are committed, so the build needs nothing.
set -euo pipefail
icons=$(cd "$(dirname "$0")/../data/icons" && pwd)
for n in 16 24 32 48 64 128 256; do
  mkdir -p "$icons/hicolor/${n}x${n}"
  rsvg-convert -w "$n" -h "$n" "$icons/reelquist.svg" -o "$icons/hicolor/${n}x${n}/reelquist.png"
done
