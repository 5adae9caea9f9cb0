#!/usr/bin/env bash
# Screenshots of the main, browse and report preview windows on a virtual
# 1280x800 screen: each at its default size, maximised, and at twice the scale.
#   scripts/screenshots.sh [FOLDER]   (default: build/screenshots)
# Sets up and builds first (installing Xvfb, xdotool and ImageMagick when missing),
# then runs the program over a demo catalogue of its own.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh" --screenshots
build="${REELQUIST_BUILD_DIR:-$top/build}"
out="${1:-$build/screenshots}"
# A display of its own: the first free one from :90 unless one is given.
display="${SCREENSHOT_DISPLAY:-}"
if [ -z "$display" ]; then
  for n in $(seq 90 199); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] || { display=":$n"; break; }
  done
fi

for tool in Xvfb xdotool import; do
  command -v "$tool" >/dev/null || { echo "screenshots: $tool is missing (apt install xvfb xdotool imagemagick)" >&2; exit 1; }
done
[ -x "$build/reelquist" ] || { echo "screenshots: build the program first ($build/reelquist)" >&2; exit 1; }

mkdir -p "$out"
out=$(cd "$out" && pwd)
work=$(mktemp -d)
xvfb=""
app=""
cleanup() {
  [ -n "$app" ] && kill "$app" 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A catalogue of well-known films and the report templates, apart from the user's own.
"$build/reelquist-catalogue" --demo "$work/Cinefile.mdb" >/dev/null
for t in Cinefile1.Rpt Cinefile2.Rpt; do
  [ -f "$build/$t" ] && cp "$build/$t" "$work/$t"
done

Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
export DISPLAY="$display"
for _ in $(seq 50); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done

# The visible window whose title matches, waited for.
window() {
  local id=""
  for _ in $(seq 100); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | tail -1 || true)
    [ -n "$id" ] && { echo "$id"; return; }
    sleep 0.1
  done
  echo "screenshots: no window '$1' came up" >&2
  exit 1
}
shot() { sleep 0.7; import -window "$1" "$out/$2.png"; echo "$out/$2.png"; }
# No window manager runs here: maximising is filling the screen.
maximise() { xdotool windowmove "$1" 0 0 windowsize "$1" 1280 800; }
press() { xdotool windowfocus --sync "$1" 2>/dev/null || true; sleep 0.2; xdotool key "$2"; }

run() { # scale suffix
  QT_SCALE_FACTOR="$1" REELQUIST_HOME="$work" "$build/reelquist" >/dev/null 2>&1 &
  app=$!
  local main browse preview
  main=$(window '^The Reelquist$')
  shot "$main" "main$2"
  press "$main" alt+b
  browse=$(window '^The Reelquist $')
  shot "$browse" "browse$2"
  maximise "$browse"
  shot "$browse" "browse-maximised$2"
  press "$browse" Escape
  press "$main" ctrl+m
  preview=$(window '^Report Preview')
  shot "$preview" "preview$2"
  maximise "$preview"
  shot "$preview" "preview-maximised$2"
  press "$preview" Escape
  maximise "$main"
  shot "$main" "main-maximised$2"
  kill "$app" 2>/dev/null || true
  wait "$app" 2>/dev/null || true
  app=""
}

run 1 ""
run 2 "-scale2"
