#!/bin/sh
# Fails, naming each file, when a C++ file of the project is not as
# clang-format (.clang-format) writes it. With --fix, formats them instead.
set -e
cd "$(dirname "$0")/.."
files="$(git ls-files '*.cpp' '*.h')"
if [ "${1:-}" = --fix ]; then
  # shellcheck disable=SC2086
  clang-format -i $files
  exit 0
fi
# Each line that is not as the formatter writes it is named, with its file.
# shellcheck disable=SC2086
if ! clang-format --dry-run --Werror $files; then
  echo "check-format.sh: not formatted; scripts/check-format.sh --fix formats them" >&2
  exit 1
fi
