#!/bin/sh
# Builds the Debian package quorvane-tool_<version>_<arch>.deb and checks it:
# lintian (no error allowed), desktop-file-validate, appstreamcli validate,
# the files it must hold, and the unpacked programs finding their installed
# catalogue.
#
#   scripts/package-deb.sh [BUILD-DIR]
#
# Without BUILD-DIR, a Release build with Debian's hardening flags goes to
# build-deb. With one (such as build), that build is brought up to date and
# packed as it is. The package is left in the build folder; its path is the
# last line printed.
set -e
cd "$(dirname "$0")/.."
dir="${1:-build-deb}"
if [ $# -eq 0 ]; then
  DEB_BUILD_MAINT_OPTIONS=hardening=+all
  export DEB_BUILD_MAINT_OPTIONS
  scripts/build.sh "$dir" -DCMAKE_BUILD_TYPE=Release -DQV_BUILD_TESTS=OFF \
    -DQV_BUILD_BENCH=OFF \
    "-DCMAKE_CXX_FLAGS=$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
    "-DCMAKE_EXE_LINKER_FLAGS=$(dpkg-buildflags --get LDFLAGS)"
else
  cmake --build "$dir" -j"$(nproc)"
fi
rm -f "$dir"/quorvane-tool_*.deb
(cd "$dir" && cpack -G DEB >cpack.log) || { cat "$dir/cpack.log" >&2; exit 1; }
deb="$(ls "$dir"/quorvane-tool_*.deb)"
echo "checking $deb"

# lintian: errors fail; warnings are shown.
lintian --fail-on error --info "$deb"

# What the package must hold.
contents="$(dpkg-deb --contents "$deb" | awk '{print $6}')"
for path in ./usr/bin/quorvane-ini ./usr/bin/quorvane-tool \
    ./usr/share/quorvane-tool/DaviriRUR.txt \
    ./usr/share/applications/org.quorvane.tool.desktop \
    ./usr/share/metainfo/org.quorvane.tool.metainfo.xml \
    ./usr/share/icons/hicolor/16x16/apps/org.quorvane.tool.png \
    ./usr/share/icons/hicolor/32x32/apps/org.quorvane.tool.png \
    ./usr/share/icons/hicolor/48x48/apps/org.quorvane.tool.png \
    ./usr/share/icons/hicolor/256x256/apps/org.quorvane.tool.png \
    ./usr/share/man/man1/quorvane-ini.1.gz \
    ./usr/share/man/man1/quorvane-tool.1.gz \
    ./usr/share/doc/quorvane-tool/copyright \
    ./usr/share/doc/quorvane-tool/changelog.gz \
    ./usr/share/doc/quorvane-tool/README.md \
    ./usr/share/doc/quorvane-tool/docs/command-line.md; do
  if ! echo "$contents" | grep -qx "$path"; then
    echo "package-deb.sh: $deb lacks $path" >&2
    exit 1
  fi
done

# Unpacked elsewhere, the programs run and find the catalogue in
# share/quorvane-tool beside their bin folder.
unpacked="$(mktemp -d)"
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb --extract "$deb" "$unpacked"
desktop-file-validate "$unpacked/usr/share/applications/org.quorvane.tool.desktop"
appstreamcli validate --no-net --pedantic \
  "$unpacked/usr/share/metainfo/org.quorvane.tool.metainfo.xml"
for size in 16 32 48 256; do
  file "$unpacked/usr/share/icons/hicolor/${size}x${size}/apps/org.quorvane.tool.png" |
    grep -q "PNG image data, $size x $size," || {
      echo "package-deb.sh: the ${size} px icon is not ${size} x ${size}" >&2
      exit 1
    }
done
for program in quorvane-ini quorvane-tool; do
  env -u DISPLAY -u WAYLAND_DISPLAY "$unpacked/usr/bin/$program" --version |
    grep -qx "$program [0-9.]*" || {
      echo "package-deb.sh: $program --version" >&2
      exit 1
    }
done
"$unpacked/usr/bin/quorvane-ini" --listing tests/fixtures/report_listing.txt \
  --dry-run -q >/dev/null
echo "$deb"
