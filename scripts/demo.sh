#!/bin/sh
# Installs what is missing, builds the programs, and runs the tool on the
# bundled demo emulator (a copy in build/demo-mame). With a display, the
# window opens with the demo emulator in its path box; without one, the
# command line does the whole job and prints its summary.
set -e
cd "$(dirname "$0")/.."
scripts/deps.sh --demo
# Only what the demo runs: the two programs and the demo emulator (the
# tests and the benchmarks are built by scripts/test.sh, in the same folder).
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j"$(nproc)" --target quorvane-ini quorvane-tool demo-mame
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
