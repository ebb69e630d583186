#!/usr/bin/env bash
# The delivered application's demo cycle over HTTP on loopback ("DENEME2" clicked, the question
# answered "No", the box closed) in a closed loop at 1, 10 and 100 sessions: cycles per second,
# p50/p99 per step and the server's CPU time per event. DURATION=seconds per run (default 5);
# WARMUP=seconds of warm-up per run (default 1); BUILD=the benchmark build folder (default
# build/bench).
set -euo pipefail
cd "$(dirname "$0")/../.."
echo "machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
"${BUILD:-build/bench}/bench/demo/demo_load" "${DURATION:-5}" "${WARMUP:-1}" 1 10 100
