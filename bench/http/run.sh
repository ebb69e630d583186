#!/usr/bin/env bash
# Static-file load: requests/s with p50 and p99 at 1, 10 and 100 keep-alive connections, for a small
# file and for ext-all.js with gzip (warm: the compressed copy is cached). Uses Debian's wrk against
# the bench server on loopback. DURATION=seconds per run (default 10).
set -euo pipefail
cd "$(dirname "$0")/../.."
server=build/bench/bench/http/http_bench_server
duration=${DURATION:-10}
folder=$(mktemp -d)
trap 'kill $pid 2>/dev/null || true; wait $pid 2>/dev/null || true; rm -rf "$folder"' EXIT

mkdir -p "$folder/files"
head -c 100 /dev/zero | tr '\0' 'a' > "$folder/files/small.txt"
"$server" "$folder" > "$folder/port.txt" &
pid=$!
for _ in $(seq 100); do grep -q PORT "$folder/port.txt" 2>/dev/null && break; sleep 0.1; done
port=$(awk '/PORT/ {print $2}' "$folder/port.txt")
[ -n "$port" ] || { echo "bench server did not start"; exit 1; }

ext=/ext-6.2.0.981/ext-all.js
curl -s -o /dev/null -H 'Accept-Encoding: gzip' "http://127.0.0.1:$port$ext" || true  # warm the cache

printf '%-34s %6s %12s %10s %10s\n' target conns 'requests/s' p50 p99
for target in /files/small.txt "$ext"; do
  for conns in 1 10 100; do
    threads=$(( conns < 2 ? 1 : 2 ))
    out=$(wrk -t"$threads" -c"$conns" -d"${duration}s" --latency -H 'Accept-Encoding: gzip' \
          "http://127.0.0.1:$port$target")
    rps=$(awk '/Requests\/sec/ {print $2}' <<<"$out")
    p50=$(awk '$1=="50%" {print $2}' <<<"$out")
    p99=$(awk '$1=="99%" {print $2}' <<<"$out")
    printf '%-34s %6s %12s %10s %10s\n' "$target" "$conns" "$rps" "$p50" "$p99"
  done
done
