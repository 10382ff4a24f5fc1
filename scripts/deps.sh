#!/bin/sh
# Installs what building and testing need, on Debian, when it is missing.
# With --demo, only what building the programs needs. The tests also run
# the emulator itself (the mame package) end to end.
set -e
packages="build-essential cmake ninja-build pkg-config qt6-base-dev libcli11-dev
  libexpat1-dev libgtest-dev libgmock-dev fonts-dejavu-core fonts-dejavu-extra"
if [ "${1:-}" != --demo ]; then
  packages="$packages xvfb xauth imagemagick clang libclang-rt-dev x11-utils xdotool
  help2man man-db dpkg-dev fakeroot file lintian desktop-file-utils appstream
  mame clang-format"
fi
exec "$(dirname "$0")/install-missing.sh" $packages
