#!/bin/sh
# Builds the libFuzzer targets with clang and runs each for a bounded time,
# one after the other. Any input that crashes a target or breaks one of its
# properties is copied into fuzz/regressions/<target>/, where the normal test
# build replays it (src/generate/fuzz_regression_test.cpp).
#
#   scripts/fuzz.sh [-t SECONDS] [TARGET...]
#
# SECONDS per target defaults to $FUZZ_SECONDS or 60. TARGET is one of
# split_fields, catalogue, listing, xml_listing, saved_listing (default:
# all). The build goes
# to $FUZZ_BUILD (default build-fuzz); the corpus that each run grows is kept
# there under corpus/<target>, and the log of each run under logs/<target>.log.
# Exits 1 when any target found something.
set -e
cd "$(dirname "$0")/.."

seconds="${FUZZ_SECONDS:-60}"
if [ "${1:-}" = "-t" ]; then
  seconds="$2"
  shift 2
fi
targets="${*:-split_fields catalogue listing xml_listing saved_listing}"
build="${FUZZ_BUILD:-build-fuzz}"

if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz.sh: clang++ is needed (apt-get install clang)" >&2
  exit 2
fi
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DQV_FUZZ=ON \
  -DQV_BUILD_APP=OFF -DQV_BUILD_TESTS=OFF -DQV_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j2 >/dev/null

found=0
for target in $targets; do
  program="$build/fuzz/${target}_fuzz"
  if [ ! -x "$program" ]; then
    echo "fuzz.sh: no target $target" >&2
    exit 2
  fi
  corpus="$build/corpus/$target"
  artifacts="$build/artifacts/$target"
  log="$build/logs/$target.log"
  mkdir -p "$corpus" "$artifacts" "$build/logs" "fuzz/regressions/$target"
  echo "fuzzing $target for $seconds s"
  # New inputs go to the first folder (the working corpus); the seeds are only
  # read. A libFuzzer failure is reported below, not by set -e.
  status=0
  "$program" -max_total_time="$seconds" -max_len=8192 -timeout=20 \
    -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$artifacts/" "$corpus" "fuzz/seeds/$target" \
    >"$log" 2>&1 || status=$?
  grep -E '^stat::number_of_executed_units|^stat::peak_rss_mb' "$log" |
    sed "s/^/  $target /" || true
  for file in "$artifacts"/*; do
    [ -f "$file" ] || continue
    name="$(basename "$file")"
    cp "$file" "fuzz/regressions/$target/$name"
    rm "$file"
    echo "  $target: kept fuzz/regressions/$target/$name" >&2
    found=1
  done
  if [ "$status" -ne 0 ]; then
    echo "  $target: libFuzzer ended with status $status; see $log" >&2
    found=1
  fi
done
exit "$found"
