#!/usr/bin/env bash
# Runs inside the private network namespace made by scripts/test.sh.
set -uo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/phases.sh
ip link set lo up

jobs=${SONDREL_JOBS:-2}
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# A data race ends the test that shows it, with ThreadSanitizer's exit code.
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/tests/tsan.supp"

status=0
passed=0
failed=0
failures=""
log=$(mktemp)

# run_ctest TREE: runs one tree's tests and adds its counts to the totals.
run_ctest() {
  ctest --test-dir "$1" -j "$jobs" --output-on-failure 2>&1 | tee "$log"
  [ "${PIPESTATUS[0]}" -eq 0 ] || status=1
  local summary
  summary=$(grep -E '[0-9]+ tests failed out of [0-9]+' "$log" | tail -n 1)
  if [ -z "$summary" ]; then
    status=1
    return
  fi
  local tree_failed tree_total
  tree_failed=$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\1/' <<<"$summary")
  tree_total=$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\2/' <<<"$summary")
  passed=$((passed + tree_total - tree_failed))
  failed=$((failed + tree_failed))
  # The names of the tests that failed, repeated at the end so that a long
  # run's last lines still say which ones.
  local names
  names=$(sed -n '/The following tests FAILED:/,/^Errors while running/p' "$log" | grep -E '^[[:space:]]+[0-9]+ - ' || true)
  if [ -n "$names" ]; then failures+="$1:"$'\n'"$names"$'\n'; fi
}

phase "tests (release)" run_ctest build
phase "tests (AddressSanitizer and UBSan)" run_ctest build-asan
phase "tests (ThreadSanitizer)" run_ctest build-tsan
if phase fuzzing tests/fuzz/run-all.sh build-fuzz "${SONDREL_FUZZ_SECONDS:-60}" "$jobs"; then
  passed=$((passed + 1))
else
  failed=$((failed + 1))
  failures+="fuzzing: a target found a crash or did not run"$'\n'
  status=1
fi
rm -f "$log"

print_phases
echo
if [ -n "$failures" ]; then
  echo "== failed"
  printf '%s' "$failures"
fi
# One closing line for the three test trees and the fuzzing (which counts as one test).
echo "total: $passed passed, $failed failed"
exit $status
