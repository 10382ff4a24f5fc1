#!/bin/sh
# Installs what is missing, builds, and runs every test. Under CI (or with
# --package) the Debian package is built from that build and checked; under
# CI (or with --sanitize) the tests also run in a build with AddressSanitizer
# and UndefinedBehaviorSanitizer; under CI (or with --windows) the programs
# and their tests are also cross-built for Windows, the Windows zip is made
# and checked, and the tests run under wine. Under CI a warning in the
# project's own code fails each of those builds
# (CMAKE_COMPILE_WARNING_AS_ERROR), and a C++ file that is not formatted
# (scripts/check-format.sh) fails the run.
set -e
cd "$(dirname "$0")/.."
sanitize=""
package=""
windows=""
for option in "$@"; do
  case "$option" in
    --sanitize) sanitize=1 ;;
    --windows) windows=1 ;;
    --package) package=1 ;;
    *) echo "usage: $0 [--sanitize] [--package] [--windows]" >&2; exit 2 ;;
  esac
done
werror=""
if [ "${CI:-}" = "true" ]; then
  sanitize=1
  package=1
  windows=1
  # A warning in the project's own code fails the build.
  werror="-DCMAKE_COMPILE_WARNING_AS_ERROR=ON"
fi
# Each phase is timed, and the times are said at the end: where a run's
# time goes.
timings=""
phase() {
  name="$1"
  shift
  started="$(date +%s)"
  "$@"
  timings="$timings
test.sh: $(($(date +%s) - started)) s  $name"
}
phase "packages" scripts/deps.sh
if [ "${CI:-}" = "true" ]; then
  phase "format" scripts/check-format.sh
fi
phase "build" scripts/build.sh build $werror
phase "tests" ctest --test-dir build --output-on-failure -j"$(nproc)"
if [ -n "$package" ]; then
  # The Debian package of that build, checked by lintian and the desktop's
  # validators.
  phase "package" scripts/package-deb.sh build
fi
if [ -n "$sanitize" ]; then
  phase "sanitizer build" scripts/build.sh build-sanitize -DQV_SANITIZE=ON \
    -DQV_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug $werror
  phase "sanitizer tests" env ASAN_OPTIONS=detect_leaks=1 \
    UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build-sanitize --output-on-failure -j"$(nproc)"
fi
if [ -n "$windows" ]; then
  phase "windows: packages, build and tests under wine" \
    scripts/test-windows.sh build-windows $werror
fi
echo "$timings"
echo "test.sh: processor time, this shell and what it ran:"
times
