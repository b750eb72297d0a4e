#!/usr/bin/env bash
# Runs the fuzz targets of a fuzz-preset build (README, "Fuzzing").
#
#   fuzz/run.sh check   each target over its corpus in fuzz/corpus/NAME, then
#                       FUZZ_CHECK_SECONDS (default 5) of fuzzing: the
#                       regression check of `make test`
#   fuzz/run.sh long    each target for FUZZ_SECONDS (default 600): `make fuzz`
#
# Targets run side by side, FUZZ_JOBS at a time (default: half the cores).
# FUZZ_TARGETS="script params" picks some. New inputs of a long run collect
# in build/fuzz/fuzz-corpus/NAME (not in the repository); a crash, leak,
# sanitizer report or timeout leaves its input in build/fuzz/fuzz-artifacts/
# and fails the run, naming the target and its log (logs in build/fuzz/fuzz-logs,
# or FUZZ_LOG_DIR).
set -uo pipefail

mode=${1:-check}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD_DIR:-$root/build/fuzz}
all=(sdk_config account_reply params bundle_version script content catalogue settings_value devserver_request)
read -r -a targets <<< "${FUZZ_TARGETS:-${all[*]}}"
cores=$(nproc)
jobs=${FUZZ_JOBS:-$(( cores > 1 ? cores / 2 : 1 ))}

case "$mode" in
  check) seconds=${FUZZ_CHECK_SECONDS:-5} ;;
  long) seconds=${FUZZ_SECONDS:-600} ;;
  *) echo "usage: fuzz/run.sh check|long" >&2; exit 2 ;;
esac

logs=${FUZZ_LOG_DIR:-$build/fuzz-logs}
artifacts=$build/fuzz-artifacts
mkdir -p "$logs" "$artifacts"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

run_one() {
  local name=$1 bin=$build/fuzz/fuzz_$1 work
  if [ ! -x "$bin" ]; then
    echo "fuzz: $bin is not built (cmake --build --preset fuzz --target fuzz_targets)" >&2
    return 1
  fi
  if [ "$mode" = check ]; then
    work=$(mktemp -d)
  else
    work=$build/fuzz-corpus/$name
    mkdir -p "$work"
  fi
  # The JSON readers share one dictionary of syntax and member names.
  local dict=()
  case "$name" in
    script | settings_value | devserver_request) ;;
    *) dict=(-dict="$root/fuzz/json.dict") ;;
  esac
  local start=$SECONDS rc
  "$bin" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    "${dict[@]}" -artifact_prefix="$artifacts/$name-" \
    "$work" "$root/fuzz/corpus/$name" > "$logs/$name.log" 2>&1
  rc=$?
  [ "$mode" = check ] && rm -rf "$work"
  local execs rss
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$logs/$name.log" | tail -1)
  rss=$(sed -n 's/^stat::peak_rss_mb: *//p' "$logs/$name.log" | tail -1)
  if [ "$rc" -ne 0 ]; then
    echo "fuzz: $name FAILED after $((SECONDS - start)) s (exit $rc); log $logs/$name.log:" >&2
    grep -E 'ERROR|runtime error|fuzz check failed|SUMMARY|Test unit written' "$logs/$name.log" | head -20 >&2
    return 1
  fi
  echo "fuzz: $name ok: ${execs:-?} executions in $((SECONDS - start)) s, peak ${rss:-?} MB"
}
export -f run_one
export mode seconds build root logs artifacts

if ! printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one "$@"' _ {}; then
  echo "fuzz: a target failed (inputs in $artifacts)" >&2
  exit 1
fi
