#!/usr/bin/env bash
# The office server's figures for docs/performance.md: posting through the engine beside raw
# libpq (bench_server), and postings per second with 1, 2, 5 and 10 clerk processes posting at
# once for SECONDS each (server_clerk, post only). Starts a throw-away server of its own.
#
#   bash scripts/bench-server.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-10}
cluster=/tmp/tavrel-bench-pg
connection="$(bash scripts/local-server.sh start "$cluster" | tail -n 1)"
trap 'bash scripts/local-server.sh stop "$cluster" >/dev/null' EXIT
export TAVREL_SERVER="$connection"
# A fresh cluster makes its first write-ahead log files while it is first written to: a short
# run first, so that neither side of the comparison pays for that.
build/bench/bench_server --benchmark_min_time=2 --benchmark_repetitions=1 >/dev/null
build/bench/bench_server --benchmark_repetitions=5
folder=$(mktemp -d)
for clients in 1 2 5 10; do
    name="Clerks $clients $(date +%s) Ledger"
    build/app/tavrel-server copy-to-server build/app/Ledger.mdb "$name" >/dev/null
    pids=()
    for i in $(seq "$clients"); do
        build/tests/reliability/server_clerk "$folder" "$name.mdb" "$seconds" "$i" post \
            >"$folder/out.$i" &
        pids+=($!)
    done
    wait "${pids[@]}"
    posted=$(cat "$folder"/out.* | grep -c '^P ')
    echo "clients $clients: $posted postings in $seconds s = $((posted / seconds)) per second"
    rm -f "$folder"/out.*
done
rm -rf "$folder"
