#!/usr/bin/env python3
"""Instructions of one name dispatch by the item's position: the first and the last registered name
of each kind and an unknown name of the same length as the last, counted by callgrind.

Runs the benchmarks' driver with --perf-dispatch under callgrind; the driver counts N lookups of
each name alone (one callgrind dump per case), and the whole validity operation for the first and
the last variable (dispatch plus one read of the host object). Instruction counts are exact and
repeatable, where timings of a few nanoseconds are not.

usage: perf-dispatch.py [--build DIR] [--lookups N]
"""
import argparse
import glob
import os
import re
import subprocess
import sys
import tempfile


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--build", default=os.path.join(here, "..", "build-bench"))
    ap.add_argument("--lookups", type=int, default=1000)
    args = ap.parse_args()
    driver = os.path.join(args.build, "benchmarks")
    if not os.path.exists(driver):
        sys.exit(f"perf-dispatch: {driver} not found (build with -DQBX_BENCH=ON, or `make bench`)")

    with tempfile.TemporaryDirectory(prefix="qbx-dispatch-") as folder:
        out = os.path.join(folder, "cg.out")
        cmd = ["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}", driver, "--perf-dispatch",
               str(args.lookups)]
        run = subprocess.run(cmd, capture_output=True, text=True)
        if run.returncode != 0:
            sys.exit(f"perf-dispatch: {' '.join(cmd)} failed:\n{run.stderr}{run.stdout}")
        cases = []
        for path in sorted(glob.glob(out + ".*"), key=lambda p: int(p.rsplit(".", 1)[1])):
            label = total = None
            with open(path, encoding="utf-8", errors="replace") as f:
                for line in f:
                    m = re.match(r"desc: Trigger: Client Request: (.*)", line)
                    if m:
                        label = m.group(1).strip()
                    m = re.match(r"(summary|totals): (\d+)", line)
                    if m:
                        total = int(m.group(2))
            if label and total is not None:
                cases.append((label.split(" "), total / args.lookups))

    print(f"instructions per dispatch (mean of {args.lookups}):")
    print(f"  {'':<9} {'kind':<11} {'first':>8} {'last':>8} {'unknown':>8}   names")
    rows = {}
    for (what, kind, position, name), cost in cases:
        rows.setdefault((what, kind), {})[position] = (cost, name)
    worst = 0.0
    for (what, kind), by in rows.items():
        cells = " ".join(f"{by[p][0]:>8.1f}" if p in by else f"{'':>8}" for p in ("first", "last", "unknown"))
        names = ", ".join(by[p][1] for p in ("first", "last", "unknown") if p in by)
        print(f"  {what:<9} {kind:<11} {cells}   {names}")
        if "first" in by and "last" in by:
            worst = max(worst, by["last"][0] / by["first"][0])
    print(f"dispatch of the last name over the first, worst kind: {worst:.2f}x")


if __name__ == "__main__":
    main()
