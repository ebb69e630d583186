#!/usr/bin/env bash
# 10,000 sessions each waiting in a blocking ShowModal (memory, threads, open and release times,
# another session's latency beside them), then one dialog step over HTTP. SESSIONS=waiting sessions
# (default 10000); ROUNDS=dialog steps (default 2000); BUILD=the benchmark build folder (default
# build/bench).
set -euo pipefail
cd "$(dirname "$0")/../.."
load=${BUILD:-build/bench}/bench/modal/modal_load
echo "machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
"$load" waiting "${SESSIONS:-10000}"
"$load" step "${ROUNDS:-2000}"
