#!/usr/bin/env bash
# Runs every benchmark program of build/bench and every bench/*/run.sh load driver.
set -euo pipefail
cd "$(dirname "$0")/.."
for exe in $(find build/bench/bench -maxdepth 2 -type f -executable -name '*_bench' | sort); do
  echo "== $exe"
  "$exe"
done
for driver in bench/*/run.sh; do
  [ -f "$driver" ] || continue
  echo "== $driver"
  bash "$driver"
done
