#!/usr/bin/env bash
# Idle sessions of the test application: memory per idle session (connections closed), then the
# shutdown time with a few and with 15,000 sessions. BUILD=the benchmark build folder (default
# build/bench); SESSIONS=sessions of the large shutdown run (default 15000).
set -euo pipefail
cd "$(dirname "$0")/../.."
idle=${BUILD:-build/bench}/bench/idle/idle_sessions
echo "machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
"$idle" memory 1000 3
"$idle" shutdown 3
"$idle" shutdown "${SESSIONS:-15000}"
