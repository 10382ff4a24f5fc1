#!/bin/sh
# Cross-builds for Windows (scripts/build-windows.sh) into build-windows/ (or
# the folder given) and runs the Windows tests under wine, headless, in a
# wine prefix of the build's own. CMake options may follow the folder.
set -e
# Wine, and every program it starts, runs with the address space's
# randomization off. Debian's wine starts a program without wine's
# preloader, which would keep the addresses Windows fixes free before
# anything else is mapped; where the kernel puts a program's heap anywhere
# in the gigabyte above wine's loader (at 0x7d000000), as the build
# machine's does, it lands now and then (one start in a few thousand) on
# the page Windows keeps at 0x7ffe0000 in every process. That program then
# ends before it runs ("failed to map the shared user data", hidden by
# WINEDEBUG=-all), and the one that started it is told "Internal error".
# The tests' own CMake runs them the same way (cmake/mingw-w64-x86_64.cmake).
if [ -z "${QV_UNRANDOMIZED:-}" ] && command -v setarch >/dev/null 2>&1; then
  QV_UNRANDOMIZED=1 exec setarch "$(uname -m)" -R "$0" "$@"
fi
cd "$(dirname "$0")/.."
dir="${1:-build-windows}"
[ $# -gt 0 ] && shift
started="$(date +%s)"
scripts/build-windows.sh "$dir" "$@"
echo "test-windows.sh: $(($(date +%s) - started)) s  packages and build"
started="$(date +%s)"
dir="$(cd "$dir" && pwd)"
export WINEPREFIX="$dir/wine" WINEDEBUG=-all DISPLAY=
wine=/usr/lib/wine/wine64
server=/usr/lib/wine/wineserver
# The prefix is made once; its first start is the slow one.
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "test-windows.sh: making the wine prefix $WINEPREFIX"
  "$wine" wineboot -i >"$dir/wineboot.log" 2>&1 || {
    cat "$dir/wineboot.log" >&2
    exit 1
  }
fi
# The form's face, a bitmap font: Debian's wine fonts hold it, the prefix
# may not. The window's fonts, and the test that its captions fit, are
# those that Windows has.
fonts="$WINEPREFIX/drive_c/windows/Fonts"
if [ -f /usr/share/wine/fonts/sserife.fon ] && [ -d "$fonts" ]; then
  cp /usr/share/wine/fonts/sserife.fon "$fonts/"
fi
# One wine server for the whole run, ended afterwards (one that is still
# running, from the prefix's first start, is kept), and wine's own services
# started before the tests: started by a test, they would hold its output
# open, and the test would never be seen to end.
"$server" -p 2>/dev/null || true
"$wine" wineboot >>"$dir/wineboot.log" 2>&1 </dev/null || true
status=0
ctest --test-dir "$dir" --output-on-failure -j"$(nproc)" || status=$?
"$server" -k || true
echo "test-windows.sh: $(($(date +%s) - started)) s  the prefix and the tests"
started="$(date +%s)"
# The window, driven as a person would under a virtual display, against the
# files that the Linux build (build/, made first by scripts/test.sh) writes.
if [ -x build/bin/quorvane-ini ]; then
  unset DISPLAY
  window_status=0
  tests/win32_window_test.sh "$dir" build || window_status=$?
  # 77: a tool it needs is missing, which scripts/deps-windows.sh installs.
  [ "$window_status" -eq 0 ] || status=$window_status
  echo "test-windows.sh: $(($(date +%s) - started)) s  the window test"
fi
exit "$status"
