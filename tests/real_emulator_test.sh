#!/bin/sh
# End to end against the emulator itself, Debian's `mame` package: with a
# fresh home and nothing set up, `quorvane-ini` alone runs the emulator it
# finds on the PATH, writes the game INI files where that emulator reads
# them (~/.mame), and the emulator applies them: started on pong (which
# needs no ROM files) with a Lua script that prints the options it ended up
# with, it reads pong.ini and takes its resolution and switchres. A second
# run reads the saved listing, asks the emulator for its folders again and
# finds every file up to date. Then --remove takes the tool's lines out
# again: of the INI files in ~/.mame, only pong.ini is left, with the line
# of the owner's added to it.
#
#   tests/real_emulator_test.sh QUORVANE-INI
#
# Exit status 77 (skipped) when the machine has no /usr/games/mame.
set -eu
tool="$1"
mame=/usr/games/mame
if [ ! -x "$mame" ]; then
  echo "skipped: $mame is not installed (Debian package mame)"
  exit 77
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_CACHE_HOME="$work/cache"
export PATH="/usr/games:/usr/bin:/bin"
mkdir -p "$HOME"
fail() {
  echo "real_emulator_test: $*" >&2
  for f in "$work"/*.err "$work"/*.out; do
    [ -f "$f" ] && { echo "--- $f"; tail -n 20 "$f"; }
  done >&2
  exit 1
}

"$tool" --squeeze-256 >"$work/first.out" 2>"$work/first.err" ||
  fail "the first run failed"
grep -q "; current keys; INI files in $HOME/.mame\$" "$work/first.err" ||
  fail "the files did not go to $HOME/.mame with the current keys"
grep -q "note: made $HOME/.mame" "$work/first.err" ||
  fail "no note that $HOME/.mame was made"
ini="$HOME/.mame/pong.ini"
[ -f "$ini" ] || fail "no $ini"
for name in mame vector console; do
  [ ! -e "$HOME/.mame/$name.ini" ] || fail "$name.ini was written"
done

# What pong.ini sets, as the emulator names it.
resolution="$(sed -n 's/^resolution \([0-9]*x[0-9]*\)\r$/\1/p' "$ini")"
switchres="$(sed -n 's/^switchres \([01]\)\r$/\1/p' "$ini")"
[ -n "$resolution" ] && [ "$switchres" = 1 ] ||
  fail "pong.ini does not set a resolution and switchres 1"

cat >"$work/options.lua" <<'LUA'
for _, name in ipairs({"resolution", "switchres"}) do
  print("option " .. name .. "=" .. tostring(manager.options.entries[name]:value()))
end
manager.machine:exit()
LUA
# How it ends says nothing here: 0.251 may crash on its way out, after the
# script has printed what it found.
(cd "$work" && timeout 120 "$mame" pong -video none -sound none -verbose \
  -autoboot_script "$work/options.lua" >"$work/mame.out" 2>&1) || true
grep -q "Parsing pong.ini" "$work/mame.out" || fail "the emulator did not read pong.ini"
grep -qx "option resolution=$resolution" "$work/mame.out" ||
  fail "the emulator's resolution is not $resolution"
grep -qx "option switchres=true" "$work/mame.out" ||
  fail "the emulator's switchres is not on"

"$tool" --squeeze-256 >"$work/second.out" 2>"$work/second.err" ||
  fail "the second run failed"
games="$(sed -n 's/^\([0-9]*\) games read, .*/\1/p' "$work/second.err")"
grep -q " $games up to date" "$work/second.err" ||
  fail "the second run did not find every file up to date"
grep -q "; saved listing of /usr/games/mame, " "$work/second.err" ||
  fail "the second run did not read the saved listing"
printf 'volume -10\r\n' >>"$ini"
"$tool" --remove >"$work/remove.out" 2>"$work/remove.err" ||
  fail "--remove failed"
kept="1 kept lines of their own (rewritten without the tool's)"
grep -q "^$games games read, $((games - 1)) files removed, $kept, 0 without" \
  "$work/remove.err" || fail "--remove did not count the files it took back"
printf 'volume -10\r\n' | cmp -s - "$ini" ||
  fail "pong.ini does not hold the owner's line alone"
# The emulator's own folders (cfg) stay.
[ "$(ls -A "$HOME/.mame" | grep '\.ini$')" = pong.ini ] ||
  fail "--remove left more INI files than pong.ini in $HOME/.mame"
echo "real_emulator_test: $games games; pong: resolution $resolution," \
  "switchres on; removed again"
