#!/usr/bin/env bash
# Ajax event protocol load over HTTP on loopback: click events per second at 1, 10 and 100
# sessions (synchronous operations off, then on at 1 and 10), and new sessions per second through
# the first page at 1 and 10 connections; then (ajax_load many) 1, 10, 100, 300 and 1,000 sessions
# clicking at once with events/s, p50, p99, max, reconnects and listen-queue overflows per row.
# DURATION=seconds per run (default 5); WARMUP=seconds of warm-up per run (default 1); BUILD=the
# benchmark build folder (default build/bench). The many-sessions run needs `ulimit -n` >= 2,100.
set -euo pipefail
cd "$(dirname "$0")/../.."
load=${BUILD:-build/bench}/bench/protocol/ajax_load
echo "machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
"$load" "${DURATION:-5}" "${WARMUP:-1}"
echo
"$load" many "${DURATION:-5}" "${WARMUP:-1}"
