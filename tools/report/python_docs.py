#!/usr/bin/env python3
"""Writes python/src/ufunc_docs.h, the docstring of every ufunc of the NumPy package (one per
function and level: what help(vecmath.exp_fast) shows), from the sources of docs/functions.md:
the definitions in include/vecmath.h, the function catalog through vecmath-describe (domain,
errors, special values) and the exhaustive measurements in docs/data/accuracy/ (the level's worst
error). The table is keyed by function name and level, so the module finds each text by name.

With --check it writes nothing and fails (exit status 1, with a diff) when the header differs from
what the sources give; the test suite runs it so (python_docs_current).

usage: python_docs.py REPOSITORY_ROOT VECMATH_DESCRIBE [--check]
"""
import json
import math
import pathlib
import sys

from functions_doc import (declared_functions, describe, float_of, interval_text, show_float,
                           write_or_check)

# The library's registry of functions, imported from the source tree.
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "src"))
import registry as REGISTRY  # noqa: E402
# By level word: its name, the ufunc's suffix (the accurate level takes the plain name) and bound.
LEVELS = {level: (name, "" if level == REGISTRY.ACCURATE else f"_{name}", REGISTRY.BOUNDS[level])
          for level, name in REGISTRY.LEVEL_NAMES.items()}
# The np.errstate category each status reaches numpy as.
ERRORS = {1: "domain error: invalid", 2: "pole: divide", 3: "overflow: over", 4: "underflow: under"}
OUTPUT = pathlib.Path("python") / "src" / "ufunc_docs.h"


def measured(fn, level, variant, cpu):
    if variant is None:
        return "Not measured over all inputs yet."
    if fn["exact"]:
        return "Exact: the result is the correctly rounded value, bit for bit."
    if level == 2:
        error = f"2^{math.log2(variant['max_relative']):.1f} relative" if variant["max_relative"] > 0 else "0"
    else:
        error = f"{variant['max_ulp']:.3f} ULP"
    return (f"Largest error over all 2^32 inputs: {error}, at x = {variant['worst_input']:.9g} "
            f"(measured on {cpu}).")


def docstring(name, definition, fn, level, variant, cpu):
    level_name, suffix, bound = LEVELS[level]
    ufunc = f"{name}{suffix}"
    lines = [f"{definition[:1].upper()}{definition[1:]}, elementwise on float32, at the {level_name} level: "
             f"{'exact' if fn['exact'] else bound}.", "", measured(fn, level, variant, cpu)]
    for e in fn["exceptions"]:
        if e["level"] == level:
            lines.append(f"For {show_float(e['lo'])} <= x <= {show_float(e['hi'])} the bound is "
                         f"{e['bound']:g} {'relative' if level == 2 else 'ULP'}: {e['reason']}.")
    owner = fn["kernel_of"][level]
    if owner != level and not (fn["exact"] and fn["kernel_of"] == [0, 0, 0]):
        lines.append(f"This level runs the {LEVELS[owner][0]} level's kernel.")
    domain = [interval_text(v["lo"], v["hi"]) for v in fn["intervals"] if v["status"] == 0]
    lines += ["", f"Domain: {'; '.join(domain) if domain else 'none'}, and NaN (which gives NaN)."]
    errors = [f"  {interval_text(v['lo'], v['hi'])}: {ERRORS[v['status']]}"
              for v in fn["intervals"] if v["status"] != 0]
    if errors:
        lines += ["Errors, reported and handled as np.errstate says for the category named:"] + errors
    special = [s for s in fn["special"] if s["exact_at"] == "all" and (
        s["input"] in ("0x00000000", "0x80000000", "0x7F800000", "0xFF800000", "0x7FC00000")
        or abs(float_of(s["input"])) in (0.5, 1.0, 2.0))]
    if special:
        lines += ["", "Special values, at every level:"]
        lines += [f"  {ufunc}({show_float(s['input'])}) = {show_float(s['result'], nan_detail=False)}"
                  for s in special]
    example = [s for s in fn["special"] if s["status"] == 0 and s["exact_at"] != "all"
               and abs(float_of(s["input"])) in (0.5, 1.0, 2.0)][:3] or \
        [s for s in fn["special"] if abs(float_of(s["input"])) in (0.5, 1.0, 2.0)][:3]
    if example:
        args = ", ".join(f"{float_of(s['input']):g}" for s in example)
        results = ", ".join(show_float(s["result"]) for s in example)
        exact = fn["exact"] or all(s["exact_at"] == "all" for s in example)
        lines += ["", "Example:", "  >>> import numpy as np, vecmath",
                  f"  >>> vecmath.{ufunc}(np.float32([{args}]))",
                  f"  {'' if exact else '~'}[{results}]"
                  + ("" if exact else "  (correctly rounded; this level within its bound)")]
    return "\n".join(lines)


def c_string(text):
    escaped = text.replace("\\", "\\\\").replace('"', '\\"').split("\n")
    return "\n".join(f'     "{line}\\n"' if i < len(escaped) - 1 else f'     "{line}"'
                     for i, line in enumerate(escaped))


def main(root, describe_tool, check):
    root = pathlib.Path(root)
    descriptions = describe(describe_tool)
    runs = {}
    for path in sorted((root / "docs" / "data" / "accuracy").glob("*.json")):
        run = json.loads(path.read_text())
        if run["mode"] == "exhaustive":
            for f in run["functions"]:
                runs[f["name"]] = (run["cpu"], {v["level"]: v for v in f["variants"] if v["level"] >= 0})
    out = [f"/* generated by tools/report/python_docs.py from include/vecmath.h, the function catalog and",
           " * docs/data/accuracy/: the docstring of every ufunc, by function and level. */",
           "static const struct {", "    const char* function;", "    const char* level;",
           "    const char* text;", "} ufunc_docs[] = {"]
    for name, definition in declared_functions(root / "include" / "vecmath.h"):
        fn = descriptions.get(name)
        if fn is None or not fn["levels"]:
            continue
        cpu, variants = runs.get(name, ("", {}))
        for level in (1, 0, 2):
            if level in fn["levels"]:
                # A level now served by another level's kernel has no measurement of its own until
                # it is re-taken (it gives the owner's results then).
                owner = fn["kernel_of"][level]
                variant = variants.get(level)
                if variant and owner != level and variants.get(owner) and \
                        variant["worst_input_bits"] != variants[owner]["worst_input_bits"]:
                    variant = None
                text = docstring(name, definition.replace("\\|", "|"), fn, level, variant, cpu)
                out.append(f'    {{"{name}", "{LEVELS[level][0]}",\n{c_string(text)}}},')
    out += ["};", ""]
    text = "\n".join(out)
    write_or_check(root, OUTPUT, text, check)
    print(f"{OUTPUT} is what the catalog, the library and docs/data give")


if __name__ == "__main__":
    if len(sys.argv) not in (3, 4) or sys.argv[3:] not in ([], ["--check"]):
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2], sys.argv[3:] == ["--check"])
