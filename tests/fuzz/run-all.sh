#!/usr/bin/env bash
# run-all.sh BUILD_DIR SECONDS: runs every fuzz target for SECONDS from its
# seed corpus (tests/fuzz/corpus/NAME); fails on the first crash.
set -uo pipefail
# Absolute, since each target runs inside its own scratch folder.
build=$(cd "$1" && pwd)
seconds=$2
here=$(cd "$(dirname "$0")" && pwd)
shopt -s nullglob
status=0
for target in "$build"/tests/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  work=$(mktemp -d)
  seeds=()
  if [ -d "$here/corpus/$name" ]; then seeds=("$here/corpus/$name"); fi
  echo "-- $name for ${seconds}s"
  (cd "$work" && "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 "$work" "${seeds[@]}" >"$work.log" 2>&1)
  rc=$?
  tail -n 25 "$work.log"
  if [ "$rc" -ne 0 ]; then
    echo "$name failed (exit $rc)"
    status=1
  fi
  rm -rf "$work" "$work.log"
done
[ $status -eq 0 ] && echo "fuzzing: no crash"
exit $status
