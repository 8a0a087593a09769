#!/usr/bin/env bash
# Imports the statements bench_import imports (10,000 and 100,000 lines of a German bank's CSV
# export) with `hledger import` and a rules file, each into a fresh journal, and prints hledger's
# wall time and peak memory (/usr/bin/time -v) beside the program's own figures from
# BM_ImportAgainstLedger of the same run. Not part of the tests or of CI: hledger is only a point
# of comparison. It is installed with apt-get when missing and the script runs as root; otherwise
# the script stops and says how to install it.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
if ! command -v hledger >/dev/null; then
    if [[ $(id -u) == 0 ]]; then
        DEBIAN_FRONTEND=noninteractive apt-get install -y hledger >/dev/null
    else
        echo "hledger is not installed: sudo apt-get install hledger" >&2
        exit 1
    fi
fi
if [[ ! -x /usr/bin/time ]]; then
    echo "/usr/bin/time is not installed: sudo apt-get install time" >&2
    exit 1
fi
export QT_QPA_PLATFORM=offscreen
cmake -S . -B build -G Ninja ${TAVREL_CMAKE_ARGS:-} >/dev/null
cmake --build build --target bench_import >/dev/null
bin=$root/build/bench/bench_import
work=$(mktemp -d "$root/build/compare-hledger.XXXXXX")
trap 'rm -rf "$work"' EXIT
out=$root/build/compare-hledger-results
rm -rf "$out" && mkdir -p "$out"

# The same columns and the same ten payee rules as bench_import's ledger.
{
    echo "skip 1"
    echo "separator ;"
    echo "fields date, description, amount, saldo"
    echo "date-format %d.%m.%Y"
    echo "decimal-mark ,"
    echo "account1 assets:bank"
    echo "account2 expenses:unknown"
    for rule in "PAPER SHOP:expenses:paper" "FUEL STATION:expenses:fuel" \
        "CLIENT PAYMENT:income:clients" "RENT OFFICE:expenses:rent" \
        "PHONE COMPANY:expenses:phone" "MARKET SALES:income:market" "BANK FEE:expenses:bank" \
        "INSURANCE CO:expenses:insurance" "CONSULTING CLIENT:income:consulting" \
        "POST OFFICE:expenses:post"; do
        echo "if ${rule%%:*}"
        echo " account2 ${rule#*:}"
    done
} >"$work/statement.csv.rules"

sizes="10000 100000"
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
declare -A wall rss
for n in $sizes; do
    "$bin" --write-statement "$n" "$work/statement-$n.csv"
    : >"$work/ledger-$n.journal"
    /usr/bin/time -v -o "$work/time-$n.txt" hledger -f "$work/ledger-$n.journal" import \
        --rules-file "$work/statement.csv.rules" "$work/statement-$n.csv" >"$work/hledger-$n.txt"
    posted=$(grep -c '^2004-' "$work/ledger-$n.journal")
    if [[ $posted != "$n" ]]; then
        echo "hledger wrote $posted transactions of $n:" >&2
        cat "$work/hledger-$n.txt" >&2
        exit 1
    fi
    wall[$n]=$(awk -F': ' '/Elapsed \(wall clock\)/ {
        n = split($2, t, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + t[i]; print s }' \
        "$work/time-$n.txt")
    rss[$n]=$(awk -F': ' '/Maximum resident set size/ { printf "%.0f", $2 / 1024 }' \
        "$work/time-$n.txt")
done
echo "load average after hledger: $(cut -d' ' -f1-3 /proc/loadavg)"

"$bin" --benchmark_filter=BM_ImportAgainstLedger --benchmark_out="$out/program.json" \
    --benchmark_out_format=json >/dev/null
echo "load average after the program: $(cut -d' ' -f1-3 /proc/loadavg)"

hledger_figures=""
for n in $sizes; do
    hledger_figures+="$n ${wall[$n]} ${rss[$n]} "
done
cp "$work"/time-*.txt "$work/statement.csv.rules" "$out"/
python3 - "$out/program.json" $hledger_figures <<'EOF'
import json, sys

runs = json.load(open(sys.argv[1]))["benchmarks"]
program = {int(r["name"].split("/")[1]): r for r in runs if r.get("aggregate_name") == "median"}
figures = sys.argv[2:]
print("| Lines | hledger import: wall | hledger: peak memory | program: wall (median of 9 repetitions) | "
      "program: peak memory of the process |")
print("|---:|---:|---:|---:|---:|")
for i in range(0, len(figures), 3):
    n, wall, rss = int(figures[i]), float(figures[i + 1]), figures[i + 2]
    r = program[n]
    print(f"| {n:,} | {wall:.2f} s | {rss} MB | {r['real_time'] / 1000:.3f} s | "
          f"{r['peak_MB']:.0f} MB |")
EOF
