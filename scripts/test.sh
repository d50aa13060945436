#!/usr/bin/env bash
# Sets the machine up, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs all tests. Exits non-zero on a failure.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/scripts/setup.sh"
cv_install_packages

build="${CV_TEST_BUILD_DIR:-$root/build-test}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCV_SANITIZE=ON \
  -DCV_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j 2
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$root/scripts/lsan.supp:print_suppressions=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

# The tests get a temporary folder of their own; whatever they leave in it fails the run.
tests_tmp="$(mktemp -d)"
trap 'cv_stop_display; rm -rf "$tests_tmp"' EXIT
mkdir -m 0700 "$tests_tmp/runtime"
export TMPDIR="$tests_tmp/tmp" XDG_RUNTIME_DIR="$tests_tmp/runtime"
mkdir "$TMPDIR"

# The window tests of the forms run a second time on a real display.
cv_start_display

# The forms' tests run on the demo's server edition too (suffix .Postgres):
# one throwaway PostgreSQL cluster for the whole run, the demo built once
# into a template database that each test copies.
source "$root/scripts/test-server.sh"
cv_start_test_server "$build/host/app/corvelian-host"
trap 'cv_stop_test_server; cv_stop_display; rm -rf "$tests_tmp"' EXIT

cd "$build"
ctest -j 2 --output-on-failure --timeout 300
left="$(find "$TMPDIR" -mindepth 1 -maxdepth 1)"
if [[ -n "$left" ]]; then
  echo "The tests left files in the temporary folder:" >&2
  echo "$left" >&2
  exit 1
fi
