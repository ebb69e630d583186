#!/usr/bin/env bash
# Runs each fuzz target of build/fuzz for FUZZ_SECONDS (default 60) one after the other, starting
# from its checked-in seeds and regressions plus what earlier runs found (build/fuzz/corpus/<name>,
# not checked in). A fault stops the run: the input that found it is in build/fuzz/artifacts/<name>/.
#   FUZZ_SECONDS=600      seconds per target
#   FUZZ_TARGETS="paths"  only these targets (default: all)
#   FUZZ_TIMEOUT=60       seconds one input may take before it counts as a hang (wall clock: on a
#                         busy shared machine a niced run is often descheduled for seconds)
#   FUZZ_ARGS="-jobs=2"   more libFuzzer options
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
BUILD="${FUZZ_BUILD:-$ROOT/build/fuzz}"
SECONDS_EACH="${FUZZ_SECONDS:-60}"
TARGETS="${FUZZ_TARGETS:-url_params description http_dates paths static_files js_quote response_head}"

for name in $TARGETS; do
  binary="$BUILD/tests/fuzz/fuzz_$name"
  [[ -x "$binary" ]] || { echo "fuzz: $binary is missing (make fuzz builds it)" >&2; exit 1; }
  work="$BUILD/corpus/$name"
  artifacts="$BUILD/artifacts/$name/"
  mkdir -p "$work" "$artifacts"
  dict=()
  [[ -f "$ROOT/tests/fuzz/$name.dict" ]] && dict=(-dict="$ROOT/tests/fuzz/$name.dict")
  echo "fuzz: $name for ${SECONDS_EACH}s"
  # -timeout: an input that takes this long is a hang; -rss_limit_mb: one that needs 2 GB is a fault.
  # shellcheck disable=SC2086
  "$binary" -max_total_time="$SECONDS_EACH" -timeout="${FUZZ_TIMEOUT:-60}" -rss_limit_mb=2048 -max_len=8192 \
    -print_final_stats=1 -artifact_prefix="$artifacts" "${dict[@]}" ${FUZZ_ARGS:-} \
    "$work" "$ROOT/tests/fuzz/$name/corpus" "$ROOT/tests/fuzz/$name/regressions"
done
echo "fuzz: every target ran ${SECONDS_EACH}s without a fault"
