#!/usr/bin/env bash
# The long runs CTest samples: the soak at its full counts (1,000 open/close
# cycles of each command, 10,000 audit refreshes) and, with --all-faults, the
# fault walks over every host call of each command's path instead of a sample.
# Builds the test tree as scripts/test.sh does (ASan/UBSan) unless
# CV_TEST_BUILD_DIR names one that is built already.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${CV_TEST_BUILD_DIR:-$root/build-test}"
if [[ ! -x "$build/tests/modules/hardening/module_hardening_test" ]]; then
  source "$root/scripts/setup.sh"
  cv_install_packages
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCV_SANITIZE=ON \
    -DCV_BUILD_BENCH=OFF >/dev/null
  cmake --build "$build" -j 2 --target module_hardening_test
fi
export QT_QPA_PLATFORM=offscreen
filter='SoakTest.*'
if [[ "${1:-}" == "--all-faults" ]]; then
  export CV_FAULT_WALK_ALL=1
  filter='*Walk.*'
fi
CV_SOAK_CYCLES="${CV_SOAK_CYCLES:-1000}" CV_SOAK_REFRESHES="${CV_SOAK_REFRESHES:-10000}" \
  "$build/tests/modules/hardening/module_hardening_test" --gtest_filter="$filter"
