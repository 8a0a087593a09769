#!/usr/bin/env bash
# Installs what is needed, builds the benchmarks, runs each beside its raw SQLite baseline and
# writes docs/performance.md.
# The ledgers of 0, 1,000, 10,000 and 100,000 entries per month are made once and reused.
# BENCH_HLEDGER=1 adds the comparison with hledger import (bench/compare-hledger.sh).
# BENCH_REPETITIONS (default 3) sets the repetitions of the fixed-size benchmarks but
# bench_journal's; BENCH_ROUNDS (default 5) the rounds of the main-window benchmarks.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
bash scripts/deps.sh
export QT_QPA_PLATFORM=offscreen
cmake -S . -B build -G Ninja ${TAVREL_CMAKE_ARGS:-} >/dev/null
cmake --build build --target genledger bench_sizes bench_posting bench_journal bench_reports \
    bench_report_pages bench_compact bench_import
bin=$root/build/bench
out=$root/build/bench-results
work=$(mktemp -d "$root/build/bench-run.XXXXXX")
trap 'rm -rf "$work"' EXIT
rm -rf "$out" && mkdir -p "$out"
cd "$work"
reps=${BENCH_REPETITIONS:-3}
sizes="0 1000 10000 100000"
for n in $sizes; do
    echo "== ledger of $n entries per month (January and February)"
    "$bin/genledger" "$work/ledger-$n.mdb" "$n" 2
done
for n in $sizes; do
    "$bin/bench_sizes" --memory "$work/ledger-$n.mdb" >"$out/memory-$n.txt"
done
# Each operation is measured on every size in turn, round after round, so that a change in the
# machine's load falls on every size alike; the report compares sizes within each round.
rounds=${BENCH_ROUNDS:-5}
for round in $(seq "$rounds"); do
    echo "== main window, round $round of $rounds"
    for op in Startup SwitchMonth Post Delete ShowNewest; do
        for n in $sizes; do
            "$bin/bench_sizes" "$work/ledger-$n.mdb" --benchmark_filter="^BM_$op(Raw)?/" \
                --benchmark_repetitions=2 --benchmark_out="$out/sizes-$n-$op-$round.json" \
                --benchmark_out_format=json >/dev/null
        done
    done
done
for b in bench_posting bench_reports bench_compact bench_import; do
    echo "== $b"
    "$bin/$b" --benchmark_repetitions="$reps" --benchmark_out="$out/$b.json" \
        --benchmark_out_format=json
done
echo "== bench_report_pages"
"$bin/bench_report_pages" >"$out/report-pages.md"
# bench_journal interleaves its own many short repetitions against the disk's changing load.
echo "== bench_journal"
"$bin/bench_journal" --benchmark_out="$out/bench_journal.json" --benchmark_out_format=json
cd "$root"
python3 scripts/bench_report.py "$out" docs/performance.md
echo "wrote docs/performance.md"
# BENCH_HLEDGER=1 also imports the same statements with hledger and prints the figures side by
# side (bench/compare-hledger.sh; it installs hledger when missing).
if [[ ${BENCH_HLEDGER:-0} == 1 ]]; then
    bash bench/compare-hledger.sh
fi
