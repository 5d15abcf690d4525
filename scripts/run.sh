#!/usr/bin/env bash
# Installs what is needed, builds the application and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${SONDREL_SKIP_INSTALL:-}" != 1 ]; then scripts/install-deps.sh; fi
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSONDREL_GUI=ON
cmake --build build -j "$(nproc)" --target halvoria-sondrel
exec build/app/halvoria-sondrel "$@"
