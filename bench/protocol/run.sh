#!/usr/bin/env bash
# Ajax event protocol load over HTTP on loopback: click events per second at 1, 10 and 100
# sessions (synchronous operations off, then on at 1 and 10), and new sessions per second through
# the first page at 1 and 10 connections. DURATION=seconds per run (default 5); WARMUP=seconds of
# warm-up per run (default 1); BUILD=the benchmark build folder (default build/bench).
set -euo pipefail
cd "$(dirname "$0")/../.."
load=${BUILD:-build/bench}/bench/protocol/ajax_load
echo "machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
"$load" "${DURATION:-5}" "${WARMUP:-1}"
