#!/bin/sh
# Installs what is missing, builds, and runs the tool on the bundled demo
# emulator (a copy in build/demo-mame). With a display, the window opens with
# the demo emulator in its path box; without one, the command line does the
# whole job and prints its summary.
set -e
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh build -DQV_BUILD_BENCH=OFF
rm -rf build/demo-mame
mkdir -p build/demo-mame/ini
cp build/bin/demo-mame build/demo-mame/mame
demo="$(pwd)/build/demo-mame"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -x build/bin/quorvane-tool ]; then
  exec build/bin/quorvane-tool "$demo/mame"
fi
build/bin/quorvane-ini --mame "$demo/mame"
echo "Game INI files:"
ls "$demo/ini"
