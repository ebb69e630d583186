#!/usr/bin/env bash
# One upload of a large file through the upload dialog over loopback: throughput and the server's
# resident memory growth while it arrives. MIB=file size in MiB (default 1024); RUNS=uploads
# (default 3); BUILD=the benchmark build folder (default build/bench).
set -euo pipefail
cd "$(dirname "$0")/../.."
load=${BUILD:-build/bench}/bench/upload/upload_load
echo "machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
"$load" "${MIB:-1024}" "${RUNS:-3}"
