#!/usr/bin/env python3
"""A full upload against the line's floor, over HART-IP and on a serial loop.

The floor is the least time on a 1200-baud loop that reads every value of the device once. The
reads offered and what each reply carries come from the component's computed commands, through the
host library: `ddhost upload --dry-run --json` lists every read the commands offer (each command,
each position of an indexed read), the values its reply carries and its frames' sizes. This script
finds the cheapest set of them that carries every value by its own exhaustive search, and prices
each read as its frames take on the line: every character 11 bits at 1200 baud, the preambles the
device asks for, and the device's turnaround. The identity exchange (command 0) is part of it.

Then `ddhost upload` runs against ddsim --line 1200, over HART-IP and with --serial, and its wall
time (the whole process, start-up included) is set against the floor. The plan must be the
cheapest set, and the upload must send exactly the plan: no read twice.

usage: perf-upload.py [--build DIR] [--goal RATIO]
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile
import time
from itertools import combinations

BAUD = 1200
BITS_PER_CHARACTER = 11


def line_seconds(read, plan):
    characters = plan["requestPreambles"] + read["requestFrame"] + plan["replyPreambles"] + read["replyFrame"]
    return characters * BITS_PER_CHARACTER / BAUD + plan["turnaroundMs"] / 1000


def key(read):
    return (read["command"], read.get("position"))


def cheapest_cover(offered, known, plan):
    """The cheapest reads of `offered` that carry every value they carry and `known` lacks.

    A value that one read alone carries forces that read; of the reads that carry some value still
    missing after those, every subset is tried."""
    wanted = set().union(*(r["carries"] for r in offered)) - set(known)
    readers = {v: [i for i, r in enumerate(offered) if v in r["carries"]] for v in wanted}
    forced = sorted({found[0] for found in readers.values() if len(found) == 1})
    missing = wanted - set().union(set(), *(offered[i]["carries"] for i in forced))
    useful = [i for i, r in enumerate(offered) if i not in forced and missing & set(r["carries"])]
    if len(useful) > 22:
        sys.exit(f"perf-upload: {len(useful)} overlapping reads, too many to try every set of them")
    best = None
    for size in range(len(useful) + 1):
        for extra in combinations(useful, size):
            if missing <= set().union(set(), *(offered[i]["carries"] for i in extra)):
                cost = sum(line_seconds(offered[i], plan) for i in extra)
                if best is None or cost < best[0]:
                    best = (cost, extra)
    return sorted(forced + list(best[1]))


def start(command, prefix):
    """Starts ddsim and returns it with what its first line names after `prefix`."""
    process = subprocess.Popen(command, stdout=subprocess.PIPE, text=True)
    first = process.stdout.readline().strip()
    if not first.startswith(prefix):
        process.kill()
        sys.exit(f"perf-upload: ddsim did not start: {first!r}")
    return process, first[len(prefix):]


def measure(build, env, url):
    """The plan, and the wall time of a whole `ddhost upload`; checks that it sent the plan."""
    ddhost = os.path.join(build, "ddhost")
    plan = json.loads(subprocess.run([ddhost, "--device", url, "upload", "--dry-run", "--json"], env=env,
                                     check=True, capture_output=True, text=True).stdout)
    began = time.monotonic()
    upload = subprocess.run([ddhost, "--device", url, "upload", "--json"], env=env, capture_output=True, text=True)
    seconds = time.monotonic() - began
    if upload.returncode != 0:
        sys.exit(f"perf-upload: ddhost upload failed: {upload.stderr.strip()}")
    sent = [e["command"] for e in json.loads(upload.stdout)["exchanges"]]
    planned = [r["command"] for r in plan["identity"] + plan["reads"]]
    if sent != planned:
        sys.exit(f"perf-upload: the upload sent {sent}, its plan was {planned}")
    if len({key(r) for r in plan["identity"] + plan["reads"]}) != len(sent):
        sys.exit("perf-upload: the plan sends a read twice")
    return plan, seconds


def check_plan(plan, cover):
    """The plan's reads carry every value, and cost no more than the cheapest cover."""
    wanted = set().union(*(r["carries"] for r in plan["offered"] + plan["identity"]))
    carried = set().union(set(), *(r["carries"] for r in plan["identity"] + plan["reads"]))
    if wanted - carried:
        sys.exit(f"perf-upload: the plan leaves out {sorted(wanted - carried)}")
    price = sum(line_seconds(r, plan) for r in plan["reads"])
    if price > sum(line_seconds(r, plan) for r in cover) + 1e-6:
        sys.exit("perf-upload: the plan is not the cheapest set of reads")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build")
    parser.add_argument("--goal", type=float, default=1.10, help="the highest ratio of measured time to floor")
    args = parser.parse_args()
    build = os.path.abspath(args.build)

    with tempfile.TemporaryDirectory() as scratch:
        env = dict(os.environ, QBX_REGISTRY=os.path.join(scratch, "registry.txt"))
        subprocess.run([os.path.join(build, "ddhost"), "register"], env=env, check=True, capture_output=True)

        rows, turnaround = [], 0
        for transport, command, prefix, url in [
            ("HART-IP, ddsim --line 1200", ["--port", "0"], "ddsim listening on ", "hart-ip://{}"),
            ("serial, ddsim --serial --line 1200", ["--serial"], "ddsim on the loop at ", "serial://{}"),
        ]:
            sim, where = start([os.path.join(build, "ddsim"), "--line", "1200"] + command, prefix)
            try:
                plan, seconds = measure(build, env, url.format(where))
            finally:
                sim.terminate()
                sim.wait()
            known = [v for r in plan["identity"] for v in r["carries"]]
            cover = [plan["offered"][i] for i in cheapest_cover(plan["offered"], known, plan)]
            check_plan(plan, cover)
            floor = sum(line_seconds(r, plan) for r in plan["identity"] + cover)
            rows.append((transport, len(plan["identity"]) + len(cover), len(plan["offered"]), floor, seconds))
            turnaround = plan["turnaroundMs"]

    print(f"{'transport':36} {'reads':>5} {'offered':>7} {'floor':>8} {'measured':>9} {'ratio':>6}")
    for transport, reads, offered, floor, seconds in rows:
        print(f"{transport:36} {reads:5} {offered:7} {floor:7.2f}s {seconds:8.2f}s {seconds / floor:6.3f}")
    print("reads: the identity exchange and the cheapest reads that carry every value once (offered: every")
    print("read the commands offer); floor: their frames at 11 bits a character, 1200 baud, with the device's")
    print(f"preambles and a {turnaround} ms turnaround; measured: wall time of the whole `ddhost upload` process")
    worst = max(seconds / floor for *_, floor, seconds in rows)
    if worst > args.goal:
        sys.exit(f"perf-upload: ratio {worst:.3f} above the goal of {args.goal:.2f}")


if __name__ == "__main__":
    main()
