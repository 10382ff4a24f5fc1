#!/bin/sh
# Runs a program under a virtual X display of its own, for the tests that
# look at the window as the X server sees it. Exits 77, which the test
# runner counts as skipped, when the machine lacks xvfb-run or xprop.
for tool in xvfb-run xprop; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "skipped: no $tool on this machine"
    exit 77
  fi
done
exec xvfb-run --auto-servernum \
  --server-args="-screen 0 800x600x24 -dpi 96 -nolisten tcp" "$@"
