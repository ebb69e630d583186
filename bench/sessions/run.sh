#!/usr/bin/env bash
# Session manager load over HTTP on loopback: new sessions per second and memory per idle session,
# then 2,000 sessions parked in a wait (one worker thread each) and another session's event
# latency beside them, then the time-out purge over many idle and over parked sessions. DURATION=seconds per creation run (default 5); SESSIONS=parked sessions
# (default 2000); BUILD=the benchmark build folder (default build/bench).
set -euo pipefail
cd "$(dirname "$0")/../.."
load=${BUILD:-build/bench}/bench/sessions/session_load
echo "machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg), ulimit -u $(ulimit -u)"
"$load" create "${DURATION:-5}"
"$load" parked "${SESSIONS:-2000}"
"$load" purge
