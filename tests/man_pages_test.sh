#!/bin/sh
# The manual pages as a reader sees them (man -l): each renders without a
# warning from groff, has the sections a reader looks for, names the saved
# listings' folder among its files, and says nothing twice.
#
#   tests/man_pages_test.sh MAN-DIR BIN-DIR
#
# MAN-DIR holds the built pages (quorvane-ini.1.gz, quorvane-tool.1.gz),
# BIN-DIR the programs they were made from. Exits 77 (skipped) where man is
# missing.
set -u
man_dir="$1"
bin_dir="$2"
if ! command -v man >/dev/null 2>&1; then
  echo "man_pages_test.sh: man is missing (scripts/deps.sh installs it)"
  exit 77
fi
status=0
fail() {
  echo "man_pages_test.sh: $*" >&2
  status=1
}
# The text of a section of the page: the lines under its heading, each
# paragraph on one line, blanks squeezed.
section_text() {
  printf '%s\n' "$text" |
    awk -v name="$1" '/^[^ ]/ { inside = ($0 == name); next } inside' |
    tr -s ' \n' '  '
}
for program in quorvane-ini quorvane-tool; do
  page="$man_dir/$program.1.gz"
  if [ ! -f "$page" ]; then
    fail "$page is missing"
    continue
  fi
  # groff's warnings, as lintian asks for them.
  warnings="$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 \
    man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)"
  [ -z "$warnings" ] || fail "$program: groff warns: $warnings"

  # Wide enough that no paragraph is broken into lines or hyphenated.
  text="$(LC_ALL=C.UTF-8 MANWIDTH=4000 man -E UTF-8 -l "$page" 2>/dev/null)"
  for section in NAME SYNOPSIS DESCRIPTION OPTIONS FILES EXAMPLES 'SEE ALSO'; do
    printf '%s\n' "$text" | grep -qx "$section" ||
      fail "$program: no $section section"
  done
  files="$(section_text FILES)"
  for folder in '$XDG_CACHE_HOME/quorvane-tool/' '~/.cache/quorvane-tool/'; do
    case "$files" in
      *"$folder"*) ;;
      *) fail "$program: FILES does not name the saved listings' $folder" ;;
    esac
  done

  # No paragraph twice.
  twice="$(printf '%s\n' "$text" | sed 's/^ *//; s/  */ /g' | grep . |
    sort | uniq -d)"
  [ -z "$twice" ] || fail "$program: said twice: $twice"
  # The page's own description replaces the one of --help, which says the
  # same in fewer words: with both, the page would say it twice.
  help="$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \
    "$bin_dir/$program" --help | awk '/^Usage:/ { exit } { print }' |
    tr -s ' \n' '  ' | sed 's/^ //; s/ $//')"
  description="$(section_text DESCRIPTION)"
  if [ -n "$help" ]; then
    case "$description" in
      *"$help"*) fail "$program: the description says twice what the" \
        "program does, in --help's words (\"$help\") and in its own" ;;
    esac
  fi
done
exit "$status"
