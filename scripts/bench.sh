#!/usr/bin/env bash
# Builds the release benchmarks and runs every pair benchmark: a limit (the
# fastest plain code for the same work on the same data) and the module's
# code, in turns in one loop, repeated; then prints one table of the medians,
# headed by the CPU model and the commit.
#
#   scripts/bench.sh                       everything (a few minutes on 2 cores)
#   CV_BENCH_REPETITIONS=5 scripts/bench.sh
#   CV_BENCH_FILTER=XmlPair scripts/bench.sh   only the pairs whose name matches
#   CV_BENCH_REPORT_ONLY=1 scripts/bench.sh    the table of the last run again
#
# The build goes to build-rel/ (CV_BENCH_BUILD_DIR), through ccache when it
# is there; the raw results stay in build-rel/bench-results/.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/scripts/setup.sh"
cv_install_packages

build="${CV_BENCH_BUILD_DIR:-$root/build-rel}"
repetitions="${CV_BENCH_REPETITIONS:-3}"
filter="${CV_BENCH_FILTER:-}"
report_only="${CV_BENCH_REPORT_ONLY:-}"
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(dirname "$root")}"
fi
results="$build/bench-results"
if [[ -z "$report_only" ]]; then
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CXX_FLAGS_RELEASE="-O2 -g -DNDEBUG" -DCV_BUILD_TESTS=OFF -DCV_BUILD_BENCH=ON \
  "${launcher[@]}" >/dev/null
cmake --build "$build" -j 2 --target cv_bench cv_save_load cv_host_start corvelian-host \
  cv_bare_window

rm -rf "$results"
mkdir -p "$results"
export QT_QPA_PLATFORM=offscreen
# The benchmarks' demo databases and files go to a folder of their own.
export TMPDIR="$results/tmp"
mkdir -p "$TMPDIR"

wanted() { [[ -z "$filter" || "$1" == *"$filter"* ]]; }

pairs='BM_LoadPair|BM_FirstLoadPair|BM_OdbcLoadPair|BM_XmlPair|BM_FormOpenPair|BM_ListReloadPair|BM_AuditRefreshPair|BM_DrugSearchPair'
if [[ -n "$filter" ]]; then pairs="$(tr '|' '\n' <<<"$pairs" | grep -- "$filter" | paste -sd'|' || true)"; fi
if [[ -n "$pairs" ]]; then
  "$build/bench/cv_bench" --benchmark_filter="^($pairs)/" \
    --benchmark_repetitions="$repetitions" --benchmark_report_aggregates_only=true \
    --benchmark_out="$results/pairs.json" --benchmark_out_format=json >"$results/pairs.txt"
fi
if wanted SaveLoad; then
  "$build/bench/cv_save_load" --processes 5 --saves 2000 --readers 6 --apply-only >"$results/save_load.txt" ||
    true
fi
if wanted HostStart; then
  # On an X server (xcb) when Xvfb is there, as a desktop starts it; else offscreen.
  (
    if command -v Xvfb >/dev/null; then
      display=":$((90 + RANDOM % 400))"
      Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
      xvfb=$!
      trap 'kill "$xvfb" 2>/dev/null || true' EXIT
      sleep 1
      export DISPLAY="$display" QT_QPA_PLATFORM=xcb
    fi
    "$build/bench/cv_host_start" --runs "$((4 * repetitions + 1))" \
      --host "$build/host/app/corvelian-host" --bare "$build/bench/cv_bare_window"
  ) >"$results/host_start.txt" || true
fi
fi # report only

# One row: what, benchmark, limit, module, ratio, target ("≤ x" compared with the ratio),
# and the ratio of CPU times where there is one.
row() {
  local met="no"
  if awk -v r="$5" -v t="$6" 'BEGIN { exit !(r + 0 <= t + 0) }'; then met="yes"; fi
  printf '| %s | %s | %s | %s | %s | %s | ≤ %s | %s |\n' "$1" "$2" "$3" "$4" "$5" "${7:-–}" \
    "$6" "$met"
}

# The median of a counter of a pair benchmark ("" when it did not run).
median() {
  [[ -f "$results/pairs.json" ]] || return 0
  jq -r --arg name "$1/" --arg counter "$2" \
    '[.benchmarks[] | select(((.run_name // .name) + "/") | startswith($name))
      | select((.aggregate_name // "median") == "median")] | first | .[$counter] // empty' \
    "$results/pairs.json"
}

pair_row() {
  local what="$1" name="$2" module="$3" target="$4"
  local limit_ms module_ms ratio cpu_ratio
  limit_ms="$(median "$name" limit_ms)"
  [[ -n "$limit_ms" ]] || return 0
  module_ms="$(median "$name" "${module}_ms")"
  ratio="$(median "$name" ratio)"
  cpu_ratio="$(median "$name" cpu_ratio)"
  row "$what" "\`$name\`" "$(printf '%.1f ms' "$limit_ms")" "$(printf '%.1f ms' "$module_ms")" \
    "$(printf '%.2f×' "$ratio")" "$target" "$(printf '%.2f×' "$cpu_ratio")"
}

echo
echo "CPU: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//') ($(nproc) cores)"
echo "Commit: $(git -C "$root" rev-parse --short HEAD)$(git -C "$root" diff --quiet HEAD -- . || echo ' (with changes)')"
echo "Medians of $repetitions runs, limit and module in turns in one loop; limit and module in"
echo "wall time, the target applies to the wall-time ratio; the CPU-time ratio beside it."
echo
echo '| pair | benchmark | limit | module | ratio | CPU ratio | target | met |'
echo '|---|---|---|---|---|---|---|---|'
pair_row "reload into a table, 1,000,000 rows" BM_LoadPair/1000000 load 1.3
pair_row "first load into a new table" BM_FirstLoadPair/1000000 load 1.4
pair_row "load over ODBC, 200,000 rows" BM_OdbcLoadPair/200000 load 1.3
pair_row "save document, 100,000 records" BM_XmlPair/100000 writer 1.3
pair_row "command 1 opened, 10,000 pending" BM_FormOpenPair/10000 form 1.5
pair_row "command 1 list reloaded" BM_ListReloadPair/10000 reload 1.5
pair_row "audit refresh, 20,000 rows" BM_AuditRefreshPair/20000 refresh 1.5
pair_row "drug search, 4 keystrokes" BM_DrugSearchPair/50000 search 1.5
for name in BM_LoadPair/1000000 BM_FirstLoadPair/1000000; do
  bytes="$(median "$name" bytes_per_row)"
  [[ -n "$bytes" ]] && row "table memory a row" "\`$name\`" "430 B" "$(printf '%.0f B' "$bytes")" \
    "$(awk -v b="$bytes" 'BEGIN { printf "%.2f×", b / 430 }')" 1
done
if [[ -f "$results/save_load.txt" ]]; then
  wait_max="$(sed -n 's/^write lock wait ms: .*max \([0-9.]*\).*/\1/p' "$results/save_load.txt")"
  wait_p99="$(sed -n 's/^write lock wait ms: .*p99 \([0-9.]*\),.*/\1/p' "$results/save_load.txt")"
  if [[ -n "$wait_max" ]]; then
    row "longest write-lock wait, 5 writers × 2,000 saves, 6 readers (p99 $wait_p99 ms)" \
      "\`cv_save_load\`" "1000 ms" "$wait_max ms" \
      "$(awk -v m="$wait_max" 'BEGIN { printf "%.2f×", m / 1000 }')" 1
  fi
fi
if [[ -f "$results/host_start.txt" ]]; then
  while IFS=$'\t' read -r what limit module ratio; do
    if [[ "$what" == *grid* ]]; then # the same limit: reported, no target of its own
      printf '| %s | %s | %s ms | %s ms | %s× | – | – | – |\n' "$what" "\`BM_HostStart\`" \
        "$limit" "$module" "$ratio"
    else
      row "$what" "\`BM_HostStart\`" "$limit ms" "$module ms" "${ratio}×" 1.5
    fi
  done < <(grep $'^host start' "$results/host_start.txt" || true)
fi
echo
[[ -f "$results/save_load.txt" ]] && sed 's/^/    /' "$results/save_load.txt"
exit 0
