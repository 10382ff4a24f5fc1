#!/bin/sh
# Builds expat for Windows from Debian's own source package, with the
# cross compiler, and installs it into PREFIX:
#
#   scripts/expat-windows.sh WORK-FOLDER PREFIX
#
# The source comes through apt from the deb-src side of the Debian archives
# that apt already uses, with a private apt state in WORK-FOLDER, so the
# machine's own apt set-up is left as it is. Nothing is done when PREFIX
# already holds the library.
set -e
cd "$(dirname "$0")/.."
top="$(pwd)"
work="$1"
prefix="$2"
[ -n "$work" ] && [ -n "$prefix" ] || {
  echo "usage: $0 WORK-FOLDER PREFIX" >&2
  exit 2
}
[ -f "$prefix/lib/libexpat.a" ] && exit 0
mkdir -p "$work"
work="$(cd "$work" && pwd)"
apt_dir="$work/apt"
rm -rf "$apt_dir" "$work/source" "$work/build"
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" \
  "$apt_dir/sources.list.d" "$work/source"

# The deb-src twin of every Debian archive entry, in both of apt's formats.
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
  [ -f "$f" ] || continue
  sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$f" | grep -i debian \
    >>"$apt_dir/sources.list.d/debian-src.list" || true
done
for f in /etc/apt/sources.list.d/*.sources; do
  [ -f "$f" ] || continue
  awk 'BEGIN { RS = ""; ORS = "\n\n" }
       /URIs:[^\n]*debian/ { sub(/Types:[^\n]*/, "Types: deb-src"); print }' \
    "$f" >"$apt_dir/sources.list.d/$(basename "$f")"
done

apt_get() {
  apt-get -q -o Dir::Etc::SourceList=/dev/null \
    -o Dir::Etc::SourceParts="$apt_dir/sources.list.d" \
    -o Dir::State::Lists="$apt_dir/lists" \
    -o Dir::Cache="$apt_dir/cache" \
    -o Debug::NoLocking=true -o APT::Sandbox::User=root "$@"
}
apt_get_cache() {
  apt-cache -o Dir::Etc::SourceList=/dev/null \
    -o Dir::Etc::SourceParts="$apt_dir/sources.list.d" \
    -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache="$apt_dir/cache" "$@"
}
apt_get update >"$work/apt-update.log" 2>&1 || {
  cat "$work/apt-update.log" >&2
  exit 1
}
# The newest version whose Debian files can be had: a mirror may serve a
# security update's upstream tarball without its .dsc. Debian's patches are
# applied by dpkg-source.
versions="$(apt_get_cache showsrc expat 2>/dev/null | sed -n 's/^Version: //p' |
  sort -r -V)"
unpacked=""
for v in $versions; do
  rm -rf "$work/source"
  mkdir -p "$work/source"
  if (cd "$work/source" &&
    apt_get source --download-only "expat=$v" >>"$work/apt-source.log" 2>&1 &&
    dpkg-source -x ./*.dsc >>"$work/apt-source.log" 2>&1); then
    unpacked="$v"
    break
  fi
done
if [ -z "$unpacked" ]; then
  cat "$work/apt-source.log" >&2
  echo "expat-windows.sh: no expat source package could be fetched" >&2
  exit 1
fi
# The library's CMake project sits at the top of the upstream tree or in its
# expat/ folder, depending on how the tarball was cut.
src="$(find "$work/source" -mindepth 1 -maxdepth 3 -name CMakeLists.txt \
  -path '*expat*' | sort | head -n 1)"
src="$(dirname "$src")"
[ -f "$src/CMakeLists.txt" ] || {
  echo "expat-windows.sh: no expat source in $work/source" >&2
  exit 1
}
echo "expat-windows.sh: building expat $unpacked for Windows"
cmake -S "$src" -B "$work/build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
  -DEXPAT_SHARED_LIBS=OFF -DEXPAT_BUILD_TOOLS=OFF -DEXPAT_BUILD_EXAMPLES=OFF \
  -DEXPAT_BUILD_TESTS=OFF -DEXPAT_BUILD_DOCS=OFF -DEXPAT_BUILD_FUZZERS=OFF \
  -DEXPAT_BUILD_PKGCONFIG=OFF >"$work/configure.log"
# Debian's patches test "XML_DTD == 1", as Debian's own build defines it; the
# CMake build defines the macro empty.
sed -i 's/^#define XML_DTD$/#define XML_DTD 1/' "$work/build/expat_config.h"
cmake --build "$work/build" >"$work/build.log" || {
  tail -n 30 "$work/build.log" >&2
  exit 1
}
cmake --install "$work/build" >/dev/null
