#!/usr/bin/env bash
# Installs what is needed, builds four trees and runs every test:
#   build/       the release build: unit and integration tests, the window test
#   build-asan/  the same tests under AddressSanitizer and UBSan (no GUI)
#   build-tsan/  the same tests again under ThreadSanitizer (no GUI)
#   build-fuzz/  the libFuzzer targets, each run for a bounded time
# The tests run inside a private network namespace with only loopback up,
# so that no test can reach another host.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${SONDREL_SKIP_INSTALL:-}" != 1 ]; then scripts/install-deps.sh; fi

jobs=$(nproc)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSONDREL_GUI=ON -DSONDREL_TESTS=ON -DSONDREL_BENCH=ON
cmake --build build -j "$jobs"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSONDREL_SANITIZE=ON -DSONDREL_GUI=OFF
cmake --build build-asan -j "$jobs"
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSONDREL_TSAN=ON -DSONDREL_GUI=OFF
cmake --build build-tsan -j "$jobs"
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DSONDREL_FUZZ=ON -DSONDREL_GUI=OFF
cmake --build build-fuzz -j "$jobs"

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
"${sudo_cmd[@]}" unshare -n env "PATH=$PATH" SONDREL_JOBS="$jobs" scripts/run-tests-isolated.sh
