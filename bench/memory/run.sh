#!/usr/bin/env bash
# Peak resident memory of one request with a 32 MiB form body, each case in a fresh process,
# RUNS times each (default 3), interleaved. BUILD=build folder (default build/bench); BEFORE=a
# second body_memory binary (e.g. one built from an older commit) run in turn with the current one.
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD=${BUILD:-build/bench}
RUNS=${RUNS:-3}
MIB=${MIB:-32}
exe="$BUILD/bench/memory/body_memory"
for run in $(seq "$RUNS"); do
  for kase in file page event onevalue bounded; do
    [ -n "${BEFORE:-}" ] && echo "before: $("$BEFORE" "$kase" "$MIB")"
    echo "now:    $("$exe" "$kase" "$MIB")"
  done
done
