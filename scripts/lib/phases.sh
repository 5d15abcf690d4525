# Sourced by the CI scripts: runs the steps of a run as named phases and
# prints how long each took, so that a slower run shows where it slowed down.
#
# SONDREL_PHASE_LOG, when set, names a file that collects one line a phase,
# and SONDREL_RUN_START the run's start (seconds since the epoch), for the
# summary that print_phases writes.

# phase NAME COMMAND...: runs COMMAND and prints "== NAME: N s" after it; the
# command's exit code is the phase's.
phase() {
  local name=$1
  shift
  local start=$SECONDS
  echo "== $name"
  "$@"
  local rc=$?
  echo "== $name: $((SECONDS - start)) s"
  if [ -n "${SONDREL_PHASE_LOG:-}" ]; then echo "$name: $((SECONDS - start)) s" >>"$SONDREL_PHASE_LOG"; fi
  return $rc
}

# print_phases: the durations collected so far and the whole run's, once.
print_phases() {
  [ -n "${SONDREL_PHASE_LOG:-}" ] && [ -f "$SONDREL_PHASE_LOG" ] || return 0
  echo
  echo "== phases"
  cat "$SONDREL_PHASE_LOG"
  if [ -n "${SONDREL_RUN_START:-}" ]; then echo "whole run: $(($(date +%s) - SONDREL_RUN_START)) s"; fi
  rm -f "$SONDREL_PHASE_LOG"
}
