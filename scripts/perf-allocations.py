#!/usr/bin/env python3
"""Heap allocations of a full load, by the library whose code asked for them, and the component's
allocation sites with their source lines.

Runs the benchmarks' driver with --perf-allocations: after one warm-up load, the driver's own
operator new charges each allocation of N full loads to the innermost caller outside the C++
runtime and the standard templates. The component's sites are named with addr2line (debug info
of a RelWithDebInfo build) and shown with the line of source that asked and what allocated:

  text        a std::string built or grown in the component's code
  host list   a host list's own storage growing inside a host call (`list->Add(x)`): the host's
              frame is missing because its Add ends in a tail call into the vector's growth
  container   any other standard container reached from the component's code

so that each can be judged: a text handed over to the host, or the component's own.

usage: perf-allocations.py [--build DIR] [--loads N] [--cold]
"""
import argparse
import os
import re
import subprocess
import sys
from collections import defaultdict

COMPONENT = "QBXORV_Z110a0201.so"


def frames(lib, offsets):
    """For each offset, the chain of (function, file:line), innermost first (inlined frames too)."""
    run = subprocess.run(["addr2line", "-a", "-f", "-C", "-i", "-e", lib, *[hex(o) for o in offsets]],
                         capture_output=True, text=True, check=True)
    chains, current = {}, None
    lines = run.stdout.splitlines()
    i = 0
    while i < len(lines):
        if re.fullmatch(r"0x[0-9a-f]+", lines[i]):
            current = int(lines[i], 16)
            chains[current] = []
            i += 1
            continue
        chains[current].append((lines[i], lines[i + 1] if i + 1 < len(lines) else "??:0"))
        i += 2
    return chains


def demangle(names):
    if not names:
        return {}
    run = subprocess.run(["c++filt"], input="\n".join(names), capture_output=True, text=True, check=True)
    return dict(zip(names, run.stdout.splitlines()))


def category(via, chain, text):
    """What allocated for a site: a text, a host list inside a host call, or another container."""
    if via:
        if re.search(r"std::vector<.*>::_M_realloc_insert", via) and "->Add(" in text:
            return "host list"
        return "text" if "basic_string" in via else "container"
    inlined = " ".join(f for f, _ in chain)
    return "text" if "basic_string" in inlined else "container"


def is_standard(function):
    return re.match(r"^(void |bool )?(std::|__gnu_cxx::|operator new)", function) is not None


def source_line(where):
    m = re.match(r"(.*):(\d+)", where.split(" ")[0])
    if not m or not os.path.exists(m.group(1)):
        return ""
    with open(m.group(1), encoding="utf-8", errors="replace") as f:
        text = f.read().splitlines()
    n = int(m.group(2))
    return text[n - 1].strip() if 0 < n <= len(text) else ""


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--build", default=os.path.join(here, "..", "build-bench"))
    ap.add_argument("--loads", type=int, default=10)
    ap.add_argument("--cold", action="store_true", help="the first full load of the process, one-time work included")
    args = ap.parse_args()
    if args.cold:
        args.loads = 1

    driver = os.path.abspath(os.path.join(args.build, "benchmarks"))
    if not os.path.exists(driver):
        sys.exit(f"perf-allocations: {driver} not found (build with -DQBX_BENCH=ON, or `make bench`)")
    run = subprocess.run([driver, "--perf-allocations", "cold" if args.cold else str(args.loads)],
                         capture_output=True, text=True)
    if run.returncode != 0:
        sys.exit(f"perf-allocations: the driver failed:\n{run.stderr}")
    lines = run.stdout.splitlines()
    header, sites = lines[0], [line.split("\t") for line in lines[1:] if line]

    per_library = defaultdict(int)
    component_sites = defaultdict(int)
    component_file = None
    for count, lib, offset, *via in sites:
        per_library[os.path.basename(lib)] += int(count)
        if os.path.basename(lib) == COMPONENT:
            component_file = lib
            component_sites[(int(offset, 16), via[0] if via else "")] += int(count)
    names = demangle(sorted({via for _, via in component_sites if via}))

    n = args.loads
    print(f"heap allocations of a full load ({'the first of the process' if args.cold else f'mean of {n}'}; {header}):")
    for lib, count in sorted(per_library.items(), key=lambda item: -item[1]):
        print(f"  {lib:<28} {count / n:>10,.1f}")
    print()

    # The component's sites, merged by the source line that asked.
    by_line = defaultdict(lambda: [0, ""])
    per_category = defaultdict(int)
    if component_sites:
        chains = frames(component_file, sorted({offset for offset, _ in component_sites}))
        for (offset, via), count in component_sites.items():
            chain = chains.get(offset, [])
            own = next(((f, w) for f, w in chain if not is_standard(f)), chain[0] if chain else ("??", "??:0"))
            where = re.sub(r" \(discriminator \d+\)", "", own[1])
            text = source_line(where)
            kind = category(names.get(via, via), chain, text)
            key = (os.path.relpath(where.split(":")[0], os.path.join(here, "..")) + ":" + where.split(":")[-1], kind)
            by_line[key][0] += count
            by_line[key][1] = text
            per_category[kind] += count
    print("allocations reached from the component's code (per full load):")
    for (where, kind), (count, text) in sorted(by_line.items(), key=lambda item: -item[1][0]):
        print(f"  {count / n:>8,.1f}  {kind:<9}  {where:<34} {text[:100]}")
    print()
    for kind in ("text", "container", "host list"):
        print(f"  {kind:<9} {per_category.get(kind, 0) / n:>8,.1f}")
    own = sum(c for k, c in per_category.items() if k != "host list")
    print(f"component heap allocations per full load: {own / n:,.1f} "
          f"(texts {per_category.get('text', 0) / n:,.1f}, other {per_category.get('container', 0) / n:,.1f}); "
          f"inside host calls: {per_category.get('host list', 0) / n:,.1f}")


if __name__ == "__main__":
    main()
