#!/usr/bin/env bash
# Builds the fuzz targets of tests/fuzz with clang's libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs each for a set time.
#
#   scripts/fuzz.sh [seconds per target, default 60] [target ...]   (default: every target)
#
# CV_FUZZ_RUNS=n stops a target after n runs when that comes before the time is up.
#
# A target starts from its checked-in corpus (tests/fuzz/corpus/<target>) and adds what it
# finds to a working corpus (build-fuzz/corpus/<target>). A finding stops that target, its
# input lands in build-fuzz/findings/ and the script fails at the end; copy such an input
# into the checked-in corpus once the fault is fixed. The runs each target reached are
# listed in build-fuzz/fuzz-report.txt.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/scripts/setup.sh"
# clang 16: the host's call sites use std::source_location, which clang 14 lacks.
CV_PACKAGES+=(clang-16 libclang-rt-16-dev)
cv_install_packages

seconds="${1:-60}"
shift || true
build="${CV_FUZZ_BUILD_DIR:-$root/build-fuzz}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang-16 -DCMAKE_CXX_COMPILER=clang++-16 -DCV_FUZZ=ON -DCV_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j 2 --target cv_fuzz_targets

targets=("$@")
if [[ ${#targets[@]} -eq 0 ]]; then
  for dir in "$root"/tests/fuzz/corpus/*/; do targets+=("$(basename "$dir")"); done
fi

export QT_QPA_PLATFORM=offscreen
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$root/scripts/lsan.supp:print_suppressions=0}"
mkdir -p "$build/findings" "$build/logs"
report="$build/fuzz-report.txt"
: >"$report"
failed=0
for t in "${targets[@]}"; do
  work="$build/corpus/$t"
  mkdir -p "$work"
  log="$build/logs/$t.log"
  status=ok
  "$build/tests/fuzz/fuzz_$t" "$work" "$root/tests/fuzz/corpus/$t" \
    -max_total_time="$seconds" -runs="${CV_FUZZ_RUNS:--1}" -timeout=30 -rss_limit_mb=4096 -print_final_stats=1 \
    -artifact_prefix="$build/findings/$t-" >"$log" 2>&1 || status=FINDING
  runs="$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo '?')"
  took="$(grep -o 'Done [0-9]* runs in [0-9]* second' "$log" | grep -o '[0-9]* second' | grep -o '[0-9]*' || echo "$seconds")"
  line="$(printf '%-18s %10s runs in %ss  %s' "$t" "$runs" "$took" "$status")"
  echo "$line" | tee -a "$report"
  if [[ $status != ok ]]; then
    failed=1
    grep -E 'ERROR|property violated|SUMMARY|Test unit written' "$log" | head -5 >&2 || true
  fi
done
exit "$failed"
