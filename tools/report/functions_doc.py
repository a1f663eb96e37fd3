#!/usr/bin/env python3
"""Writes docs/functions.md, the reference of every function, from three sources that the
library's own checks hold to the truth, so that the reference cannot drift from the library:

- include/vecmath.h: the functions, in record order, and the one-line definition beside each;
- the function catalog as vecmath-describe reports it: special values, statuses, flags, the
  intervals of inputs by status, shared kernels, threshold and flag exceptions, each checked against the
  library when the tool runs;
- docs/data/accuracy/<function>.json (vecmath-ulp --json): the measured error of every level.

With --check it writes nothing and fails (exit status 1, with a diff) when docs/functions.md
differs from what the sources give; the test suite runs it so (functions_doc_current).

usage: functions_doc.py REPOSITORY_ROOT VECMATH_DESCRIBE [--check]
"""
import difflib
import json
import math
import pathlib
import re
import struct
import subprocess
import sys
import tempfile

LEVEL_NAMES = {0: "balanced", 1: "accurate", 2: "fast"}
LEVEL_ORDER = (1, 0, 2)  # as the accuracy goes: accurate, balanced, fast
STATUS_NAMES = {0: "-", 1: "domain", 2: "singularity", 3: "overflow", 4: "underflow"}
FLAG_NAMES = ((0x01, "invalid"), (0x04, "divide-by-zero"), (0x08, "overflow"), (0x10, "underflow"))



def write_or_check(root, relative, text, check):
    """Writes a generated file, or with check fails (with a diff) where it differs from text."""
    output = root / relative
    if not check:
        output.write_text(text)
        return
    current = output.read_text() if output.exists() else ""
    if current != text:
        sys.stdout.writelines(difflib.unified_diff(current.splitlines(True), text.splitlines(True),
                                                   str(relative), "generated", n=1))
        sys.exit(f"{relative} is out of date: run tools/report.sh")

def declared_functions(header):
    """(name, definition) of every VECMATH_DECLARE_FUNCTION line of vecmath.h, in record order."""
    pattern = re.compile(r"^VECMATH_DECLARE_FUNCTION\((\w+)\)\s*/\*\s*(.*?)\s*\*/", re.M)
    # A '|' would end a table cell.
    return [(fn, definition.replace("|", "\\|")) for fn, definition in pattern.findall(header.read_text())]


def float_of(bits):
    return struct.unpack("<f", struct.pack("<I", int(bits, 16)))[0]


def show_float(bits, nan_detail=True):
    """The value as a table shows it; NaN inputs with their sign and kind, NaN results as NaN (the
    library promises a NaN, not its sign or payload)."""
    value = float_of(bits)
    if math.isnan(value):
        if not nan_detail:
            return "NaN"
        quiet = int(bits, 16) & 0x00400000
        sign = "-" if int(bits, 16) >> 31 else ""
        return f"{sign}{'NaN' if quiet else 'sNaN'}"
    if math.isinf(value):
        return "+inf" if value > 0 else "-inf"
    if value == 0:
        return "-0" if int(bits, 16) >> 31 else "+0"
    return f"{value:.9g}"


def show_flags(mask):
    names = [name for bit, name in FLAG_NAMES if mask & bit]
    return ", ".join(names) if names else "none"


def per_level(values, levels, show):
    """One entry when every level agrees, else 'level: value' for each."""
    if len(set(values)) <= 1:
        return show(values[0]) if values else "-"
    return "; ".join(f"{LEVEL_NAMES[level]}: {show(v)}" for level, v in zip(levels, values))


def kernel_sharing(kernel_of):
    if kernel_of == [0, 0, 0]:
        return "One kernel serves all three levels."
    notes = [f"The {LEVEL_NAMES[level]} level runs the {LEVEL_NAMES[owner]} kernel."
             for level, owner in enumerate(kernel_of) if owner != level]
    return " ".join(notes)


def accuracy_table(fn, description, run):
    lines = []
    if run is None:
        return ["Accuracy: not measured yet."]
    entry = next(f for f in run["functions"] if f["name"] == fn)
    variants = {v["level"]: v for v in entry["variants"] if v["level"] >= 0}
    scope = "all 2^32 inputs" if run["mode"] == "exhaustive" else \
        f"a sample (special values, binade edges, thresholds and {run['random']} random inputs)"
    lines += [f"Accuracy, measured over {scope} on {run['date']} ({run['cpu']}):", "",
              "| level | bound | largest error | relative | at input | error / bound |",
              "|---|---|---:|---:|---|---:|"]
    for level in LEVEL_ORDER:
        v = variants.get(level)
        if v is None:
            continue
        if description["exact"]:
            lines.append(f"| {LEVEL_NAMES[level]} (`_a{level}`) | exact | "
                         f"{'0 (bit for bit)' if v['passes'] else 'FAILS'} | - | - | - |")
            continue
        worst = "-" if v["max_ulp"] == 0 else f"{v['worst_input']:.9g} (`{v['worst_input_bits']}`)"
        relative = f"2^{math.log2(v['max_relative']):.1f}" if v["max_relative"] > 0 else "0"
        bound = v["bound"].replace("rel 2^", "relative 2^").replace("ulp*", "ULP, see below").replace("ulp", "ULP")
        lines.append(f"| {LEVEL_NAMES[level]} (`_a{level}`) | {bound} | {v['max_ulp']:.3f} ULP | {relative} | "
                     f"{worst} | {v['max_excess']:.3f} |")
    # The exceptions the measurement was held to, and whether the catalog still states them.
    for e in entry["exceptions"]:
        lines += ["", f"Exception: the {LEVEL_NAMES[e['level']]} level is held to {e['bound']:g} "
                      f"{'relative error' if e['level'] == 2 else 'ULP'} for "
                      f"{e['lo']:.9g} <= x <= {e['hi']:.9g}: {e['reason']}."]
    # A level that runs another level's kernel gives that level's results: a measurement that says
    # otherwise was taken before the level changed kernel.
    stale = [level for level, owner in enumerate(description["kernel_of"])
             if owner != level and level in variants and owner in variants
             and variants[level]["worst_input_bits"] != variants[owner]["worst_input_bits"]]
    for level in stale:
        lines += ["", f"**The {LEVEL_NAMES[level]} level's measurement predates its present kernel** "
                      f"(it now runs the {LEVEL_NAMES[description['kernel_of'][level]]} kernel, whose "
                      f"row applies): re-take it with `tools/report.sh --exhaustive {fn}`."]
    if exception_keys(entry["exceptions"], float) != exception_keys(description["exceptions"], float_of):
        lines += ["", "**The measurement predates the catalog's present bounds for this function** (its "
                      "exception intervals differ): re-take it with "
                      f"`tools/report.sh --exhaustive {fn}`."]
    return lines


def exception_keys(exceptions, value):
    return sorted((e["level"], f"{value(e['lo']):.9g}", f"{value(e['hi']):.9g}", e["bound"]) for e in exceptions)


def interval_text(lo, hi):
    if lo == hi:
        return show_float(lo)
    return f"{show_float(lo)} to {show_float(hi)}"


def section(fn, definition, description, run):
    levels = f"`vecmath_{fn}_a1` (accurate), `vecmath_{fn}_a0` (balanced), `vecmath_{fn}_a2` (fast)"
    lines = [f"## {fn}", "", f"`{fn}(x)`: {definition}.", "",
             f"Entry points: {levels}, each also `_strided`. C++: `vecmath::{fn}(a, r, accuracy)`.", ""]
    if description is None or not description["levels"]:
        return lines + ["Not in this build yet: every entry point sets `VECMATH_STATUS_UNAVAILABLE` and "
                        "touches nothing.", ""]
    available = description["levels"]
    sharing = kernel_sharing(description["kernel_of"])
    if sharing:
        lines += [sharing, ""]
    lines += accuracy_table(fn, description, run) + [""]

    lines += ["Inputs by status (default mode word), with the flags raised at the ends of each interval:", "",
              "| inputs | status | flags |", "|---|---|---|"]
    for v in description["intervals"]:
        lines.append(f"| {interval_text(v['lo'], v['hi'])} | {STATUS_NAMES[v['status']]} | "
                     f"{per_level(v['flags'], available, show_flags)} |")
    for e in description["flag_exceptions"]:
        lines += ["", f"Flag exception: the {LEVEL_NAMES[e['level']]} level may also raise "
                      f"{show_flags(e['flags'])} for {interval_text(e['lo'], e['hi'])}: {e['reason']}."]
    lines += ["", "Special values:", "", "| x | bits | result | status | flags |", "|---|---|---|---|---|"]
    marks = {"all": "", "accurate": " ¹", "none": " ≈"}
    for s in description["special"]:
        lines.append(f"| {show_float(s['input'])} | `{s['input']}` | {show_float(s['result'], nan_detail=False)}{marks[s['exact_at']]} | "
                     f"{STATUS_NAMES[s['status']]} | {per_level(s['flags'], available, show_flags)} |")
    return lines + [""]


def describe(tool):
    with tempfile.TemporaryDirectory() as scratch:
        path = pathlib.Path(scratch) / "describe.json"
        subprocess.run([tool, "--json", str(path)], check=True)
        return {f["name"]: f for f in json.loads(path.read_text())["functions"]}


def main(root, describe_tool, check):
    root = pathlib.Path(root)
    functions = declared_functions(root / "include" / "vecmath.h")
    descriptions = describe(describe_tool)
    runs = {}
    for path in sorted((root / "docs" / "data" / "accuracy").glob("*.json")):
        run = json.loads(path.read_text())
        for f in run["functions"]:
            runs[f["name"]] = run

    lines = ["# Functions", "",
             "Generated by `tools/report.sh` from the declarations in `include/vecmath.h`, the function "
             "catalog (`tools/catalog/`, through `vecmath-describe`, which checks every row below against the "
             "library) and the measurements in `docs/data/accuracy/`. Do not edit by hand; the test suite "
             "fails when this file differs from what those sources give.", "",
             "How to read a section:", "",
             "- Accuracy: the largest error of each level against the correctly rounded result, in ULP, and "
             "relative; the bound is 1 ULP (accurate), 4 ULP (balanced), a relative error of 2^-11 (fast), "
             "or bit for bit for the exact functions. `error / bound` at most 1 means the level keeps its "
             "bound everywhere (with its exception interval, if it has one). `docs/accuracy.md` has the peers "
             "and plots.",
             "- Inputs by status: every input except NaN falls in one interval (from -inf to +inf, -0 before "
             "+0); the status is the code each element of the interval reports (`-`: none). The flags are the "
             "floating-point exception flags that a call on the interval's two end points adds to the "
             "caller's MXCSR: invalid, divide-by-zero, overflow and underflow. Inexact is not listed: "
             "nearly every result raises it, and whether a kernel built on the processor's approximate "
             "reciprocal raises it for a given input depends on the approximation's bits.",
             "- Special values: the result, the status reported and the flags raised by every level. A plain "
             "result is returned bit for bit by every level (any NaN for a NaN); `¹` marks a float that the "
             "accurate level returns exactly and the other levels within their bounds; `≈` the correctly "
             "rounded value, which each level meets within its bound.",
             "- Where the levels differ in flags, each level is listed.", "",
             "With `VECMATH_MODE_FTZDAZ` subnormal inputs count as zeros and subnormal results become zeros; "
             "`VECMATH_MODE_QUIET_RANGE` lets `exp` return +inf and +0 beyond its range without a report "
             "(`docs/usage.md`).", "",
             "| function | definition | in this build |", "|---|---|---|"]
    for fn, definition in functions:
        d = descriptions.get(fn)
        state = "yes" if d and d["levels"] else "not yet"
        lines.append(f"| [{fn}](#{fn}) | {definition} | {state} |")
    lines.append("")
    for fn, definition in functions:
        lines += section(fn, definition, descriptions.get(fn), runs.get(fn))
    text = "\n".join(lines)
    write_or_check(root, "docs/functions.md", text, check)
    print("docs/functions.md is what the catalog, the library and docs/data give")


if __name__ == "__main__":
    if len(sys.argv) not in (3, 4) or sys.argv[3:] not in ([], ["--check"]):
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2], sys.argv[3:] == ["--check"])
