#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Makes the README's figures on backups from tivor-bench's JSON output.

From the runs of RealBackup, RealKeyDuringBackup and StartupWith50Backups
(tivor-bench --benchmark_filter='Backup' --benchmark_out=run.json --benchmark_out_format=json),
by default those kept as bench/results/backups-*.json: the size of one backup of the real
dictionary, the most room the backups can take, and the times.

    bench/backup-room.py                             # prints the text
    bench/backup-room.py --readme README.md          # puts it in place
    bench/backup-room.py --readme README.md --check  # fails if it is not what this makes

In the README the text stands between the lines <!-- backups --> and <!-- /backups -->.
"""
import argparse
import glob
import json
import os
import re
import sys

RESULTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "results")
BEGIN, END = "<!-- backups -->", "<!-- /backups -->"
# The pruning rule (backup/Prune.h): the last of each of 10 runs, one a day for 30 days, one a
# month for 12 months; these overlap, so at most this many are kept from earlier runs.
RUNS, DAYS, MONTHS = 10, 30, 12
KEPT_AT_MOST = RUNS + DAYS + MONTHS


def counters(paths):
    """Each case's counters, the median over the runs given."""
    seen = {}
    for path in paths:
        with open(path, encoding="utf-8") as f:
            for b in json.load(f)["benchmarks"]:
                if b.get("error_occurred") or b.get("run_type") == "aggregate":
                    continue
                case = b["run_name"].split("/")[0]
                for key, value in b.items():
                    if isinstance(value, (int, float)):
                        seen.setdefault((case, key), []).append(value)
    return {k: sorted(v)[len(v) // 2] for k, v in seen.items()}


def text(c):
    mb = c[("RealBackup", "backup_mb")]
    return (
        f"Measured on the real dictionary ({c[('RealBackup', 'file_mb')]:.0f} MB): each backup is "
        f"a whole copy of {mb:.0f} MB, so the folder holds at most {KEPT_AT_MOST} backups of "
        f"earlier runs (the last of {RUNS} runs, one a day for {DAYS} days, one a month for "
        f"{MONTHS} months; fewer where these are the same), "
        f"{KEPT_AT_MOST * mb / 1000:.1f} GB, besides those of the run under way (one for each "
        f"30 minutes of changes). A backup took {c[('RealBackup', 'backup_ms')] / 1000:.1f} s "
        f"on its own thread, copy, integrity check and flush to the disk, where one `cp` of the "
        f"file took {c[('RealBackup', 'cp_ms')] / 1000:.2f} s in the same run; a key typed while "
        f"a backup was being made took {c[('RealKeyDuringBackup', 'ratio')]:.1f}× a key "
        f"without; start-up with 50 backups in the folder took "
        f"{c[('StartupWith50Backups', 'ratio')]:.1f}× start-up with none.\n"
    )


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--readme", help="the README whose text to replace")
    parser.add_argument("--check", action="store_true", help="only say whether it is the same")
    parser.add_argument("runs", nargs="*", help="tivor-bench JSON files")
    args = parser.parse_args()
    paths = args.runs or sorted(glob.glob(os.path.join(RESULTS, "backups-*.json")))
    if not paths:
        sys.exit("no runs")
    made = text(counters(paths))
    if not args.readme:
        sys.stdout.write(made)
        return
    with open(args.readme, encoding="utf-8") as f:
        old = f.read()
    pattern = re.compile(re.escape(BEGIN) + r"\n.*?" + re.escape(END), re.S)
    if not pattern.search(old):
        sys.exit(f"{args.readme}: no {BEGIN} … {END} lines")
    updated = pattern.sub(lambda _: f"{BEGIN}\n{made}{END}", old, count=1)
    if args.check:
        if updated != old:
            sys.exit(f"{args.readme}: the figures on backups are not what {sys.argv[0]} makes")
        return
    with open(args.readme, "w", encoding="utf-8") as f:
        f.write(updated)


if __name__ == "__main__":
    main()
