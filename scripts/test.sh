#!/bin/sh
# Installs what is missing, builds, and runs every test. Under CI (or with
# --package) the Debian package is built from that build and checked; under
# CI (or with --sanitize) the tests also run in a build with AddressSanitizer
# and UndefinedBehaviorSanitizer.
set -e
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh build
ctest --test-dir build --output-on-failure -j"$(nproc)"
if [ "${CI:-}" = "true" ] || [ "${1:-}" = "--package" ]; then
  # The Debian package of that build, checked by lintian and the desktop's
  # validators.
  scripts/package-deb.sh build
fi
if [ "${CI:-}" = "true" ] || [ "${1:-}" = "--sanitize" ]; then
  scripts/build.sh build-sanitize -DQV_SANITIZE=ON -DQV_BUILD_BENCH=OFF \
    -DCMAKE_BUILD_TYPE=Debug
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build-sanitize --output-on-failure -j"$(nproc)"
fi
