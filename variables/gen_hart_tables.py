#!/usr/bin/env python3
"""Writes variables/HartTables.h from the HART common tables in data/hart-tables/*.tsv.

Run once by hand from the repository root when a table changes; the output is committed.
"""
import csv
import pathlib

ROOT = pathlib.Path(__file__).resolve().parent.parent
TABLES = [
    ("units_code.tsv", "kUnitsCode"),
    ("material_code.tsv", "kMaterialCode"),
    ("company_identification_code.tsv", "kCompanyIdentificationCode"),
]


def literal(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


out = [
    "#pragma once",
    "// Generated once by variables/gen_hart_tables.py from the HART common tables",
    "// data/hart-tables/units_code.tsv, material_code.tsv and company_identification_code.tsv.",
    "// Do not edit by hand: change the tsv and run the script again.",
    '#include "variables/Types.h"',
    "",
    "namespace variables::hart {",
]
for file, symbol in TABLES:
    with open(ROOT / "data" / "hart-tables" / file, encoding="utf-8", newline="") as f:
        rows = list(csv.DictReader(f, delimiter="\t"))
    out.append("")
    out.append(f"// {file}: {len(rows)} entries")
    out.append(f"inline constexpr EnumRow {symbol}[] = {{")
    for r in rows:
        out.append(f"    {{{int(r['code'])}, {literal(r['description'])}, {literal(r['help'] or '')}}},")
    out.append("};")
out.append("")
out.append("}  // namespace variables::hart")
(ROOT / "variables" / "HartTables.h").write_text("\n".join(out) + "\n", encoding="utf-8")
