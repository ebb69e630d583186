#!/usr/bin/env bash
# What the balancer costs: click events per second of the bench application (ajax_load's events)
# sent to one node directly, and through HAProxy (the shipped deploy/haproxy.cfg) in front of two
# nodes, all on this machine's loopback. Runs alternate (direct, balanced) REPEAT times per session
# count. DURATION/WARMUP: seconds per run (default 5/1); SESSIONS (default "10 100"); REPEAT
# (default 3); BUILD: the benchmark build folder (default build/bench).
set -euo pipefail
cd "$(dirname "$0")/../.."
load=${BUILD:-build/bench}/bench/protocol/ajax_load
command -v haproxy >/dev/null || { echo "haproxy is not installed (make setup)"; exit 1; }
tmp=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

# Starts a node in its own folder; sets port to where it listens.
start_node() {
  mkdir -p "$tmp/$1"
  "$load" node "$tmp/$1" "/nodetag=$1" >"$tmp/$1.out" 2>&1 &
  pids+=($!)
  port=
  for _ in $(seq 100); do
    port=$(sed -n 's/^PORT //p' "$tmp/$1.out")
    [[ -n "$port" ]] && return
    sleep 0.1
  done
  echo "node $1 did not start" >&2
  exit 1
}
start_node n1; p1=$port
start_node n2; p2=$port
hp=$(node -e 'const s=require("net").createServer().listen(0,"127.0.0.1",()=>{console.log(s.address().port);s.close()})')
# The load driver is one client: the per-client bounds of the frontend are left out.
sed -e '/^global/,/^$/d' -e '/^\s*log global/d' -e "s/^\(\s*\)bind .*/\1bind 127.0.0.1:$hp/" \
    -e '/sc_conn_cur(0)\|sc_http_req_rate(0)/d' \
    -e "s/127.0.0.1:8081/127.0.0.1:$p1/" -e "s/127.0.0.1:8082/127.0.0.1:$p2/" deploy/haproxy.cfg >"$tmp/haproxy.cfg"
haproxy -db -f "$tmp/haproxy.cfg" >"$tmp/haproxy.out" 2>&1 &
pids+=($!)
for _ in $(seq 100); do curl -sf "http://127.0.0.1:$hp/health" >/dev/null && break; sleep 0.1; done

# Memory per idle session of the bench application: node n2's resident set before and after
# MEMORY_SESSIONS (default 5000) first pages, each a new session, over one connection.
rss() { sed -n 's/^VmRSS:\s*\([0-9]*\) kB/\1/p' "/proc/$1/status"; }
count=${MEMORY_SESSIONS:-5000}
curl -s -o /dev/null "http://127.0.0.1:$p2/"  # warm-up: the first session's shared work
before=$(rss "${pids[1]}")
for ((i = 0; i < count; i++)); do printf 'url = "http://127.0.0.1:%s/"\noutput = "/dev/null"\n' "$p2"; done >"$tmp/pages.curl"
curl -s -K "$tmp/pages.curl"
after=$(rss "${pids[1]}")
echo "memory: $count new sessions on one node: resident set $before kB -> $after kB," \
     "$(( (after - before) * 1024 / count )) bytes per session"

echo "machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg); haproxy $(haproxy -v | head -1 | cut -d' ' -f3)"
for sessions in ${SESSIONS:-10 100}; do
  for rep in $(seq "${REPEAT:-3}"); do
    echo "-- $sessions sessions, run $rep: one node directly"
    "$load" remote "$p1" "${DURATION:-5}" "${WARMUP:-1}" "$sessions" | tail -n +2
    echo "-- $sessions sessions, run $rep: HAProxy, two nodes"
    "$load" remote "$hp" "${DURATION:-5}" "${WARMUP:-1}" "$sessions" | tail -n +2
  done
done
