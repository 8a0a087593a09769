#!/usr/bin/env python3
"""Writes docs/performance.md from the JSON files and memory figures scripts/bench.sh collected."""
import datetime
import json
import os
import glob
import platform
import statistics
import sys

SIZES = [0, 1000, 10000, 100000]

# Operations measured per size: benchmark, raw baseline, caption.
SIZED = [
    ("BM_Startup", "BM_StartupRaw", "Start-up to the main window's first activation, painted"),
    ("BM_SwitchMonth", "BM_SwitchMonthRaw", "Switching months"),
    ("BM_Post", "BM_PostRaw", "Posting (tab path: post, chart reload, grid refresh)"),
    ("BM_Delete", "BM_DeleteRaw", "Deleting (tab path: delete, chart reload, grid refresh)"),
    ("BM_ShowNewest", "BM_ShowNewestRaw", "Showing the newest rows of the month"),
]
SIZE_GOAL = 1.2  # at 100,000 entries, against the empty month
MEMORY_GOAL_MB = 30.0

# Fixed-size operations: file, benchmark, baseline file, baseline, caption, size, goal.
FIXED = [
    ("bench_posting", "BM_PostThroughEngine", "bench_posting", "BM_PostRawSqlite",
     "Posting transaction (insert and two total updates, durable)", "March, empty", 1.3),
    ("bench_journal", "BM_PostEntryPath", "bench_journal", "BM_PostEntryRaw",
     "Posting, journal data path with checks and chart reload", "March, growing", 1.3),
    ("bench_journal", "BM_PostIntoLargeMonth", "bench_journal", "BM_PostIntoEmptyMonth",
     "Posting with grid refresh, 100,000-entry month against empty", "100,000 vs 0", 1.2),
    ("bench_reports", "BM_StageIncomeSummary", "bench_reports", "BM_StageIncomeSummaryRaw",
     "Staging a 12-month income summary against INSERT ... SELECT", "10,000 x 12", 1.5),
    ("bench_reports", "BM_StageExpenseSummary", "bench_reports", "BM_StageExpenseSummaryRaw",
     "Staging a 12-month expense summary against INSERT ... SELECT", "10,000 x 12", 1.5),
    ("bench_reports", "BM_StageIncomeStatement", "bench_reports", "BM_StageIncomeStatementRaw",
     "Staging a 12-month income statement against INSERT ... SELECT", "85 accounts", 1.5),
    ("bench_reports", "BM_SummaryToPdf", "bench_reports", "BM_QTextDocumentTableToPdf",
     "Laying out and writing a 10,000-row report against a QTextDocument table", "10,000 rows",
     1.0),
    ("bench_compact", "BM_CompactThroughDbrepair", "bench_compact", "BM_RawVacuumInto",
     "Compaction of a 100 MB ledger against VACUUM INTO", "100 MB", 1.2),
    ("bench_compact", "BM_BackupThroughSetup", "bench_compact", "BM_RawVacuumInto",
     "Backup of a 100 MB ledger against VACUUM INTO", "100 MB", 1.2),
    ("bench_import", "BM_ImportCsv", "bench_import", "BM_ImportCsvRaw",
     "Importing a CSV statement (read, match by rules, post) against raw inserts and totals",
     "10,000 lines", 1.5),
]

# Why a goal may be missed and what would close it, shown beside a figure that misses its goal.
REASONS = {
    "BM_ImportCsv/BM_ImportCsvRaw": (
        "the baseline inserts rows already in memory; the import also reads the file (libcsv, "
        "one text per field), recognises its dates and amounts, makes each line's key and tries "
        "every rule on every line, and binds its values through the engine's QVariant "
        "statements. What would close it: reading fields straight into the line values without "
        "intermediate texts, and rules matched once per distinct text."),
    "BM_CompactThroughDbrepair/BM_RawVacuumInto": (
        "besides the copy, compaction passes the source through SQLite's integrity check on a "
        "second connection while the copy is written, flushes the copy (fsync) and compacts the "
        "three small data files; on a machine with one free core the check no longer runs beside "
        "the copy but after it. Closing it there would mean a cheaper check, such as `PRAGMA "
        "quick_check` limited to the tables that changed."),
    "BM_PostEntryPath/BM_PostEntryRaw": (
        "after the commit the program re-reads the chart through its table-type recordset, which "
        "reads every field of the 85 rows where the raw baseline reads the four that are shown; "
        "when the disk is quiet the durable commit costs under a millisecond and that walk shows. "
        "What would close it: reading only the shown fields of the chart for the grid and the "
        "pickers."),
    "BM_BackupThroughSetup/BM_RawVacuumInto": (
        "the backup flushes the copy to disk (fsync) and its folder before renaming it into "
        "place, which the raw VACUUM INTO does not; on a loaded disk the flush of 100 MB "
        "dominates. Keeping the flush is required for a backup that survives a power cut."),
}

ROWS_SHOWN = (
    "an empty month reads and paints no rows, while any month with entries reads and paints "
    "a screenful of them, a cost that stops growing once the grid is full (compare the figure "
    "against 1,000 entries)")
FLUSH_REASON = (
    "the durable commit (journal written and flushed) varies on the shared disk between runs; "
    "besides, the grid's row count changes, so Qt rebuilds the row header's one entry per row "
    "(about a third of a millisecond at 100,000 rows). What would close it: telling the view "
    "which row was added or removed instead of resetting it, which needs the grid to serve the "
    "rows it holds while the change is announced.")
SIZE_REASONS = {
    "BM_ImportCsv/BM_ImportCsvRaw": (
        "the baseline inserts rows already in memory; the import also reads the file (libcsv, "
        "one text per field), recognises its dates and amounts, makes each line's key and tries "
        "every rule on every line, and binds its values through the engine's QVariant "
        "statements. What would close it: reading fields straight into the line values without "
        "intermediate texts, and rules matched once per distinct text."),
    "BM_Startup": (
        "start-up counts each month table of the month shown once (SQLite walks the table's "
        "pages), and later counts are kept per connection. A stored count per month, kept beside "
        "the month totals, would remove that walk too."),
    "BM_SwitchMonth": ROWS_SHOWN + ".",
    "BM_Post": FLUSH_REASON,
    "BM_Delete": (
        "after the deletion the empty ledger's month is empty again and paints no rows, while "
        "every other size paints a screenful; " + FLUSH_REASON),
}


def medians(*paths):
    """Median real time in milliseconds of each benchmark over the given Google Benchmark JSON
    files: over every repetition where a file lists them, else over each file's own median
    (files missing or unreadable are skipped)."""
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}
    times = {}
    for path in paths:
        try:
            with open(path) as f:
                data = json.load(f)
        except (OSError, ValueError):
            continue
        runs, medians_of_file = {}, {}
        for b in data.get("benchmarks", []):
            name = b["run_name"].split("/")[0]
            value = b["real_time"] * scale[b["time_unit"]]
            if b.get("run_type") == "iteration":
                runs.setdefault(name, []).append(value)
            elif b.get("aggregate_name") == "median":
                medians_of_file[name] = value
        for name in set(runs) | set(medians_of_file):
            times.setdefault(name, []).extend(runs.get(name) or [medians_of_file[name]])
    return {name: statistics.median(values) for name, values in times.items()}


def peak_mb(path):
    try:
        with open(path) as f:
            for line in f:
                if line.startswith("peak_kb"):
                    return int(line.split()[1]) / 1024.0
    except OSError:
        pass
    return None


def ms(v):
    if v is None:
        return "n/a"
    return f"{v:.3f}" if v < 1 else f"{v:.1f}" if v < 100 else f"{v:.0f}"


def ratio(a, b):
    return a / b if a is not None and b else None


def rt(r):
    return "n/a" if r is None else f"{r:.2f}"


PAGES_TEXT = (
    "`bench_report_pages`: an expense summary of one month of 100,000 and of 1,000,000 staged "
    "entries, each measured in a process of its own. \"First page\" is the time from running the "
    "report (template read, rows read, pages counted) to its first page painted in the preview; "
    "\"Raw read\" is sqlite3 reading the same rows in the report's order, every field touched. "
    "Peak memory is the process's resident high-water mark (VmHWM). The rows are kept column by "
    "column, texts once each; the layout keeps only where each page starts, and a page is laid "
    "out again when the preview, the printer or the PDF asks for it; the preview paints only the "
    "pages in view. Goal at 1,000,000 rows: at most 300 MB and at most 2 s to the first page.")
PAGES_UNMET = (
    "Very long reports, time to the first page at 1,000,000 rows: the report reads every row in "
    "the report's order before it shows a page (the page count is printed on every page, and "
    "sorting the staged rows needs them all); the raw read of those rows alone takes several "
    "seconds on this machine. What would close it: staging the rows already in the report's "
    "order (or with an index on the order), reading them lazily by keyed steps, and counting "
    "the pages while the first one is already shown.")


def main():
    out_dir, doc = sys.argv[1], sys.argv[2]
    # bench.sh measures each operation on every size in turn, round after round
    # (sizes-<entries>-<operation>-<round>.json). A figure is the median over the rounds; a
    # ratio to the empty ledger is the median of the ratios within each round, so that a change
    # in the machine's load between rounds falls on both sides of it.
    rounds = {}
    for path in glob.glob(os.path.join(out_dir, "sizes-*-*-*.json")):
        n, _, r = os.path.basename(path)[len("sizes-"):-len(".json")].split("-")
        rounds.setdefault(int(n), {}).setdefault(r, {}).update(medians(path))
    sized = {n: {} for n in SIZES}
    per_round_ratio = {n: {} for n in SIZES}
    for n in SIZES:
        names = {name for values in rounds.get(n, {}).values() for name in values}
        for name in names:
            values = [v[name] for v in rounds[n].values() if name in v]
            sized[n][name] = statistics.median(values)
            ratios = [v[name] / rounds[0][r][name] for r, v in rounds[n].items()
                      if name in v and rounds.get(0, {}).get(r, {}).get(name)]
            if ratios:
                per_round_ratio[n][name] = statistics.median(ratios)
    memory = {n: peak_mb(os.path.join(out_dir, f"memory-{n}.txt")) for n in SIZES}
    files = {name: medians(os.path.join(out_dir, f"{name}.json"))
             for name in {f[0] for f in FIXED} | {f[2] for f in FIXED}}

    lines = [
        "# Performance",
        "",
        "Written by `bash scripts/bench.sh` (builds, makes the ledgers, runs every benchmark, "
        f"writes this file); last run {datetime.datetime.utcnow():%Y-%m-%d %H:%M} UTC on "
        f"{platform.machine()} with {os.cpu_count()} cores.",
        "",
        "Every figure is the median of repeated runs. The machine that made these figures is "
        "shared and loaded by other builds, so absolute times vary from run to run; only the "
        "ratios between figures measured in the same run count, and the goals are set as such "
        "ratios. Each operation is measured beside a raw sqlite3 baseline that does the same data "
        "work with statements prepared once (the \"raw\" column); the program's figure includes "
        "what the baseline does not: widgets, layout and painting.",
        "",
        "## Main window by entries per month",
        "",
        "Ledgers made by `genledger` (bench/LedgerGenerator) with the given number of income and "
        "of expense entries in each of January and February, totals consistent with the entries. "
        "The window is opened offscreen on January; the month switch alternates January and "
        "February; every operation is measured on each size in turn, in several rounds, and a figure "
        "is the median over the rounds. \"vs empty\" is the median over the rounds of the ratio "
        "to the same operation on the empty ledger in the same round; the goal "
        f"is at most {SIZE_GOAL} at 100,000 entries. Peak memory is the process's resident "
        "high-water mark (VmHWM) after opening the window on the ledger, one process per size; "
        f"the goal is at most {MEMORY_GOAL_MB:.0f} MB over the empty ledger.",
        "",
        "| Operation | Entries per month | Median (ms) | Raw (ms) | Ratio to raw | vs empty "
        "| Goal met |",
        "|---|---:|---:|---:|---:|---:|---|",
    ]
    unmet = []
    for prog, base, caption in SIZED:
        for n in SIZES:
            p, b = sized[n].get(prog), sized[n].get(base)
            vs_empty = per_round_ratio[n].get(prog)
            met = ""
            if n == 100000 and prog != "BM_ShowNewest":
                ok = vs_empty is not None and vs_empty <= SIZE_GOAL
                met = "yes" if ok else "**no**"
                if not ok:
                    vs_1000 = ratio(vs_empty, per_round_ratio[1000].get(prog))
                    unmet.append(f"{caption} at 100,000 entries: {rt(vs_empty)} times the empty "
                                 f"month (goal {SIZE_GOAL}), {rt(vs_1000)} times the month of "
                                 f"1,000 entries; {SIZE_REASONS[prog]}")
            lines.append(f"| {caption if n == 0 else ''} | {n:,} | {ms(p)} | {ms(b)} | "
                         f"{rt(ratio(p, b))} | {rt(vs_empty)} | {met} |")
    lines += ["", "| Entries per month | Peak memory (MB) | Added over empty (MB) | Goal met |",
              "|---:|---:|---:|---|"]
    for n in SIZES:
        m, m0 = memory[n], memory[0]
        added = None if m is None or m0 is None else m - m0
        met = ""
        if n == 100000:
            ok = added is not None and added <= MEMORY_GOAL_MB
            met = "yes" if ok else "**no**"
            if not ok:
                unmet.append(f"Memory at 100,000 entries: {added} MB over empty.")
        lines.append(f"| {n:,} | {'n/a' if m is None else f'{m:.1f}'} | "
                     f"{'n/a' if added is None else f'{added:+.1f}'} | {met} |")

    lines += ["", "## Fixed-size operations", "",
              "| Operation | Size | Median (ms) | Baseline (ms) | Ratio | Goal | Goal met |",
              "|---|---|---:|---:|---:|---:|---|"]
    for f, prog, bf, base, caption, size, goal in FIXED:
        p, b = files[f].get(prog), files[bf].get(base)
        r = ratio(p, b)
        ok = r is not None and r <= goal
        lines.append(f"| {caption} | {size} | {ms(p)} | {ms(b)} | {rt(r)} | {goal} | "
                     f"{'yes' if ok else '**no**'} |")
        if p is None or b is None:
            unmet.append(f"{caption}: not measured in this run.")
        elif not ok:
            reason = REASONS.get(f"{prog}/{base}", "see the paragraph below.")
            unmet.append(f"{caption}: {rt(r)} (goal {goal}); {reason}")

    preview = files.get("bench_import", {}).get("BM_OpenPreview")
    if preview is not None:
        ok = preview < 1000.0
        lines += ["", f"Opening the \"Import Statement\" preview of the same 10,000-line statement "
                  f"(read, match, fill the lines, paint offscreen): {ms(preview)} ms; goal under "
                  f"1,000 ms: {'met' if ok else '**not met**'}."]
        if not ok:
            unmet.append(f"Import preview of 10,000 lines: {ms(preview)} ms (goal under 1,000).")

    def growth(prog):
        a, z = sized[0].get(prog), sized[100000].get(prog)
        return (f"{ms(a)} ms empty, {ms(z)} ms at 100,000 "
                f"({rt(per_round_ratio[100000].get(prog))} times within a round)")

    pages = os.path.join(out_dir, "report-pages.md")
    if os.path.exists(pages):
        with open(pages) as f:
            table = [l for l in f.read().splitlines() if l.startswith("|")]
        lines += ["", "## Very long reports", "", PAGES_TEXT, ""] + table
        if any("**no**" in l for l in table):
            unmet.append(PAGES_UNMET)

    lines += [
        "",
        "## How each cost grows with size",
        "",
        "Totals are kept per account and month, so no operation reads the entries of a month to "
        "show a total. The journal grids read only the rows in view, a block at a time by keyed "
        "steps from the nearest known row, and paint texts laid out once and kept. A table's row "
        "count is taken once per connection (SQLite walks the table's pages) and then kept up to "
        "date from the connection's own inserts and deletes; it is taken afresh only when another "
        "program committed, the schema changed or a transaction was rolled back. So start-up "
        "counts the month shown once, and switching months, posting and deleting read nothing "
        "whose size grows with the month, apart from the row header's one entry per row that Qt "
        "rebuilds when a grid's row count changes. "
        f"Start-up: {growth('BM_Startup')}. Switching months: {growth('BM_SwitchMonth')}. "
        f"Posting: {growth('BM_Post')}. Deleting: {growth('BM_Delete')}. "
        f"Showing the newest rows: {growth('BM_ShowNewest')}; an empty month has none to show. "
        "Posting and deleting are dominated by the durable commit (journal written and flushed), "
        "which does not depend on the month's size. Staging a period report and laying it out "
        "grow linearly with the rows reported, as the raw baselines do. Compaction and backup "
        "grow linearly with the file's size: each writes the whole file once; compaction also "
        "reads the source once more for its integrity check, on a second connection while the "
        "copy is written.",
        "",
        "## Goals not met",
        "",
    ]
    lines += [f"- {u}" for u in unmet] if unmet else ["Every goal was met in this run."]
    lines.append("")
    with open(doc, "w") as f:
        f.write("\n".join(lines))


if __name__ == "__main__":
    main()
