#!/usr/bin/env bash
# Instructions the server spends per new session of the main form, counted by callgrind (exact,
# unlike times on a shared machine): the server program (default the build's mainform_server) runs
# under valgrind --tool=callgrind with a fresh start folder, N first pages (default 200) are fetched
# one after the other with curl, gzip accepted, keep-alive off as shipped; then the server is
# stopped. Prints the instructions per session (start-up and shutdown included, spread over the
# sessions opened) and the functions with the largest inclusive shares. PORT=the loopback port to
# use (default 18290); KEEP=a file to keep the callgrind output in for callgrind_annotate.
set -euo pipefail
cd "$(dirname "$0")/../.."
server=${1:-${BUILD:-build/bench}/bench/mainform/mainform_server}
sessions=${2:-200}
port=${PORT:-18290}
work=$(mktemp -d)
trap '[ -n "${KEEP:-}" ] && cp "$work/cg.out" "$KEEP"; rm -rf "$work"' EXIT
valgrind --tool=callgrind --callgrind-out-file="$work/cg.out" "$server" /port="$port" /root="$work/root/" \
  >"$work/valgrind.log" 2>&1 &
pid=$!
# Waits on the health path, which opens no session.
for _ in $(seq 120); do curl -sf -o /dev/null "http://127.0.0.1:$port/health" && break; sleep 1; done
# The sessions opened are the first pages answered with 200.
opened=0
for _ in $(seq "$sessions"); do
  status=$(curl -s -o /dev/null -w '%{http_code}' -H 'Accept-Encoding: gzip, deflate' "http://127.0.0.1:$port/")
  if [ "$status" = 200 ]; then opened=$((opened + 1)); fi
done
kill -TERM "$pid"
wait "$pid" || true
total=$(callgrind_annotate "$work/cg.out" 2>/dev/null | awk '/PROGRAM TOTALS/{gsub(",","",$1); print $1}')
echo "$server: $((total / opened)) instructions per session ($opened sessions, total $total)"
callgrind_annotate --inclusive=yes "$work/cg.out" 2>/dev/null |
  grep -E "LoadFormDescription|ForEachRendered|__dynamic_cast \[|ZLibCompress|CleanResponse|RenderForm" |
  sed -E 's/\[.*//' | cut -c1-160
