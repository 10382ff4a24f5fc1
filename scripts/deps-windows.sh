#!/bin/sh
# Installs what cross-building for Windows and testing under wine need, on
# Debian, when it is missing.
set -e
packages="cmake ninja-build g++-mingw-w64-x86-64-posix wine64 dpkg-dev zip unzip
  libcli11-dev googletest fonts-wine xvfb xauth xdotool x11-utils imagemagick"
missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" ||
    missing="$missing $p"
done
[ -z "$missing" ] && exit 0
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing:$missing"
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q \
  -o DPkg::Lock::Timeout=600 --no-install-recommends $missing
