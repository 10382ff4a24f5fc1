#!/bin/sh
# Cross-builds the Windows programs on Debian with mingw-w64 into
# build-windows/ (or the folder given), with any extra CMake options after
# it, and packs dist/quorvane-tool-windows-x64.zip. Installs what is missing
# first, and builds expat for Windows from Debian's source package once per
# build folder.
set -e
cd "$(dirname "$0")/.."
dir="${1:-build-windows}"
[ $# -gt 0 ] && shift
scripts/deps-windows.sh
mkdir -p "$dir"
dir="$(cd "$dir" && pwd)"
prefix="$dir/deps"
scripts/expat-windows.sh "$dir/deps-work" "$prefix"
expat_dir="$(find "$prefix/lib/cmake" -maxdepth 1 -name 'expat-*' | head -n 1)"
launcher=""
command -v ccache >/dev/null 2>&1 && launcher="-DCMAKE_CXX_COMPILER_LAUNCHER=ccache"
cmake -S . -B "$dir" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$(pwd)/cmake/mingw-w64-x86_64.cmake" \
  -DQV_WINDOWS_PREFIX="$prefix" -Dexpat_DIR="$expat_dir" $launcher "$@" \
  >/dev/null
cmake --build "$dir" -j"$(nproc)"

# The zip: the programs, the catalogue, the demo emulator and a read-me.
stage="$dir/zip/quorvane-tool"
rm -rf "$dir/zip"
mkdir -p "$stage/demo/ini" dist
for program in "$dir"/bin/quorvane-*.exe; do
  cp "$program" "$stage/"
done
cp data/DaviriRUR.txt "$stage/"
[ -f "$dir/bin/demo-mame.exe" ] && cp "$dir/bin/demo-mame.exe" "$stage/demo/mame.exe"
sed 's/$/\r/' docs/windows-readme.txt >"$stage/README.txt"
rm -f dist/quorvane-tool-windows-x64.zip
zip_path="$(pwd)/dist/quorvane-tool-windows-x64.zip"
(cd "$dir/zip" && zip -q -r -X "$zip_path" quorvane-tool)
echo "wrote dist/quorvane-tool-windows-x64.zip"
