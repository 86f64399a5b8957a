#!/usr/bin/env bash
# Runs the libFuzzer targets built in BUILD_DIR (make fuzz), each for FUZZ_SECONDS seconds, up to
# FUZZ_JOBS at once. Each target starts from a working copy of its seeds and former crash inputs
# (BUILD_DIR/corpus/<target>: the repository's seeds stay as they are) and keeps what it finds in
# BUILD_DIR/findings/<target>/ (crash-*, leak-*, timeout-*, oom-*). Prints per target the inputs
# run, the corpus size and the findings; fails when any target crashed, leaked or timed out.
#   scripts/fuzz.sh BUILD_DIR [target ...]
set -uo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:?usage: fuzz.sh BUILD_DIR [target ...]}" && pwd) || exit 2
shift
seconds=${FUZZ_SECONDS:-60}
jobs=${FUZZ_JOBS:-1}
# A single input slower than this is a finding (a store opened from a damaged file is the slowest).
timeout=${FUZZ_TIMEOUT:-30}

targets=()
for t in "$@"; do
  targets+=("fuzz_${t#fuzz_}") # "card" and "fuzz_card" name the same target
done
if [ ${#targets[@]} -eq 0 ]; then
  targets=(fuzz_frames fuzz_card fuzz_document fuzz_store fuzz_picture fuzz_export fuzz_ports)
fi
for t in "${targets[@]}"; do
  if [ ! -x "$build/bin/$t" ]; then
    echo "fuzz: no target $t in $build/bin" >&2
    exit 2
  fi
done

mkdir -p "$build/logs"
export QT_QPA_PLATFORM=offscreen
# Leaks are looked for; the only ones let pass are Qt's own allocations made once per process
# (fuzz/lsan.supp), never anything of ours.
export ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1:${ASAN_OPTIONS:-}"
export LSAN_OPTIONS="suppressions=$root/fuzz/lsan.supp:print_suppressions=0:${LSAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"

run_one() {
  local t=$1
  local corpus="$build/corpus/$t" findings="$build/findings/$t" log="$build/logs/$t.log"
  mkdir -p "$corpus" "$findings"
  cp -n "$root/fuzz/corpus/$t/"* "$corpus/" 2>/dev/null
  cp -n "$root/fuzz/regressions/$t/"* "$corpus/" 2>/dev/null
  : >"$build/logs/$t.start"
  "$build/bin/$t" -max_total_time="$seconds" -timeout="$timeout" -print_final_stats=1 \
    -artifact_prefix="$findings/" "$corpus" >"$log" 2>&1
  echo $? >"$build/logs/$t.rc"
}

echo "fuzz: ${targets[*]} for ${seconds} s each, ${jobs} at once; logs in $build/logs"
running=0
for t in "${targets[@]}"; do
  if [ "$running" -ge "$jobs" ]; then
    wait -n
    running=$((running - 1))
  fi
  run_one "$t" &
  running=$((running + 1))
done
wait

failed=0
printf '%-15s %12s %8s %9s  %s\n' target executions corpus findings result
for t in "${targets[@]}"; do
  log="$build/logs/$t.log"
  rc=$(cat "$build/logs/$t.rc" 2>/dev/null || echo 1)
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n1)
  corpus=$(find "$build/corpus/$t" -type f | wc -l)
  new=$(find "$build/findings/$t" -type f -newer "$build/logs/$t.start" | sort)
  count=$(printf '%s' "$new" | grep -c . || true)
  result=ok
  if [ "$rc" -ne 0 ] || [ "$count" -gt 0 ]; then
    result="FAILED (exit $rc)"
    failed=1
  fi
  printf '%-15s %12s %8s %9s  %s\n' "$t" "${runs:-?}" "$corpus" "$count" "$result"
  if [ "$result" != ok ]; then
    grep -m3 -E 'ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error|SUMMARY|fatal:' "$log" | sed 's/^/    /'
    printf '%s\n' "$new" | sed '/^$/d; s/^/    finding: /'
  fi
done
exit $failed
