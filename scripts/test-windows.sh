#!/bin/sh
# Cross-builds for Windows (scripts/build-windows.sh) into build-windows/ (or
# the folder given) and runs the Windows tests under wine, headless, in a
# wine prefix of the build's own.
set -e
cd "$(dirname "$0")/.."
dir="${1:-build-windows}"
scripts/build-windows.sh "$dir"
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
# The window, driven as a person would under a virtual display, against the
# files that the Linux build (build/, made first by scripts/test.sh) writes.
if [ -x build/bin/quorvane-ini ]; then
  unset DISPLAY
  window_status=0
  tests/win32_window_test.sh "$dir" build || window_status=$?
  # 77: a tool it needs is missing, which scripts/deps-windows.sh installs.
  [ "$window_status" -eq 0 ] || status=$window_status
fi
exit "$status"
