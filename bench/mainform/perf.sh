#!/usr/bin/env bash
# Where the server's CPU goes under load, kernel included (callgrind counts only user-space
# instructions and runs one thread at a time): mainform_load drives the server at 10 connections
# (keep-alive off as shipped; KEEPALIVE=1 for on) while perf samples the server process with call
# graphs for SECONDS (default 6). Prints the user/kernel split, the system calls and page faults
# with the largest inclusive shares, and the hottest symbols. Needs perf (Debian: linux-perf) and
# root or kernel.perf_event_paranoid <= 1. KEEP=a file to keep perf.data in.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${BUILD:-build/bench}
server=${1:-$build/bench/mainform/mainform_server}
seconds=${SECONDS_SAMPLED:-6}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
name=$(basename "$server")
"$build/bench/mainform/mainform_load" rate "$server" $((seconds + 4)) 10 "${KEEPALIVE:-0}" >"$work/rate.txt" &
driver=$!
sleep 2.5
pid=$(pgrep -x -n "${name:0:15}")
perf record -q -g -F 2000 -p "$pid" -o "$work/perf.data" -- sleep "$seconds" 2>/dev/null
wait "$driver" || true
tail -1 "$work/rate.txt"
[ -n "${KEEP:-}" ] && cp "$work/perf.data" "$KEEP"
echo "-- user / kernel"
perf report -i "$work/perf.data" --no-children --sort dso --stdio -g none 2>/dev/null | grep -E '^ +[0-9]' | head -8
echo "-- system calls and page faults (inclusive)"
perf report -i "$work/perf.data" --children --sort sym --stdio -g none 2>/dev/null |
  grep -E '\[k\] (__x64_sys_|exc_page_fault)' | head -15
echo "-- hottest symbols (self)"
perf report -i "$work/perf.data" --no-children --sort dso,sym --stdio -g none 2>/dev/null |
  grep -E '^ +[0-9]' | head -20 | cut -c1-140
