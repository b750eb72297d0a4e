#!/usr/bin/env bash
# Runs every benchmark executable of the release build, one after another.
set -euo pipefail
cd "$(dirname "$0")/.."
status=0
for b in build/release/bench/bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" --benchmark_counters_tabular=true || status=1
done
exit $status
