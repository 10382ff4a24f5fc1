#!/bin/sh
# Part of tests/win32_window_test.sh, run on a virtual display of its own
# (large enough for the window at 200 % wherever it stands): a window that
# moves to a screen of another
# scale (WM_DPICHANGED) looks as one started afresh at that scale. The
# window is started at 96 dots per inch and told it moved to 192, back to
# 96, to 144, to 96, to 120; and at 192, then told 96. After each change
# its client area must equal, pixel for pixel, the client area of a fresh
# start at the new scale (wine draws no frame here: the X window is the
# client area). About, opened after the last change of each, must equal
# About opened in a fresh start at that scale. A capture that differs is
# taken again for a few seconds, as the window may still be painting.
#
#   tests/win32_scale_test.sh WINDOWS-BUILD WORK TITLE
#
# with DISPLAY and WINEPREFIX set (wine drawing no frame); the scale of wine is the prefix's
# LogPixels, set for each start and taken out again at the end.
set -eu
win="$1" work="$2" title="$3"
wine=/usr/lib/wine/wine64
server=/usr/lib/wine/wineserver
shots="$work/scale"
mkdir -p "$shots"
log="$shots/scale.log"
say() { echo "win32_scale_test: $*" >&2; }
fail() { say "$*"; cat "$log" >&2 || true; exit 1; }

# The prefix's LogPixels ("default": none), written into its registry file
# while no wine server runs (quicker than starting wine's reg each time).
set_dpi() {
  "$server" -k 2>/dev/null || true
  "$server" -w 2>/dev/null || true
  awk -v value="$1" '
    /^\[/ { desktop = index($0, "[Control Panel\\\\Desktop]") == 1 }
    desktop && /^"LogPixels"=/ { next }
    { print }
    desktop && /^#time=/ && value != "default" {
      printf "\"LogPixels\"=dword:%08x\n", value
    }
  ' "$WINEPREFIX/user.reg" >"$shots/user.reg"
  mv "$shots/user.reg" "$WINEPREFIX/user.reg"
}
pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  set_dpi default
}
trap cleanup EXIT

# Waits for the visible window named by the pattern; its id in `found`.
find_window() {
  found=""
  waited=0
  until [ -n "$found" ]; do
    found="$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1)" || true
    waited=$((waited + 1))
    [ $waited -le 240 ] || fail "no window [$1] appeared"
    [ -n "$found" ] || sleep 0.25
  done
}
start_at() {
  set_dpi "$1"
  "$wine" "$win/bin/quorvane-tool.exe" >>"$shots/wine.log" 2>&1 &
  pid=$!
  find_window "^$title\$"
  main="$found"
  echo "started at $1: window $main ($(date +%T))" >>"$log"
}
end_window() {
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  pid=""
}
# shot WINDOW FILE: the window's client area, once it has held still
# (two captures a moment apart alike).
shot() {
  import -window "$1" "$2.a.png"
  taken=0
  while :; do
    sleep 0.3
    import -window "$1" "$2.b.png"
    if [ "$(compare -metric AE "$2.a.png" "$2.b.png" null: 2>&1)" = 0 ]; then
      break
    fi
    mv "$2.b.png" "$2.a.png"
    taken=$((taken + 1))
    [ $taken -le 20 ] || fail "$2: the window kept changing"
  done
  mv "$2.a.png" "$2"
  rm -f "$2.b.png"
}
# same WINDOW FILE REFERENCE WHAT: the window, captured, as the reference;
# taken again for a few seconds while it differs.
same() {
  again=0
  while :; do
    shot "$1" "$2"
    differ="$(compare -metric AE "$2" "$3" null: 2>&1)" || true
    echo "$4: $differ pixels differ" >>"$log"
    [ "$differ" = 0 ] && return 0
    again=$((again + 1))
    [ $again -le 8 ] || break
    sleep 0.5
  done
  compare "$2" "$3" "$2.diff.png" 2>/dev/null || true
  keep="${QV_SCALE_TEST_KEEP:-}"
  if [ -n "$keep" ]; then
    mkdir -p "$keep"
    cp "$2" "$3" "$2.diff.png" "$keep/" 2>/dev/null || true
  fi
  fail "$4: differs from a fresh start ($differ pixels; $(identify -format '%wx%h' "$2") against $(identify -format '%wx%h' "$3"))"
}
change_to() {
  "$wine" "$win/bin/send_dpi_change.exe" "$title" "$1" >>"$shots/wine.log" 2>&1 ||
    fail "the window could not be told of $1 dots per inch"
}
# The keyboard goes to the window under the pointer.
point_at() {
  eval "$(xdotool getwindowgeometry --shell "$1")"
  xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
  sleep 0.3
}
# About, from Exit (which has the focus as the window opens): Tab, Space.
open_about() {
  point_at "$main"
  xdotool key Tab space
  find_window '^About$'
  about="$found"
}
close_about() {
  point_at "$about"
  xdotool key Escape
  waited=0
  while xdotool search --onlyvisible --name '^About$' 2>/dev/null | grep -qx "$about"; do
    waited=$((waited + 1))
    [ $waited -le 32 ] || fail "Escape did not close About"
    sleep 0.25
  done
}

# Fresh starts: the window at each scale, and About at 96 and 120.
start_at 120
shot "$main" "$shots/main-120.png"
open_about
shot "$about" "$shots/about-120.png"
end_window
start_at 144
shot "$main" "$shots/main-144.png"
end_window
start_at 192
shot "$main" "$shots/main-192.png"
# Told 96: compared with the fresh start at 96 below.
change_to 96
shot "$main" "$shots/main-192-to-96.png"
open_about
shot "$about" "$shots/about-192-to-96.png"
end_window

start_at 96
shot "$main" "$shots/main-96.png"
open_about
shot "$about" "$shots/about-96.png"
close_about
# The focus back on Exit, as the window opens.
point_at "$main"
xdotool key shift+Tab
same "$main" "$shots/main-96-after-about.png" "$shots/main-96.png" \
  "at 96 after About"
for dpi in 192 96 144 96 120; do
  change_to "$dpi"
  same "$main" "$shots/main-to-$dpi.png" "$shots/main-$dpi.png" \
    "told $dpi"
done
open_about
same "$about" "$shots/about-to-120.png" "$shots/about-120.png" \
  "About after the change to 120"
end_window

# The start at 192, told 96, against the fresh start at 96.
differ="$(compare -metric AE "$shots/main-192-to-96.png" "$shots/main-96.png" null: 2>&1)" || true
echo "192 told 96: $differ pixels differ" >>"$log"
[ "$differ" = 0 ] || {
  compare "$shots/main-192-to-96.png" "$shots/main-96.png" "$shots/main-192-to-96.diff.png" 2>/dev/null || true
  fail "192 told 96: differs from a fresh start at 96 ($differ pixels)"
}
differ="$(compare -metric AE "$shots/about-192-to-96.png" "$shots/about-96.png" null: 2>&1)" || true
echo "About at 192 told 96: $differ pixels differ" >>"$log"
[ "$differ" = 0 ] || fail "About after 192 told 96: differs from a fresh start at 96 ($differ pixels)"
echo "win32_scale_test: passed" >&2
