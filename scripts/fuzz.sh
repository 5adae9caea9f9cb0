#!/usr/bin/env bash
# Builds the libFuzzer targets (clang-14, address and undefined-behaviour
# sanitizers) in build-fuzz and runs each for a bounded time, one process at a
# time. Not part of CI: it takes minutes and needs clang.
#   scripts/fuzz.sh [seconds-per-target] [target...]
# The corpora grow in build-fuzz/fuzz/corpus/<target>; crashing, hanging and
# memory-hungry inputs are kept in build-fuzz/fuzz/artifacts/<target>/.
# Replay one with: build-fuzz/fuzz/<target> <file>
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-300}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(fuzz_report_template fuzz_access_dump fuzz_access_file)
build="${REELQUIST_FUZZ_BUILD_DIR:-$top/build-fuzz}"

cmake -S "$top" -B "$build" -G Ninja -DREELQUIST_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 >/dev/null
cmake --build "$build" -j1 --target fuzz_seeds "${targets[@]}"

summary=()
for t in "${targets[@]}"; do
  dir="$build/fuzz"
  corpus="$dir/corpus/$t"
  artifacts="$dir/artifacts/$t"
  log="$dir/$t.log"
  mkdir -p "$corpus" "$artifacts"
  extra=()
  [ -f "$top/fuzz/$t.dict" ] && extra+=("-dict=$top/fuzz/$t.dict")
  case $t in
    # Whole Access files are large and slow to read: cap the length at a
    # whole number of 4 KB pages, which is enough for the smaller samples.
    fuzz_access_file) extra+=(-max_len=557056 -timeout=20) ;;
    fuzz_access_dump) extra+=(-max_len=65536 -timeout=10) ;;
    *) extra+=(-max_len=16384 -timeout=10) ;;
  esac
  echo "== $t for ${seconds}s (log: $log)"
  # Fork mode with one job: a crash is recorded and fuzzing goes on.
  "$dir/$t" -fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
    -max_total_time="$seconds" -rss_limit_mb=2560 -artifact_prefix="$artifacts/" \
    "${extra[@]}" "$corpus" "$dir/seeds/$t" >"$log" 2>&1 || true
  last=$(grep -E '^#[0-9]+: cov:' "$log" | tail -1 || true)
  execs=$(sed -nE 's/^#([0-9]+): cov:.*/\1/p' <<<"$last")
  count() { find "$artifacts" -maxdepth 1 -name "$1-*" | wc -l; }
  summary+=("$(printf '%-22s %6ss  execs %-9s corpus %-5s crashes %s  timeouts %s  ooms %s' "$t" "$seconds" \
    "${execs:-?}" "$(find "$corpus" -type f | wc -l)" "$(count crash)" "$(count timeout)" "$(count oom)")")
done

echo
echo "== summary (artifacts under $build/fuzz/artifacts)"
printf '%s\n' "${summary[@]}"
