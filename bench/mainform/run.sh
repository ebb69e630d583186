#!/usr/bin/env bash
# The delivered main form under load, the server in a process of its own: memory per idle session
# (connections closed, then kept open) and new sessions per second at 1 and 10 connections (keep-alive
# off as shipped, then on). BUILD=the benchmark build folder (default build/bench); SERVERS=server
# programs to compare (default the build's mainform_server), run in turn RUNS times (default 1) so
# that before and after share the machine's load; SESSIONS and ROUNDS of the memory run (1000, 3);
# DURATION=seconds per rate run (5); MODES="memory rate" (both).
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${BUILD:-build/bench}
load=$build/bench/mainform/mainform_load
servers=${SERVERS:-$build/bench/mainform/mainform_server}
modes=${MODES:-memory rate}
echo "machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
for run in $(seq "${RUNS:-1}"); do
  for server in $servers; do
    echo "== run $run: $server"
    for mode in $modes; do
      if [ "$mode" = memory ]; then
        "$load" memory "$server" "${SESSIONS:-1000}" "${ROUNDS:-3}"
      else
        "$load" rate "$server" "${DURATION:-5}" 1,10 0
        "$load" rate "$server" "${DURATION:-5}" 1,10 1
      fi
    done
  done
done
