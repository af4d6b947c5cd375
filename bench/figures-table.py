#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Makes the table of figures in the store's design notes from tivor-bench's JSON output.

Each column is a set of runs (tivor-bench --benchmark_out=run.json --benchmark_out_format=json),
given as TITLE=GLOB[,GLOB...]; each cell shows the range of a figure over the column's runs.
A run's figure for a case is the median of its repetitions when it has some, else its time.
Without columns, those of the design notes: the runs kept in bench/results/.

    bench/figures-table.py 'now=run-*.json' 'now, 2 cores=two-cores-*.json'   # prints the table
    bench/figures-table.py --readme store/DESIGN.md           # puts the table in place
    bench/figures-table.py --readme store/DESIGN.md --check   # fails if it is not what this makes

In that file the table stands between the lines <!-- figures --> and <!-- /figures -->.
"""
import argparse
import glob
import json
import math
import os
import re
import sys

# Each row: its label, the unit its cells are shown in, and its cells, which the row shows
# joined by " / ". A cell is a case's name, ("worst", names...) for the slowest of them,
# ("times", a, b) for a's figure as a multiple of b's, or ("counter", name, key).
TERMS = ["", "a", "an", "ang", "xq"]
ROWS = [
    ('real 1M, worst term ("e", "n", "a")', "ms", [("worst", "RealRefill/4", "RealRefill/2", "RealRefill/1")]),
    ('real 1M, "" / "ö" / "の" / rare "xq"', "ms",
     ["RealRefill/0", "RealRefill/7", "RealRefill/6", "RealRefill/8"]),
    ("real 1M, a key whose list was never shown (two letters, in turn)", "ms", ["RealRefillUnseen"]),
    ("search alone, worst term, one core / all cores", "ms",
     [("worst", "RealSearch/4/1", "RealSearch/2/1", "RealSearch/1/1"),
      ("worst", "RealSearch/4/0", "RealSearch/2/0", "RealSearch/1/0")]),
    ("search alone, the worst of the terms found in the words (letters, pairs, grams), one core / all cores", "ms",
     ["RealWorstSearch/1", "RealWorstSearch/0"]),
    ("one read of the 16 MB of keys, one core", "ms", ["ReadKeysOnce"]),
    ('generated 1M, worst of the terms "", "a", "an", "ang", "xq"', "ms",
     [("worst",) + tuple(f"Refill/1000000/{t}" for t in range(len(TERMS)))]),
    ("generated 100k, worst term", "ms", [("worst",) + tuple(f"Refill/100000/{t}" for t in range(len(TERMS)))]),
    ('generated 10k, worst term / rare "xq"', "ms",
     [("worst",) + tuple(f"Refill/10000/{t}" for t in range(len(TERMS))), "Refill/10000/4"]),
    ("generated 10k / 100k / 1M, a key whose list was never shown", "ms",
     ["RefillUnseen/10000", "RefillUnseen/100000", "RefillUnseen/1000000"]),
    ('the plain refill (a fresh query, a list of widgets) against ours, 10k / 1M, "a"', "x",
     [("times", "PlainRefill/10000/1", "Refill/10000/1"), ("times", "PlainRefill/1000000/1", "Refill/1000000/1")]),
    ("start-up to the first painted window, real 1M", "s", ["RealStartup"]),
    ("start-up, generated 1M / 100k", "s", ["Startup/1000000", "Startup/100000"]),
    ("the program started as a process, to its first painted list, real 1M / the sqlite3 shell "
     "reading its words", "ms",
     [("counter", "ProgramStartupAgainstShell", "startup_s"),
      ("counter", "ProgramStartupAgainstShell", "shell_s")]),
    ("the same, times the shell", "x", [("counter", "ProgramStartupAgainstShell", "ratio")]),
    ("a window's start-up inside the bench (no process start), real 1M, times the shell", "x",
     [("counter", "StartupAgainstShell", "ratio")]),
    ("start-up's peak memory growth / file size, generated 10k / 100k / 1M, real 1M", "x",
     [("counter", f"StartupMemory/{i}", "peak_growth_over_file") for i in range(4)]),
    ("the same beyond a start-up on a dictionary without words", "x",
     [("counter", f"StartupMemory/{i}", "peak_beyond_empty_over_file") for i in range(4)]),
    ("the key after another program added / removed a word, real 1M", "ms",
     ["RealKeyAfterOutsideWrite/0", "RealKeyAfterOutsideWrite/1"]),
    ("a word changed elsewhere, shown with no key pressed, real 1M", "s", ["RealChangeShownWithoutAKey"]),
    ("the background read after it settled, real 1M", "s", ["RealReadInBackground"]),
    ("Save + refill and Delete + refill together, 1M", "ms", ["SaveAndDelete/1000000"]),
    ("1M words exported / imported (CSV)", "s", ["Export/1000000", "Import/1000000"]),
    ("export / import, times one read of every row", "x",
     [("times", "Export/1000000", "ReadEveryRow/1000000"), ("times", "Import/1000000", "ReadEveryRow/1000000")]),
    ("1M shuffled words imported into a new / a 1M dictionary, and made into one by tivor-makedb", "s",
     ["ImportShuffledIntoANewDictionary/1000000", "ImportShuffledIntoAFullDictionary/1000000",
      "MakeFromShuffled/1000000"]),
    ("the same, times one read of every row", "x",
     [("times", "ImportShuffledIntoANewDictionary/1000000", "ReadEveryRow/1000000"),
      ("times", "ImportShuffledIntoAFullDictionary/1000000", "ReadEveryRow/1000000"),
      ("times", "MakeFromShuffled/1000000", "ReadEveryRow/1000000")]),
    ("resident memory at 1M / file size", "", [("counter", "Memory/1000000", "rss_over_file")]),
    ("real 1M, memory after importing 2M words and undoing them / then Search Meanings Too on and "
     "off / then a Save, times a fresh start's", "x",
     [("counter", "MemoryAfterLongWork", key)
      for key in ("after_undo_over_fresh", "after_meanings_over_fresh", "after_save_over_fresh")]),
    ("meanings too, real 1M: the worst of the terms found, search alone, all cores, with the grams / the scan alone",
     "ms", ["RealMeaningsWorstSearch/1", "RealMeaningsWorstSearch/0"]),
    ("meanings too: that worst term's key, to the final paint", "ms", ["RealMeaningsWorstRefill"]),
    ('meanings too, search alone, no match "eqqqqqqe" / "house" / "schaft" / "ung": with the grams', "ms",
     ["RealMeaningsSearch/10/0/1", "RealMeaningsSearch/9/0/1", "RealMeaningsSearch/8/0/1",
      "RealMeaningsSearch/4/0/1"]),
    ("the same, the scan alone", "ms",
     ["RealMeaningsSearch/10/0/0", "RealMeaningsSearch/9/0/0", "RealMeaningsSearch/8/0/0",
      "RealMeaningsSearch/4/0/0"]),
    ("the same, an SQLite FTS5 trigram table of the meanings", "ms",
     ["Fts5Trigram/10", "Fts5Trigram/9", "Fts5Trigram/8", "Fts5Trigram/4"]),
    ("FTS5 for the worst term found with the grams", "ms", ["Fts5Trigram/-1"]),
    ("the FTS5 table's build / its size over the file's", "", [("counter", "Fts5Trigram/10", "build_s"),
                                                              ("counter", "Fts5Trigram/10", "bytes_over_file")]),
    ("the grams made, after the meanings came in", "ms", ["RealMeaningsGrams"]),
    ("the grams / the folded meanings, over the file's size", "",
     [("counter", "RealMeaningsGrams", "grams_over_file"), ("counter", "RealMeaningsGrams", "meanings_over_file")]),
    ("turning Search Meanings Too on, to the refilled list", "ms", ["RealMeaningsOn"]),
    ("memory with it on / at its peak while turning it on, over the file's size", "",
     [("counter", "RealMeaningsOn", "rss_on_over_file"), ("counter", "RealMeaningsOn", "peak_over_file")]),
]
RESULTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "results")
README_COLUMNS = [
    "now=" + os.path.join(RESULTS, "15-cores-*.json"),
    "now, 5 cores=" + os.path.join(RESULTS, "5-cores-*.json"),
    "now, 2 cores=" + os.path.join(RESULTS, "2-cores-*.json"),
    "now, 150 %=" + os.path.join(RESULTS, "150-percent-*.json"),
]
UNITS = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
BEGIN, END = "<!-- figures -->", "<!-- /figures -->"


def case_name(run_name):
    """'Refill/10000/1/manual_time' -> 'Refill/10000/1': the function and its arguments."""
    parts = run_name.split("/")
    kept = [p for p in parts if ":" not in p and p not in ("real_time", "manual_time", "process_time")]
    return "/".join(kept)


def load_run(path):
    """A run's figures: case -> seconds, and (case, counter) -> value."""
    with open(path, encoding="utf-8") as f:
        data = json.load(f)
    times, medians, counters = {}, {}, {}
    for b in data["benchmarks"]:
        if b.get("error_occurred"):
            continue
        name = case_name(b["run_name"])
        if b.get("run_type") == "aggregate":
            if b.get("aggregate_name") == "median":
                medians[name] = b["real_time"] * UNITS[b["time_unit"]]
            continue
        times.setdefault(name, []).append(b["real_time"] * UNITS[b["time_unit"]])
        for key, value in b.items():
            if isinstance(value, (int, float)) and key not in (
                "family_index", "per_family_instance_index", "repetitions", "repetition_index",
                "threads", "iterations", "real_time", "cpu_time"):
                counters.setdefault((name, key), []).append(value)
    figures = {n: sorted(v)[len(v) // 2] for n, v in times.items()}
    figures.update(medians)
    return figures, {k: sorted(v)[len(v) // 2] for k, v in counters.items()}


def value(cell, run):
    figures, counters = run
    if isinstance(cell, str):
        return figures.get(cell)
    kind = cell[0]
    if kind == "worst":
        found = [figures[n] for n in cell[1:] if n in figures]
        return max(found) if len(found) == len(cell) - 1 else None
    if kind == "times":
        a, b = figures.get(cell[1]), figures.get(cell[2])
        return a / b if a and b else None
    if kind == "counter":
        return counters.get((cell[1], cell[2]))
    raise ValueError(cell)


def two_figures(x):
    """Rounded to two significant figures, and written with just as many digits."""
    if x == 0:
        return "0"
    rounded = float(f"{x:.2g}")
    decimals = max(0, 1 - int(math.floor(math.log10(abs(rounded)))))
    return f"{rounded:.{decimals}f}"


def cell_text(cell, unit, runs):
    scale = {"ms": 1e3, "s": 1.0}.get(unit, 1.0)
    found = [v * scale for v in (value(cell, r) for r in runs) if v is not None]
    if not found:
        return None
    low, high = two_figures(min(found)), two_figures(max(found))
    return low if low == high else f"{low}–{high}"


def table(columns):
    lines = ["| | " + " | ".join(title for title, _ in columns) + " |",
             "|---|" + "--:|" * len(columns)]
    for label, unit, cells in ROWS:
        shown = []
        for _, runs in columns:
            texts = [cell_text(c, unit, runs) for c in cells]
            if all(t is None for t in texts):
                shown.append("")
                continue
            joined = " / ".join(t if t is not None else "–" for t in texts)
            suffix = {"ms": " ms", "s": " s", "x": "×"}.get(unit, "")
            shown.append(joined + suffix)
        if any(shown):
            lines.append(f"| {label} | " + " | ".join(shown) + " |")
    return "\n".join(lines) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--readme", help="the file whose table to replace (store/DESIGN.md)")
    parser.add_argument("--check", action="store_true", help="only say whether it is the same")
    parser.add_argument("columns", nargs="*", metavar="TITLE=GLOB[,GLOB...]")
    args = parser.parse_args()
    columns = []
    for column in args.columns or README_COLUMNS:
        title, _, patterns = column.partition("=")
        paths = sorted(p for pattern in patterns.split(",") for p in glob.glob(pattern))
        if not paths:
            sys.exit(f"{column}: no runs")
        columns.append((title, [load_run(p) for p in paths]))
    made = table(columns)
    if not args.readme:
        sys.stdout.write(made)
        return
    with open(args.readme, encoding="utf-8") as f:
        text = f.read()
    pattern = re.compile(re.escape(BEGIN) + r"\n.*?" + re.escape(END), re.S)
    if not pattern.search(text):
        sys.exit(f"{args.readme}: no {BEGIN} … {END} lines")
    updated = pattern.sub(lambda _: f"{BEGIN}\n{made}{END}", text, count=1)
    if args.check:
        if updated != text:
            sys.exit(f"{args.readme}: the table of figures is not what {sys.argv[0]} makes")
        return
    with open(args.readme, "w", encoding="utf-8") as f:
        f.write(updated)


if __name__ == "__main__":
    main()
