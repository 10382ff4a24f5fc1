#!/bin/sh
# Drives the Windows window (quorvane-tool.exe) under wine and a virtual X
# display as a person would: tells it that it moved to a screen of 150 %
# and back (its size follows), types a path where no emulator is and clicks
# Go (the "File not found" box), types the emulator's path, clicks Go,
# answers the box that names the 256 x 264 game and the "Completed!!" box,
# and clicks Exit; then starts it again with the path of an emulator that
# holds its listing for 30 s as its argument, starts the run from the
# keyboard, opens About with Space and closes it with Escape while the
# emulator works, and closes the window (no box; the program ends within a
# few seconds, with the emulator). The emulator is the tests' stand-in
# (fake_emulator.exe). The ini folder must then hold, byte for byte, the
# files that the Linux build's quorvane-ini writes from the same listing.
# Between the two, it runs against a stand-in for an emulator of today
# (no text listing, switchres among its options): its files carry the
# current keys, as the Linux build's do; and against one in a folder named
# in letters beyond ASCII, whose completion box names the file that kept a
# line of its own by its Windows path, as it is (each box's text is read by
# box_text.exe); About opens over the window in the same place before and
# after the window has moved. Last, tests/win32_scale_test.sh:
# after a change of scale the window and About look, pixel for pixel, as
# in a fresh start at the new scale.
#
#   tests/win32_window_test.sh WINDOWS-BUILD LINUX-BUILD
#
# Exit status 77 (skipped) when the machine lacks a tool it needs.
set -eu
here="$(cd "$(dirname "$0")" && pwd)"
# Wine with the address space's randomization off (scripts/test-windows.sh
# says why).
if [ -z "${QV_UNRANDOMIZED:-}" ] && command -v setarch >/dev/null 2>&1; then
  QV_UNRANDOMIZED=1 exec setarch "$(uname -m)" -R "$0" "$@"
fi

if [ "${1:-}" = --inside ]; then
  shift
  win="$1" work="$2" emulator="$3" close_emulator="$4" today_emulator="$5"
  named_emulator="$6" title="$7"
  wine=/usr/lib/wine/wine64
  log="$work/drive.log"
  say() { echo "win32_window_test: $*" >&2; }
  fail() { say "$*"; cat "$log" >&2 || true; exit 1; }

  # Starts the window (with the arguments given) and waits for it; under
  # the locale `window_locale`, when set, which tells wine how the
  # arguments' bytes are written.
  start_window() {
    env ${window_locale:+LC_ALL=$window_locale} \
      "$wine" "$win/bin/quorvane-tool.exe" "$@" >>"$work/wine.log" 2>&1 &
    pid=$!
    trap 'kill "$pid" 2>/dev/null || true' EXIT
    main=""
    tries=0
    until [ -n "$main" ]; do
      main="$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | head -n 1)" || true
      tries=$((tries + 1))
      [ $tries -le 240 ] || fail "the window did not appear"
      [ -n "$main" ] || sleep 0.5
    done
    sleep 1
    eval "$(xdotool getwindowgeometry --shell "$main")"
    wx=$X wy=$Y
    echo "window $main at $wx,$wy, ${WIDTH}x$HEIGHT" >>"$log"
    # The window is its client area (no window manager draws a frame).
    [ "$WIDTH" = 419 ] && [ "$HEIGHT" = 346 ] ||
      fail "the window is ${WIDTH}x$HEIGHT, not 419x346"
    main_hex="$(printf '0x%x' "$main")"
  }
  # Waits until the program has ended, by itself, with status 0.
  wait_for_end() {
    tries=0
    while kill -0 "$pid" 2>/dev/null; do
      # A box over the window would be an answer it should not give.
      for id in $(xdotool search --onlyvisible --class 'quorvane-tool.exe' 2>/dev/null); do
        if xprop -id "$id" WM_TRANSIENT_FOR 2>/dev/null | grep -q "# $main_hex\$"; then
          fail "$1: a box [$(xdotool getwindowname "$id")] came"
        fi
      done
      tries=$((tries + 1))
      [ $tries -le 80 ] || fail "$1: the program did not end"
      sleep 0.5
    done
    wait "$pid" || fail "$1: the program ended with status $?"
    trap - EXIT
  }

  start_window
  # Moved to a screen of 150 % and back (WM_DPICHANGED): the form at that
  # scale, then as it was; the run below goes on in the window re-laid out.
  for dpi in 144 96; do
    "$wine" "$win/bin/send_dpi_change.exe" "$title" "$dpi" >>"$work/wine.log" 2>&1 ||
      fail "the window could not be told of $dpi dots per inch"
    sleep 1
    eval "$(xdotool getwindowgeometry --shell "$main")"
    want="$((419 * dpi / 96 + (419 * dpi % 96 * 2 >= 96)))x$((346 * dpi / 96))"
    echo "at $dpi: ${WIDTH}x$HEIGHT" >>"$log"
    [ "${WIDTH}x$HEIGHT" = "$want" ] ||
      fail "at $dpi dots per inch the window is ${WIDTH}x$HEIGHT, not $want"
  done
  wx=$X wy=$Y
  # Answers, with Enter, the next $1 boxes that show over the window;
  # `answered` lists their captions, and box-N.txt in the work folder holds
  # the text of the N-th, as the box shows it.
  answer_boxes() {
    answered=""
    count=0
    tries=0
    while :; do
      box=""
      for id in $(xdotool search --onlyvisible --class 'quorvane-tool.exe' 2>/dev/null); do
        [ "$id" = "$main" ] && continue
        if xprop -id "$id" WM_TRANSIENT_FOR 2>/dev/null | grep -q "# $main_hex\$"; then
          box="$id"
        fi
      done
      if [ -n "$box" ]; then
        sleep 0.5
        name="$(xdotool getwindowname "$box")"
        eval "$(xdotool getwindowgeometry --shell "$box")"
        echo "box [$name] ${WIDTH}x$HEIGHT" >>"$log"
        answered="$answered[$name]"
        count=$((count + 1))
        "$wine" "$win/bin/box_text.exe" "$name" >"$work/box-$count.txt" \
          2>>"$work/wine.log" || fail "the text of the box [$name] could not be read"
        xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 3))
        sleep 0.2
        xdotool key Return
        gone=0
        while xdotool search --onlyvisible --class 'quorvane-tool.exe' 2>/dev/null | grep -qx "$box"; do
          gone=$((gone + 1))
          [ $gone -le 40 ] || fail "the box [$name] did not close on Enter"
          sleep 0.25
        done
        [ "$count" -ge "$1" ] && return 0
      fi
      tries=$((tries + 1))
      [ $tries -le 240 ] || fail "no box $((count + 1)) came (boxes: $answered)"
      sleep 0.5
    done
  }
  # Go: 312,304, 89 x 33.
  click_go() { xdotool mousemove $((wx + 356)) $((wy + 320)) click 1; }
  # Exit: 8,304, 89 x 33; the program ends.
  click_exit() {
    sleep 0.5
    xdotool mousemove $((wx + 52)) $((wy + 320)) click 1
    wait_for_end "$1"
  }

  # The keyboard goes to the window under the pointer. Exit has the focus:
  # About, Go, Overwrite, then the path box, whose text Tab selects.
  xdotool mousemove $((wx + 200)) $((wy + 150))
  sleep 0.3
  xdotool key Tab Tab Tab Tab
  sleep 0.3
  # An emulator that is not there: its box, and the window is usable again.
  xdotool type --delay 15 'Z:\nowhere\mame.exe'
  sleep 0.3
  click_go
  answer_boxes 1
  [ "$answered" = "[File not found]" ] || fail "boxes shown: $answered"

  # The path box (112,16 in the panel at 0,64): its text replaced.
  xdotool mousemove $((wx + 244)) $((wy + 90)) click 1
  sleep 0.3
  xdotool key ctrl+a
  xdotool type --delay 15 "$emulator"
  sleep 0.5
  click_go
  answer_boxes 2
  # First the name of the 256 x 264 game, then the completion, both
  # captioned with the program's title.
  [ "$answered" = "[Quorvane Tool][Quorvane Tool]" ] ||
    fail "boxes shown: $answered"
  [ "$(cat "$work/box-1.txt")" = boxed ] ||
    fail "the first box said [$(cat "$work/box-1.txt")], not the game's name"

  click_exit "Exit"

  # An emulator of today: it refuses -listinfo, lists switchres among its
  # options and gives its listing as XML. The window waits after the
  # listing command as it always does, and still hears the option list.
  start_window "$today_emulator"
  click_go
  answer_boxes 1
  [ "$answered" = "[Quorvane Tool]" ] || fail "boxes shown: $answered"
  click_exit "Exit after today's emulator"

  # An emulator in a folder named in letters beyond ASCII (its path given
  # in UTF-8), with a file that keeps a line of its own: the box that ends
  # the run names that file by its path as Windows shows it, backslashes
  # and letters as they are.
  window_locale=C.UTF-8
  start_window "$named_emulator"
  window_locale=
  click_go
  answer_boxes 2
  [ "$answered" = "[Quorvane Tool][Quorvane Tool]" ] ||
    fail "boxes shown: $answered"
  cmp -s "$work/box-2.txt" "$work/named-box.txt" || {
    say "the box said:"
    cat "$work/box-2.txt" >&2
    say "not:"
    cat "$work/named-box.txt" >&2
    fail "the completion box names the file otherwise"
  }
  # About opens over the main window, where it was last closed against it,
  # after the main window has moved.
  about_place() {
    xdotool mousemove $((wx + 148)) $((wy + 320)) click 1
    about=""
    tries=0
    until [ -n "$about" ]; do
      about="$(xdotool search --onlyvisible --name '^About$' 2>/dev/null | head -n 1)" || true
      tries=$((tries + 1))
      [ $tries -le 40 ] || fail "About did not open"
      [ -n "$about" ] || sleep 0.25
    done
    sleep 0.3
    eval "$(xdotool getwindowgeometry --shell "$about")"
    echo "About at $X,$Y, the window at $wx,$wy" >>"$log"
    about_x=$((X - wx)) about_y=$((Y - wy))
    xdotool key Escape
    tries=0
    while xdotool search --onlyvisible --name '^About$' 2>/dev/null | grep -qx "$about"; do
      tries=$((tries + 1))
      [ $tries -le 40 ] || fail "Escape did not close About"
      sleep 0.25
    done
  }
  about_place
  first_x=$about_x first_y=$about_y
  xdotool windowmove "$main" $((wx - 90)) $((wy - 70))
  sleep 1
  eval "$(xdotool getwindowgeometry --shell "$main")"
  wx=$X wy=$Y
  about_place
  [ "$about_x,$about_y" = "$first_x,$first_y" ] ||
    fail "About opened at $about_x,$about_y from the moved window, not $first_x,$first_y"
  click_exit "Exit after the named folder"

  # During a run whose emulator holds its listing for 30 s: Go pressed from
  # the keyboard (Exit has the focus: Tab, Tab, Space), the focus moves to
  # About, the one control still live, so Space presses it while the
  # emulator works, and Escape closes it; then Alt+F4 ends the emulator and
  # the run, and the program ends long before the listing would have.
  start_window "$close_emulator"
  xdotool mousemove $((wx + 200)) $((wy + 150))
  sleep 0.3
  xdotool key Tab Tab space
  sleep 1
  xdotool key space
  about=""
  tries=0
  until [ -n "$about" ]; do
    about="$(xdotool search --onlyvisible --name '^About$' 2>/dev/null | head -n 1)" || true
    tries=$((tries + 1))
    [ $tries -le 32 ] || fail "About did not open during the emulator's listing"
    [ -n "$about" ] || sleep 0.25
  done
  echo "About open during the listing" >>"$log"
  xdotool key Escape
  tries=0
  while xdotool search --onlyvisible --name '^About$' 2>/dev/null | grep -qx "$about"; do
    tries=$((tries + 1))
    [ $tries -le 32 ] || fail "Escape did not close About"
    sleep 0.25
  done
  xdotool mousemove $((wx + 200)) $((wy + 150))
  xdotool key alt+F4
  # The listing would take 30 s: an end within 12 s is the close's doing.
  tries=0
  while kill -0 "$pid" 2>/dev/null; do
    tries=$((tries + 1))
    [ $tries -le 48 ] || fail "the program did not end soon after the close"
    sleep 0.25
  done
  wait "$pid" || fail "Closing during a run: the program ended with status $?"
  trap - EXIT
  exit 0
fi

[ $# -eq 2 ] || { echo "usage: $0 WINDOWS-BUILD LINUX-BUILD" >&2; exit 2; }
win="$(cd "$1" && pwd)"
lin="$(cd "$2" && pwd)"
for tool in xvfb-run xdotool xprop /usr/lib/wine/wine64; do
  command -v "$tool" >/dev/null 2>&1 || {
    echo "win32_window_test: $tool is missing: skipped" >&2
    exit 77
  }
done
for program in "$win/bin/quorvane-tool.exe" "$win/bin/fake_emulator.exe" \
    "$win/bin/send_dpi_change.exe" "$win/bin/box_text.exe" \
    "$lin/bin/quorvane-ini" "$lin/bin/fake_emulator"; do
  [ -x "$program" ] || [ -f "$program" ] || {
    echo "win32_window_test: $program is missing" >&2
    exit 1
  }
done

# The window's title names the build's version.
version="$(sed -n 's/^#define QV_VERSION_TEXT "\(.*\)"$/\1/p' "$win/generated/version.h")"
[ -n "$version" ] || { echo "win32_window_test: no version in $win/generated/version.h" >&2; exit 1; }

work="$(mktemp -d)"
# The command line run beside the window saves its listing here, never in
# the user's own cache folder.
export XDG_CACHE_HOME="$work/cache"
trap 'rm -rf "$work"' EXIT
# Three games: one that fits a mode as it is, one whose mode is 256 x 264
# (the window names it in a box), and a tall vertical one that is stretched.
cat >"$work/listing.txt" <<'LISTING'
game (
	name gridrun
	description "Grid Runner"
	video ( screen raster orientation horizontal x 256 y 224 aspectx 4 aspecty 3 freq 60 )
)

game (
	name boxed
	video ( screen raster orientation horizontal x 256 y 264 aspectx 4 aspecty 3 freq 60 )
)

game (
	name tallquest
	video ( screen raster orientation vertical x 224 y 512 aspectx 3 aspecty 4 freq 60 )
)
LISTING

# The same listing from the stand-in emulator, for each build.
windows_path() { printf 'Z:%s' "$1" | tr / '\\'; }
mkdir -p "$work/win/ini" "$work/lin/ini"
cp "$win/bin/fake_emulator.exe" "$work/win/mame.exe"
printf -- '-listinfo out %s\n' "$(windows_path "$work/listing.txt")" \
  >"$work/win/mame.exe.script"
# For closing during a run, in a folder of its own: the same listing, given
# after 30 s.
mkdir -p "$work/close/ini"
cp "$work/win/mame.exe" "$work/close/"
{ printf -- '-listinfo sleep 30000\n'; cat "$work/win/mame.exe.script"; } \
  >"$work/close/mame.exe.script"
cp "$lin/bin/fake_emulator" "$work/lin/mame"
printf -- '-listinfo out %s\n' "$work/listing.txt" >"$work/lin/mame.script"

"$lin/bin/quorvane-ini" --mame "$work/lin/mame" --quiet

# An emulator of today, for each build: no text listing, the current keys
# among its options, its listing as XML.
cat >"$work/options.txt" <<'OPTIONS'
readconfig                1
switchres                 0
unevenstretch             1
OPTIONS
cat >"$work/listing.xml" <<'XML'
<?xml version="1.0"?>
<mame build="0.251">
<machine name="gridrun"><display type="raster" rotate="0" width="256" height="224"/></machine>
<machine name="tallquest"><display type="raster" rotate="90" width="224" height="512"/></machine>
</mame>
XML
today_script() {
  printf -- '-showconfig out %s\n-listinfo err Error: unknown option: -listinfo\n-listinfo exit 6\n-listxml out %s\n' "$1" "$2"
}
mkdir -p "$work/today-win/ini" "$work/today-lin/ini"
cp "$win/bin/fake_emulator.exe" "$work/today-win/mame.exe"
today_script "$(windows_path "$work/options.txt")" \
  "$(windows_path "$work/listing.xml")" >"$work/today-win/mame.exe.script"
cp "$lin/bin/fake_emulator" "$work/today-lin/mame"
today_script "$work/options.txt" "$work/listing.xml" >"$work/today-lin/mame.script"
"$lin/bin/quorvane-ini" --mame "$work/today-lin/mame" --quiet

# An emulator in a folder named in letters beyond ASCII, whose gridrun.ini
# keeps a line of its own; the box that ends its run, as it should read.
named="$work/Jeux vidéo"
mkdir -p "$named/ini"
cp "$win/bin/fake_emulator.exe" "$named/mame.exe"
printf -- '-listinfo out %s\n' "$(windows_path "$work/listing.txt")" \
  >"$named/mame.exe.script"
printf 'my own line\r\n' >"$named/ini/gridrun.ini"
printf 'Completed!!\n\n3 files were written.\n\n1 file kept lines of its own after the tool'"'"'s:\n%s\n\nThe INI files are in %s.' \
  "$(windows_path "$named/ini/gridrun.ini")" "$(windows_path "$named/ini")" \
  >"$work/named-box.txt"

export WINEPREFIX="$win/wine" WINEDEBUG=-all
# The form's face: Debian's wine fonts hold it, the prefix may not.
fonts="$WINEPREFIX/drive_c/windows/Fonts"
if [ -f /usr/share/wine/fonts/sserife.fon ] && [ -d "$fonts" ]; then
  cp /usr/share/wine/fonts/sserife.fon "$fonts/"
fi
# Windows as the system makes them, with no frame of wine's own.
DISPLAY= /usr/lib/wine/wine64 reg add 'HKCU\Software\Wine\X11 Driver' \
  /v Managed /d Y /f >/dev/null 2>&1 || true
# The wine server started without a display ends before the window's own.
/usr/lib/wine/wineserver -k 2>/dev/null || true
/usr/lib/wine/wineserver -w 2>/dev/null || true

# QV_XVFB_DISPLAY names the display number to take, else the first free.
display_choice="--auto-servernum"
[ -n "${QV_XVFB_DISPLAY:-}" ] && display_choice="--server-num=$QV_XVFB_DISPLAY"
xvfb-run "$display_choice" \
  --server-args="-screen 0 800x600x24 -dpi 96" \
  sh "$here/win32_window_test.sh" --inside "$win" "$work" \
  "$(windows_path "$work/win/mame.exe")" "$(windows_path "$work/close/mame.exe")" \
  "$(windows_path "$work/today-win/mame.exe")" \
  "$(windows_path "$named/mame.exe")" "Quorvane Tool - Version $version"
/usr/lib/wine/wineserver -k 2>/dev/null || true
# A change of scale: the window as a fresh start at the new scale, on a
# screen where the window at 200 % fits wherever it stood at 100 %.
xvfb-run "$display_choice" --server-args="-screen 0 1600x1200x24 -dpi 96" \
  sh "$here/win32_scale_test.sh" "$win" "$work" "Quorvane Tool - Version $version"
/usr/lib/wine/wineserver -k 2>/dev/null || true

status=0
for file in gridrun.ini boxed.ini tallquest.ini; do
  [ -f "$work/win/ini/$file" ] || {
    echo "win32_window_test: the window wrote no $file" >&2
    status=1
  }
done
# Closed during the run: stopped in the first game, before its file.
if [ -n "$(ls -A "$work/close/ini")" ]; then
  echo "win32_window_test: the run closed in its first game wrote files:" >&2
  ls -A "$work/close/ini" >&2
  status=1
fi
diff -r "$work/win/ini" "$work/lin/ini" >&2 || {
  echo "win32_window_test: the window's files differ from the Linux build's" >&2
  status=1
}
for file in gridrun.ini tallquest.ini; do
  grep -q '^switchres 1' "$work/today-win/ini/$file" 2>/dev/null || {
    echo "win32_window_test: today's emulator got no current keys in $file" >&2
    status=1
  }
done
diff -r "$work/today-win/ini" "$work/today-lin/ini" >&2 || {
  echo "win32_window_test: the files for today's emulator differ from the Linux build's" >&2
  status=1
}
[ $status -eq 0 ] && echo "win32_window_test: passed"
exit $status
