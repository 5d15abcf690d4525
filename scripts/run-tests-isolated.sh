#!/usr/bin/env bash
# Runs inside the private network namespace made by scripts/test.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
ip link set lo up

jobs=${SONDREL_JOBS:-2}
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

status=0
echo "== tests (release build)"
ctest --test-dir build -j "$jobs" --output-on-failure || status=1
echo "== tests (AddressSanitizer and UBSan)"
ctest --test-dir build-asan -j "$jobs" --output-on-failure || status=1
echo "== fuzzing"
tests/fuzz/run-all.sh build-fuzz "${SONDREL_FUZZ_SECONDS:-60}" || status=1
exit $status
