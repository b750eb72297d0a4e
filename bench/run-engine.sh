#!/usr/bin/env bash
# Runs the engine's benchmark programs of the release build one after
# another, in one go, for the tables of docs/benchmarks-engine.md: each
# program's console table and JSON go to OUT (default build/bench-engine),
# with the machine's load average (/proc/loadavg) before and after each.
#
#   bench/run-engine.sh [OUT [OTHER_BENCH_DIR]]
#
# With OTHER_BENCH_DIR (the build/release/bench folder of another checkout,
# say the code before a change, built with these benchmark sources), each
# program of that folder runs right after the same program here, so the two
# see the same machine; its output goes to OUT/other. BENCH_FLAGS adds Google
# Benchmark flags to every run.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build/bench-engine}
other=${2:-}
mkdir -p "$out"
[ -n "$other" ] && mkdir -p "$out/other"
programs=(bench_core bench_game_giants bench_game_pool bench_navigation bench_physics bench_sdk)
log="$out/load.txt"
{
  echo "run began $(date -u +%Y-%m-%dT%H:%M:%SZ) on $(nproc) cores ($(uname -m))"
  echo "git $(git rev-parse --short HEAD 2>/dev/null || echo '?')"
} >"$log"
status=0
run() { # run NAME BINARY DIR
  local name=$1 binary=$2 dir=$3
  if [ ! -x "$binary" ]; then
    echo "$binary is missing: build the release preset first" >&2
    exit 1
  fi
  echo "$name before: $(cut -d' ' -f1-3 /proc/loadavg)" >>"$log"
  echo "== $name"
  # shellcheck disable=SC2086
  "$binary" --benchmark_counters_tabular=true --benchmark_out="$dir/${binary##*/}.json" \
    --benchmark_out_format=json ${BENCH_FLAGS:-} | tee "$dir/${binary##*/}.txt" || status=1
  echo "$name after: $(cut -d' ' -f1-3 /proc/loadavg)" >>"$log"
}
for p in "${programs[@]}"; do
  run "$p" "build/release/bench/$p" "$out"
  if [ -n "$other" ]; then run "other $p" "$other/$p" "$out/other"; fi
done
echo "run ended $(date -u +%Y-%m-%dT%H:%M:%SZ)" >>"$log"
cat "$log"
exit $status
