#!/bin/sh
# Takes screenshots of the Windows window (quorvane-tool.exe) under wine and
# a virtual X display, frame and title bar as wine draws them, into docs/:
# window-windows.png at 96 dots per inch (100 %), window-windows-120.png,
# -144.png and -192.png at 125, 150 and 200 %, and window-windows-running.png
# at 96 during a run (the status line while the emulator works); then in a
# black contrast scheme, window-windows-contrast.png and
# window-windows-contrast-running.png; last, window-windows-DPI-changed.png
# for each of the four scales, the window started at another scale (192 for
# 96, 96 for the others) and then told that it moved to a screen of that
# one (WM_DPICHANGED, by send_dpi_change.exe). Uses the
# programs in build-windows/bin (or in the Windows build folder given),
# cross-building them first when they are missing. Needs xvfb-run, xdotool,
# ImageMagick's import and wine.
set -e
# Wine with the address space's randomization off (scripts/test-windows.sh
# says why).
if [ -z "${QV_UNRANDOMIZED:-}" ] && command -v setarch >/dev/null 2>&1; then
  QV_UNRANDOMIZED=1 exec setarch "$(uname -m)" -R "$0" "$@"
fi
cd "$(dirname "$0")/.."
dir="${1:-build-windows}"
if [ ! -f "$dir/bin/quorvane-tool.exe" ] || [ ! -f "$dir/bin/fake_emulator.exe" ] ||
    [ ! -f "$dir/bin/send_dpi_change.exe" ]; then
  scripts/build-windows.sh "$dir"
fi
dir="$(cd "$dir" && pwd)"
# The window's title names the build's version.
version="$(sed -n 's/^#define QV_VERSION_TEXT "\(.*\)"$/\1/p' "$dir/generated/version.h")"
mkdir -p docs
docs="$(pwd)/docs"
export WINEPREFIX="$dir/wine" WINEDEBUG=-all
wine=/usr/lib/wine/wine64
server=/usr/lib/wine/wineserver
[ -f "$WINEPREFIX/system.reg" ] || DISPLAY= "$wine" wineboot -i >/dev/null 2>&1
# The form's face: Debian's wine fonts hold it, the prefix may not.
fonts="$WINEPREFIX/drive_c/windows/Fonts"
[ -f /usr/share/wine/fonts/sserife.fon ] && [ -d "$fonts" ] &&
  cp /usr/share/wine/fonts/sserife.fon "$fonts/"

# A stand-in emulator that takes its time over the listing: the run stays
# at "Creating Mame - ListInfo Data" meanwhile.
work="$(mktemp -d)"
mkdir -p "$work/ini"
cp "$dir/bin/fake_emulator.exe" "$work/mame.exe"
printf -- '-listinfo sleep 20000\n' >"$work/mame.exe.script"
emulator="$(printf 'Z:%s' "$work/mame.exe" | tr / '\\')"

# The screen's scale, as wine reads it: the prefix's LogPixels.
set_dpi() {
  "$server" -k 2>/dev/null || true
  "$server" -w 2>/dev/null || true
  DISPLAY= "$wine" reg add 'HKCU\Control Panel\Desktop' /v LogPixels \
    /t REG_DWORD /d "$1" /f >/dev/null 2>&1
  "$server" -k 2>/dev/null || true
  "$server" -w 2>/dev/null || true
}
# A black contrast scheme (as Windows' "High Contrast Black" has its
# colours), or with "off" the prefix's own colours again.
contrast_colours="Background=0 0 0|Window=0 0 0|WindowText=255 255 255|ButtonFace=0 0 0|ButtonText=255 255 255|ButtonLight=192 192 192|ButtonHilight=255 255 255|ButtonShadow=128 128 128|ButtonDkShadow=255 255 255|GrayText=63 242 63|HotTrackingColor=255 255 0|Hilight=26 235 255|HilightText=0 0 0|Menu=0 0 0|MenuText=255 255 255|TitleText=255 255 255|ActiveTitle=0 0 255|InactiveTitle=0 0 0|InactiveTitleText=255 255 255|WindowFrame=255 255 255|InfoWindow=0 0 0|InfoText=255 255 255"
set_contrast() {
  "$server" -k 2>/dev/null || true
  "$server" -w 2>/dev/null || true
  if [ "$1" = on ]; then
    # The prefix's own colours are kept, to be put back afterwards.
    DISPLAY= "$wine" reg export 'HKCU\Control Panel\Colors' "$work/colours.reg" \
      /y >/dev/null 2>&1
    IFS='|'
    for pair in $contrast_colours; do
      DISPLAY= "$wine" reg add 'HKCU\Control Panel\Colors' /v "${pair%%=*}" \
        /d "${pair#*=}" /f >/dev/null 2>&1
    done
    unset IFS
  elif [ -f "$work/colours.reg" ]; then
    DISPLAY= "$wine" reg delete 'HKCU\Control Panel\Colors' /f >/dev/null 2>&1 || true
    DISPLAY= "$wine" reg import "$work/colours.reg" >/dev/null 2>&1
    rm -f "$work/colours.reg"
  fi
  "$server" -k 2>/dev/null || true
  "$server" -w 2>/dev/null || true
}
cleanup() {
  set_contrast off
  set_dpi 96
  rm -rf "$work"
}
trap cleanup EXIT
# With no window manager, wine draws the frame and the title bar itself.
DISPLAY= "$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f \
  >/dev/null 2>&1

# QV_XVFB_DISPLAY names the display number to take, else the first free.
display_choice="--auto-servernum"
[ -n "${QV_XVFB_DISPLAY:-}" ] && display_choice="--server-num=$QV_XVFB_DISPLAY"

# shoot DPI FILE [EMULATOR | CHANGE-DPI]: with an emulator, Go is pressed
# first and the picture taken during the run; with a scale, the window is
# told it moved to a screen of that scale first (on a screen large enough
# for the window at 200 % where it stood at 100 %).
shoot() {
  set_dpi "$1"
  screen=1280x1024
  case "${3:-}" in [0-9]*) screen=1600x1200 ;; esac
  xvfb-run "$display_choice" --server-args="-screen 0 ${screen}x24 -dpi $1" \
    sh -c '
      argument="$5"
      case "$5" in [0-9]*) argument="" ;; esac
      "$1" "$2" $argument >/dev/null 2>&1 &
      pid=$!
      tries=0
      until window="$(xdotool search --onlyvisible --name "^Quorvane Tool - Version $6\$" 2>/dev/null)"; do
        tries=$((tries + 1))
        if [ $tries -gt 240 ]; then
          echo "the window did not appear" >&2
          kill $pid
          exit 1
        fi
        sleep 0.5
      done
      sleep 2  # let it paint
      case "$5" in
        [0-9]*)
          "$1" "$7" "Quorvane Tool - Version $6" "$5"
          sleep 2
          set -- "$1" "$2" "$3" "$4" "" "$6"
          ;;
      esac
      if [ -n "$5" ]; then
        # The keyboard goes to the window under the pointer; Exit has the
        # focus, then About, then Go.
        eval "$(xdotool getwindowgeometry --shell "$window")"
        xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
        sleep 0.3
        xdotool key Tab Tab space
        sleep 4  # the run at the emulator, the status line shown
      fi
      import -window "$window" "$3"
      kill $pid
    ' sh "$wine" "$dir/bin/quorvane-tool.exe" "$2" "$1" "$3" "$version" \
    "$dir/bin/send_dpi_change.exe"
  echo "wrote $2"
}

shoot 96 "$docs/window-windows.png"
for dpi in 120 144 192; do
  shoot "$dpi" "$docs/window-windows-$dpi.png"
done
shoot 96 "$docs/window-windows-running.png" "$emulator"
# In the contrast scheme: as it opens, and during a run.
set_contrast on
shoot 96 "$docs/window-windows-contrast.png"
shoot 96 "$docs/window-windows-contrast-running.png" "$emulator"
set_contrast off
# After a change of scale.
shoot 192 "$docs/window-windows-96-changed.png" 96
for dpi in 120 144 192; do
  shoot 96 "$docs/window-windows-$dpi-changed.png" "$dpi"
done
