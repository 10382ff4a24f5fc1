#!/bin/sh
# Takes a screenshot of the Windows window (quorvane-tool.exe) under wine and
# a virtual X display, frame and title bar as wine draws them, and writes it
# to docs/window-windows.png. Uses the program in build-windows/bin (or in
# the Windows build folder given), cross-building it first when it is
# missing. Needs xvfb-run, xdotool, ImageMagick's import and wine.
set -e
cd "$(dirname "$0")/.."
dir="${1:-build-windows}"
if [ ! -f "$dir/bin/quorvane-tool.exe" ]; then
  scripts/build-windows.sh "$dir"
fi
dir="$(cd "$dir" && pwd)"
mkdir -p docs
out="$(pwd)/docs/window-windows.png"
export WINEPREFIX="$dir/wine" WINEDEBUG=-all
wine=/usr/lib/wine/wine64
[ -f "$WINEPREFIX/system.reg" ] || DISPLAY= "$wine" wineboot -i >/dev/null 2>&1
# The form's face: Debian's wine fonts hold it, the prefix may not.
fonts="$WINEPREFIX/drive_c/windows/Fonts"
[ -f /usr/share/wine/fonts/sserife.fon ] && [ -d "$fonts" ] &&
  cp /usr/share/wine/fonts/sserife.fon "$fonts/"
# With no window manager, wine draws the frame and the title bar itself.
DISPLAY= "$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f \
  >/dev/null 2>&1
/usr/lib/wine/wineserver -k 2>/dev/null || true
/usr/lib/wine/wineserver -w 2>/dev/null || true

xvfb-run --auto-servernum --server-args="-screen 0 800x600x24 -dpi 96" \
  sh -c '
    "$1" "$2" >/dev/null 2>&1 &
    pid=$!
    tries=0
    until window="$(xdotool search --onlyvisible --name "^Quorvane Tool - Version 3.08\$" 2>/dev/null)"; do
      tries=$((tries + 1))
      if [ $tries -gt 240 ]; then
        echo "the window did not appear" >&2
        kill $pid
        exit 1
      fi
      sleep 0.5
    done
    sleep 2  # let it paint
    import -window "$window" "$3"
    kill $pid
  ' sh "$wine" "$dir/bin/quorvane-tool.exe" "$out"
/usr/lib/wine/wineserver -k 2>/dev/null || true
echo "wrote $out"
