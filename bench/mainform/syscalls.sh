#!/usr/bin/env bash
# System calls and CPU time the server spends per new session of the main form, keep-alive off as
# shipped: the server program (default the build's mainform_server) runs with a fresh start folder;
# after 50 warm-up pages, N first pages (default 300) are fetched one after the other with curl,
# gzip accepted, and the server's user and system time and minor page faults (/proc/<pid>/stat)
# are read before and after them; then strace -f -c counts the system calls of N/3 more pages.
# PORT=the loopback port to use (default 18291).
set -euo pipefail
cd "$(dirname "$0")/../.."
server=${1:-${BUILD:-build/bench}/bench/mainform/mainform_server}
sessions=${2:-300}
port=${PORT:-18291}
work=$(mktemp -d)
"$server" /port="$port" /root="$work/root/" >"$work/server.log" 2>&1 &
pid=$!
trap 'kill -TERM "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 100); do curl -sf -o /dev/null "http://127.0.0.1:$port/health" && break; sleep 0.2; done
pages() {
  for _ in $(seq "$1"); do
    curl -s -o /dev/null -H 'Accept-Encoding: gzip, deflate' "http://127.0.0.1:$port/"
  done
}
# utime stime (clock ticks) and minflt of the whole process: fields 14, 15 and 10 of its stat line.
figures() { sed -E 's/^.*\) //' "/proc/$pid/stat" | awk '{print $12, $13, $8}'; }
pages 50
read -r user0 sys0 flt0 < <(figures)
pages "$sessions"
read -r user1 sys1 flt1 < <(figures)
tick=$(getconf CLK_TCK)
awk -v u=$((user1 - user0)) -v s=$((sys1 - sys0)) -v f=$((flt1 - flt0)) -v n="$sessions" -v t="$tick" \
  'BEGIN { printf "per session: user %.3f ms, system %.3f ms, minor faults %.1f (%d pages)\n", u * 1000 / t / n, s * 1000 / t / n, f / n, n }'
traced=$((sessions / 3))
strace -f -c -p "$pid" -o "$work/strace.txt" 2>/dev/null &
tracer=$!
sleep 1
pages "$traced"
kill -INT "$tracer"
wait "$tracer" 2>/dev/null || true
echo "system calls per session ($traced pages under strace):"
awk -v n="$traced" '/^[ 0-9.]+ +[0-9.]+ +[0-9]+ +[0-9]+/ { name = $NF;
  if (name != "total") printf "  %-18s %6.2f\n", name, $4 / n; else total = $4 }
  END { printf "  %-18s %6.2f\n", "total", total / n }' "$work/strace.txt" | sort -k2 -n -r
