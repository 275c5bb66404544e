#!/usr/bin/env python3
"""Instruction counts of a full load, split by library, and the component's own share of them.

Runs the benchmarks' load driver under callgrind, collecting only the calls of
bench::measuredLoad (a fresh in-memory host, the eight Init operations, every item computed once),
so that process start-up and the warm-up load stay out. Every instruction is charged to the library
that executes it (exclusive, "self" cost). The headline is

    component share of a full load: N %

the component's own instructions over all instructions of the load. A second figure adds the C++
runtime and libc work that the component's code calls directly (string copies, hashing, operator
new), charged inclusively to the component.

Shared code: template instantiations and out-of-line inline functions (weak symbols) exist in
several libraries, and the dynamic linker binds every call of one to the first copy in its search
order, so the host's code may run the component's copy and the other way round. Such a function's
instructions are charged to the code that called it (split by the callers' inclusive costs), not to
the library whose copy happened to run. The exception are the members of the objects themselves
(IUnknown members, host objects' members, reached through their interfaces): they belong to the
library that implements the object, whoever called them.

usage: perf-share.py [--build DIR] [--loads N] [--cold] [--top K] [--keep FILE]
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile
from collections import defaultdict

COMPONENT = "QBXORV_Z110a0201.so"
GROUPS = [  # (label, test on the object's file name)
    ("component", lambda b: b == COMPONENT),
    ("host library", lambda b: b.startswith("libQBXHartComps")),
    ("platform", lambda b: b.startswith("libqbxplatform")),
    ("C++ runtime, libc", lambda b: re.match(r"(libstdc\+\+|libc[.-]|libm[.-]|libgcc_s|ld-linux)", b) is not None),
]
DRIVER = "benchmarks (driver loop)"


def group_of(obj, fn):
    base = os.path.basename(obj)
    # The driver's replacement of operator new/delete stands in for the runtime's own.
    if base == "benchmarks" and re.match(r"operator (new|delete)", fn or ""):
        return "C++ runtime, libc"
    for label, test in GROUPS:
        if test(base):
            return label
    return DRIVER if base == "benchmarks" else "other: " + base


class Profile:
    """Self cost per (object, function) and inclusive cost per call arc, from a callgrind file."""

    def __init__(self, path):
        self.self_cost = defaultdict(int)  # (ob, fn) -> Ir
        self.arcs = defaultdict(int)  # ((ob, fn), (cob, cfn)) -> inclusive Ir
        self.summary = 0
        names = {"ob": {}, "fl": {}, "fn": {}}
        kinds = {"ob": "ob", "cob": "ob", "fl": "fl", "fi": "fl", "fe": "fl", "cfi": "fl", "cfl": "fl",
                 "fn": "fn", "cfn": "fn"}
        positions = 1
        ob = fn = cob = cfn = None
        pending_call = False
        with open(path, encoding="utf-8", errors="replace") as f:
            for line in f:
                line = line.rstrip("\n")
                if not line or line.startswith("#"):
                    continue
                c = line[0]
                if c.isdigit() or c in "+-*":
                    fields = line.split()
                    cost = int(fields[positions]) if len(fields) > positions else 0
                    if pending_call:
                        self.arcs[((ob, fn), (cob or ob, cfn))] += cost
                        pending_call = False
                        cob = None
                    else:
                        self.self_cost[(ob, fn)] += cost
                    continue
                key, _, value = line.partition("=")
                if key in kinds:
                    table = names[kinds[key]]
                    m = re.match(r"\((\d+)\)\s*(.*)", value)
                    if m:
                        if m.group(2):
                            table[m.group(1)] = m.group(2)
                        value = table.get(m.group(1), value)
                    if key == "ob":
                        ob = value
                    elif key == "fn":
                        fn = value
                    elif key == "cob":
                        cob = value
                    elif key == "cfn":
                        cfn = value
                elif key == "calls":
                    pending_call = True
                elif key == "positions":
                    positions = len(value.split())
                elif key in ("summary", "totals"):
                    self.summary = max(self.summary, int(value.split()[0]))


def weak_functions(obj):
    """Demangled names of the weak dynamic symbols that `obj` defines (shared code, see above)."""
    if obj in _weak_cache:
        return _weak_cache[obj]
    names = set()
    if os.path.exists(obj):
        run = subprocess.run(["nm", "-DC", "--defined-only", obj], capture_output=True, text=True)
        for line in run.stdout.splitlines():
            parts = line.split(" ", 2)
            if len(parts) == 3 and parts[1] in ("W", "V", "u"):
                names.add(parts[2])
    _weak_cache[obj] = names
    return names


_weak_cache = {}


def plain(fn):
    """The function's name without callgrind's recursion suffix ('2)."""
    return re.sub(r"'\d+$", "", fn or "")


def object_owner(fn):
    """The group of an object's own member (host objects, IUnknown members), or None."""
    fn = re.sub(r"^(non-)?virtual thunk to ", "", plain(fn))
    if fn.startswith("QBXHartComps::memory::"):
        return "host library"
    if fn.startswith(("platform::Implements<", "platform::FunctionFactory")):
        if re.search(r"\b(shell|base)::", fn):
            return "component"
        return "platform" if "IClassFactory" in fn or "FunctionFactory" in fn else "host library"
    return None


class Attribution:
    """Which groups each function's own instructions are charged to (a share per group)."""

    def __init__(self, profile):
        self.profile = profile
        self.callers = defaultdict(dict)  # callee -> {caller: inclusive Ir}
        for (caller, callee), cost in profile.arcs.items():
            self.callers[callee][caller] = self.callers[callee].get(caller, 0) + cost
        self.memo = {}

    def shared(self, node):
        ob, fn = node
        return group_of(ob, fn) != "C++ runtime, libc" and plain(fn) in weak_functions(ob)

    def shares(self, node, visiting=()):
        if node in self.memo:
            return self.memo[node]
        owner = object_owner(node[1]) if group_of(*node) != "C++ runtime, libc" else None
        own = {owner or group_of(*node): 1.0}
        callers = self.callers.get(node, {})
        total = sum(callers.values())
        if owner or not self.shared(node) or total == 0 or node in visiting:
            result = own
        else:
            result = defaultdict(float)
            for caller, cost in callers.items():
                for group, part in self.shares(caller, visiting + (node,)).items():
                    result[group] += part * cost / total
            result = dict(result)
        if not visiting:
            self.memo[node] = result
        return result


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--build", default=os.path.join(here, "..", "build-bench"))
    ap.add_argument("--loads", type=int, default=3, help="measured full loads after the warm-up (default 3)")
    ap.add_argument("--cold", action="store_true", help="measure the first full load of the process instead")
    ap.add_argument("--top", type=int, default=12, help="the component's functions listed by own cost")
    ap.add_argument("--keep", help="keep the callgrind file here")
    args = ap.parse_args()

    driver = os.path.join(args.build, "benchmarks")
    if not os.path.exists(driver):
        sys.exit(f"perf-share: {driver} not found (build with -DQBX_BENCH=ON, or `make bench`)")
    out = args.keep or tempfile.mktemp(prefix="qbx-callgrind-")
    mode = ["cold"] if args.cold else ["warm", str(args.loads)]
    loads = 1 if args.cold else args.loads
    cmd = ["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}",
           "--toggle-collect=bench::measuredLoad*", driver, "--perf-load", *mode]
    run = subprocess.run(cmd, capture_output=True, text=True)
    if run.returncode != 0:
        sys.exit(f"perf-share: {' '.join(cmd)} failed:\n{run.stderr}")
    counts = run.stdout.strip()
    profile = Profile(out)
    if not args.keep:
        os.unlink(out)

    attribution = Attribution(profile)
    per_group = defaultdict(float)
    mine = defaultdict(float)  # the component's functions by the instructions charged to it
    for node, cost in profile.self_cost.items():
        for group, part in attribution.shares(node).items():
            per_group[group] += cost * part
            if group == "component":
                mine[node[1]] += cost * part
    total = sum(per_group.values())
    if total == 0:
        sys.exit("perf-share: nothing collected (is bench::measuredLoad in the driver?)")

    # Runtime work that the component's code calls itself, charged inclusively, and component work
    # called back from the runtime (which that inclusive figure would count twice).
    runtime = "C++ runtime, libc"
    called = called_back = 0.0
    for (caller, callee), cost in profile.arcs.items():
        if group_of(*callee) == runtime and not attribution.shared(callee):
            called += cost * attribution.shares(caller).get("component", 0.0)
        if group_of(*caller) == runtime and not attribution.shared(caller):
            called_back += cost * attribution.shares(callee).get("component", 0.0)

    print(f"full load, {'the first of the process' if args.cold else f'warm, mean of {loads}'}: "
          f"{total / loads:,.0f} instructions ({counts})")
    labels = [g for g, _ in GROUPS] + sorted(k for k in per_group if k not in dict(GROUPS))
    for label in labels:
        cost = per_group.get(label, 0)
        print(f"  {label:<28} {cost / loads:>14,.0f}  {100.0 * cost / total:6.2f} %")
    if profile.summary and abs(profile.summary - total) > 1:
        print(f"  (callgrind summary {profile.summary:,} differs from the sum {total:,.0f})")
    print(f"  runtime called by the component {called / loads:>10,.0f}  {100.0 * called / total:6.2f} %"
          + (f"  (of which {called_back / loads:,.0f} calls back into it)" if called_back else ""))
    print()
    print("component's own functions by own cost:")
    for fn, cost in sorted(mine.items(), key=lambda item: -item[1])[: args.top]:
        print(f"  {cost / loads:>12,.0f}  {100.0 * cost / total:5.2f} %  {fn[:110]}")
    print()
    share = 100.0 * per_group.get("component", 0) / total
    with_runtime = 100.0 * (per_group.get("component", 0) + called - called_back) / total
    print(f"component share incl. the runtime it calls: {with_runtime:.1f} %")
    print(f"component share of a full load: {share:.1f} %")


if __name__ == "__main__":
    main()
