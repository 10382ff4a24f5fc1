#!/bin/sh
# Takes screenshots of the window under a virtual X display and writes them
# to docs/: window.png as it opens, and window-running.png during a run (the
# status line while a stand-in emulator takes its time over the listing);
# then window-contrast.png and about-contrast.png, the window and About in
# a black contrast scheme, drawn off-screen.
# Uses the programs in build/bin (or in the build folder given as the first
# argument), building them first when they are missing. Needs xvfb-run,
# xwininfo, xdotool and ImageMagick's import.
set -e
cd "$(dirname "$0")/.."
dir="${1:-build}"
if [ ! -x "$dir/bin/quorvane-tool" ] || [ ! -x "$dir/bin/fake_emulator" ] ||
   [ ! -x "$dir/bin/palette_shot" ]; then
  scripts/build.sh "$dir" -DQV_BUILD_BENCH=OFF
fi
mkdir -p docs
program="$(pwd)/$dir/bin/quorvane-tool"
# The window's title names the build's version.
version="$(sed -n 's/^#define QV_VERSION_TEXT "\(.*\)"$/\1/p' "$dir/generated/version.h")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/ini"
cp "$dir/bin/fake_emulator" "$work/mame"
printf -- '-listinfo sleep 20000\n' >"$work/mame.script"

# QV_XVFB_DISPLAY names the display number to take, else the first free.
display_choice="--auto-servernum"
[ -n "${QV_XVFB_DISPLAY:-}" ] && display_choice="--server-num=$QV_XVFB_DISPLAY"

# shoot FILE [EMULATOR]: with an emulator, Go (312,304, 89 x 33) is clicked
# first and the picture taken during the run.
shoot() {
  xvfb-run "$display_choice" --server-args="-screen 0 640x480x24 -dpi 96" \
    sh -c '
      "$1" $3 &
      pid=$!
      title="Quorvane Tool - Version $4"
      tries=0
      until xwininfo -name "$title" >/dev/null 2>&1; do
        tries=$((tries + 1))
        if [ $tries -gt 100 ]; then
          echo "the window did not appear" >&2
          kill $pid
          exit 1
        fi
        sleep 0.1
      done
      sleep 1  # let it paint
      info="$(xwininfo -name "$title")"
      x=$(echo "$info" | sed -n "s/.*Absolute upper-left X: *//p")
      y=$(echo "$info" | sed -n "s/.*Absolute upper-left Y: *//p")
      w=$(echo "$info" | sed -n "s/.*Width: *//p")
      h=$(echo "$info" | sed -n "s/.*Height: *//p")
      if [ -n "$3" ]; then
        xdotool mousemove $((x + 356)) $((y + 320)) click 1
        sleep 3  # the run at the emulator, the status line shown
      fi
      import -window root -crop "${w}x${h}+${x}+${y}" +repage "$2"
      kill $pid
    ' sh "$program" "$1" "$2" "$version"
  echo "wrote $1"
}

shoot "$(pwd)/docs/window.png"
shoot "$(pwd)/docs/window-running.png" "$work/mame"

QT_QPA_PLATFORM=offscreen "$dir/bin/palette_shot" \
  "$(pwd)/docs/window-contrast.png" "$(pwd)/docs/about-contrast.png"
echo "wrote $(pwd)/docs/window-contrast.png and about-contrast.png"
