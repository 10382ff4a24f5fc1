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

# The zip: the programs (without their debugging information), the
# catalogue, the demo emulator and a read-me.
strip=x86_64-w64-mingw32-strip
stage="$dir/zip/quorvane-tool"
rm -rf "$dir/zip"
mkdir -p "$stage/demo/ini" dist
for program in "$dir"/bin/quorvane-*.exe; do
  "$strip" -o "$stage/$(basename "$program")" "$program"
done
cp data/DaviriRUR.txt "$stage/"
"$strip" -o "$stage/demo/mame.exe" "$dir/bin/demo-mame.exe"
sed 's/$/\r/' docs/windows-readme.txt >"$stage/README.txt"
rm -f dist/quorvane-tool-windows-x64.zip
zip_path="$(pwd)/dist/quorvane-tool-windows-x64.zip"
(cd "$dir/zip" && zip -q -r -X "$zip_path" quorvane-tool)

# The zip holds what it should, and each program needs no DLL beyond
# Windows' own: a DLL of the compiler's run time or of a library would be
# missing on the user's machine.
fail() {
  echo "build-windows.sh: $*" >&2
  exit 1
}
listed="$(cd "$dir/zip" && find quorvane-tool -type f | LC_ALL=C sort | tr '\n' ' ')"
expected="quorvane-tool/DaviriRUR.txt quorvane-tool/README.txt quorvane-tool/demo/mame.exe quorvane-tool/quorvane-ini.exe "
for program in "$dir"/bin/quorvane-tool.exe; do
  [ -f "$program" ] && expected="$expected""quorvane-tool/quorvane-tool.exe "
done
expected="$(echo "$expected" | tr ' ' '\n' | grep . | LC_ALL=C sort | tr '\n' ' ')"
[ "$listed" = "$expected" ] || fail "the zip holds \"$listed\", not \"$expected\""
unzip -tq "$zip_path" >/dev/null || fail "the zip does not test whole"
windows_own='^(kernel32|user32|gdi32|shell32|advapi32|comctl32|comdlg32|ole32|oleaut32|uxtheme|dwmapi|shlwapi|version|msvcrt|ucrtbase|api-ms-win-.*)\.dll$'
for program in $(find "$stage" -name '*.exe'); do
  x86_64-w64-mingw32-objdump -p "$program" | grep -q 'file format pei-x86-64' ||
    fail "$program is not a 64-bit Windows program"
  for dll in $(x86_64-w64-mingw32-objdump -p "$program" |
               sed -n 's/^[[:space:]]*DLL Name: //p'); do
    echo "$dll" | tr 'A-Z' 'a-z' | grep -Eq "$windows_own" ||
      fail "$program needs $dll, which Windows does not have"
  done
done
echo "wrote dist/quorvane-tool-windows-x64.zip"
