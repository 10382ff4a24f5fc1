#!/bin/sh
# Takes a screenshot of the window under a virtual X display and writes it to
# docs/window.png. Uses the program in build/bin (or in the build folder given
# as the first argument), building it first when it is missing.
# Needs xvfb-run, xwininfo and ImageMagick's import.
set -e
cd "$(dirname "$0")/.."
dir="${1:-build}"
if [ ! -x "$dir/bin/quorvane-tool" ]; then
  scripts/build.sh "$dir" -DQV_BUILD_BENCH=OFF
fi
mkdir -p docs
out="$(pwd)/docs/window.png"
program="$(pwd)/$dir/bin/quorvane-tool"

xvfb-run --auto-servernum --server-args="-screen 0 640x480x24 -dpi 96" \
  sh -c '
    "$1" &
    pid=$!
    title="Quorvane Tool - Version 3.08"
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
    import -window root -crop "${w}x${h}+${x}+${y}" +repage "$2"
    kill $pid
  ' sh "$program" "$out"
echo "wrote $out"
