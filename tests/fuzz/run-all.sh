#!/usr/bin/env bash
# run-all.sh BUILD_DIR SECONDS [JOBS]: runs every fuzz target for SECONDS from
# its seed corpus (tests/fuzz/corpus/NAME), JOBS targets at a time (default:
# one per core), and prints each target's closing lines in name order. Fails
# when any target found a crash.
set -uo pipefail
# Absolute, since each target runs inside its own scratch folder.
build=$(cd "$1" && pwd)
seconds=$2
jobs=${3:-$(nproc)}
here=$(cd "$(dirname "$0")" && pwd)
shopt -s nullglob

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# fuzz_one NAME TARGET: one target's run; its log and exit code go to the
# scratch folder.
fuzz_one() {
  local name=$1 target=$2
  local work="$scratch/$name.work"
  mkdir -p "$work"
  local seeds=()
  if [ -d "$here/corpus/$name" ]; then seeds=("$here/corpus/$name"); fi
  (cd "$work" && "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 "$work" "${seeds[@]}" >"$scratch/$name.log" 2>&1)
  echo $? >"$scratch/$name.rc"
}

names=()
for target in "$build"/tests/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  names+=("$name")
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n; done
  echo "-- $name for ${seconds}s"
  fuzz_one "$name" "$target" &
done
wait

status=0
for name in "${names[@]}"; do
  echo "-- $name"
  tail -n 25 "$scratch/$name.log"
  rc=$(cat "$scratch/$name.rc")
  if [ "$rc" -ne 0 ]; then
    echo "$name failed (exit $rc)"
    status=1
  fi
done
[ $status -eq 0 ] && echo "fuzzing: no crash"
exit $status
