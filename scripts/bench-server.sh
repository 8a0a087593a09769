#!/usr/bin/env bash
# The office server's figures for docs/performance.md: posting through the engine beside raw
# libpq (bench_server); the main window's start-up, month switch and posting on a month of
# 100,000 entries against an empty month (bench_sizes on the server, three rounds, each size in
# turn); and postings per second with 1, 2, 5 and 10 clerk processes posting at once for SECONDS
# each (server_clerk, post only). Starts a throw-away server of its own.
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
# The two sides take turns, repetition by repetition, so that a change in the machine's load falls
# on both alike.
build/bench/bench_server --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true
folder=$(mktemp -d)
stamp=$(date +%s)
for n in 0 100000; do
    build/bench/genledger "$folder/ledger-$n.mdb" "$n" 2
    build/app/tavrel-server copy-to-server "$folder/ledger-$n.mdb" "Size $n $stamp Ledger" \
        >/dev/null
    rm -f "$folder/ledger-$n.mdb"
done
for round in 1 2 3; do
    for op in Startup SwitchMonth Post; do
        for n in 0 100000; do
            (cd "$folder" && "$OLDPWD/build/bench/bench_sizes" "Size $n $stamp Ledger" \
                --benchmark_filter="^BM_$op/" --benchmark_repetitions=3 \
                --benchmark_out="$folder/sizes-$n-$op-$round.json" \
                --benchmark_out_format=json >/dev/null)
        done
    done
done
python3 - "$folder" <<'EOF'
import glob, json, statistics, sys
def median(n, op):
    times = []
    for f in glob.glob(f"{sys.argv[1]}/sizes-{n}-{op}-*.json"):
        times += [b["real_time"] for b in json.load(open(f))["benchmarks"]
                  if b.get("aggregate_name") == "median"]
    return statistics.median(times)
print(f"{'main window on the server':28} {'empty month':>12} {'100,000':>12} {'ratio':>7}")
for op in ("Startup", "SwitchMonth", "Post"):
    empty, full = median(0, op), median(100000, op)
    print(f"{op:28} {empty:10.2f}ms {full:10.2f}ms {full / empty:7.3f}")
EOF
rm -f "$folder"/sizes-*.json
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
