#!/bin/sh
# Installs what building and testing need, on Debian, when it is missing.
# With --demo, only what building the programs needs.
set -e
packages="build-essential cmake ninja-build pkg-config qt6-base-dev libcli11-dev
  libexpat1-dev libgtest-dev libgmock-dev fonts-dejavu-core fonts-dejavu-extra"
if [ "${1:-}" != --demo ]; then
  packages="$packages xvfb xauth imagemagick clang libclang-rt-dev x11-utils xdotool
  help2man dpkg-dev fakeroot file lintian desktop-file-utils appstream"
fi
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
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q $missing
