#!/bin/sh
# Installs what cross-building for Windows and testing under wine need, on
# Debian, when it is missing.
set -e
exec "$(dirname "$0")/install-missing.sh" cmake ninja-build \
  g++-mingw-w64-x86-64-posix wine64 dpkg-dev zip unzip libcli11-dev googletest \
  fonts-wine xvfb xauth xdotool x11-utils imagemagick
