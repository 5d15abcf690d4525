#!/usr/bin/env bash
# Installs what is needed, builds four trees and runs every test:
#   build/       the release build: unit and integration tests, the window test
#   build-asan/  the same tests under AddressSanitizer and UBSan (no GUI)
#   build-tsan/  the same tests again under ThreadSanitizer (no GUI)
#   build-fuzz/  the libFuzzer targets, each run for a bounded time
# The tests run inside a private network namespace with only loopback up,
# so that no test can reach another host. Each phase prints its duration.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/phases.sh
SONDREL_PHASE_LOG=$(mktemp)
SONDREL_RUN_START=$(date +%s)
export SONDREL_PHASE_LOG SONDREL_RUN_START
# The test run prints the summary before its closing line; a run that ends
# sooner prints it here.
trap print_phases EXIT

if [ "${SONDREL_SKIP_INSTALL:-}" != 1 ]; then phase install scripts/install-deps.sh; fi

jobs=$(nproc)
# build_tree DIR CMAKE-ARGS...: configures and builds one tree. The trees
# carry line tables only (file and line in every sanitizer report and
# backtrace), which saves a third of the compile time.
build_tree() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja -DSONDREL_DEBUG_INFO=lines "$@"
  cmake --build "$dir" -j "$jobs"
}
phase "build (release)" build_tree build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSONDREL_GUI=ON \
  -DSONDREL_TESTS=ON -DSONDREL_BENCH=ON
phase "build (AddressSanitizer and UBSan)" build_tree build-asan -DCMAKE_BUILD_TYPE=Debug \
  -DSONDREL_SANITIZE=ON -DSONDREL_GUI=OFF
phase "build (ThreadSanitizer)" build_tree build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DSONDREL_TSAN=ON -DSONDREL_GUI=OFF
phase "build (libFuzzer)" build_tree build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DSONDREL_FUZZ=ON -DSONDREL_GUI=OFF

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
"${sudo_cmd[@]}" unshare -n env "PATH=$PATH" SONDREL_JOBS="$jobs" SONDREL_PHASE_LOG="$SONDREL_PHASE_LOG" \
  SONDREL_RUN_START="$SONDREL_RUN_START" scripts/run-tests-isolated.sh
