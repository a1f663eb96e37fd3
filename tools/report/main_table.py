#!/usr/bin/env python3
"""Prints the main job's table from one vecmath-ulp and one vecmath-bench JSON file: for every
measured function and level, the largest error next to the level's bound, and the throughput at
unit stride over the first benchmarked size with its ratios to the fastest peer of the level's
accuracy class and to a plain copy.

usage: main_table.py ACCURACY.json BENCH.json
"""
import json
import math
import sys

LEVELS = {0: "balanced", 1: "accurate", 2: "fast"}
LEVEL_ORDER = (1, 0, 2)  # as the accuracy goes


def error_and_bound(v, exact):
    """The error that the level's bound limits (ULP, or relative at the fast level), and the bound,
    both as text; '*' marks a level with a stated exception interval."""
    if exact:
        return "0 (exact)", "bit for bit"
    bound = v["bound"]
    star = "*" if bound.endswith("*") else ""
    if v["level"] == 2:
        rel = v["max_relative"]
        return (f"2^{math.log2(rel):.1f} rel" if rel > 0 else "0"), f"2^-11 rel{star}"
    return f"{v['max_ulp']:.3f} ULP", f"{float(bound.split()[0]):g} ULP{star}"


def main(accuracy_path, bench_path):
    with open(accuracy_path) as f:
        accuracy = json.load(f)
    with open(bench_path) as f:
        bench = json.load(f)
    size = min(r["size"] for r in bench["results"]) if bench["results"] else 0
    speed = {(r["function"], r["level"]): r for r in bench["results"]
             if r["kind"] == "vecmath" and r["stride"] == 1 and r["size"] == size
             and r["inputs"] == "uniform"}
    print()
    print(f"accuracy: special values, binade edges, thresholds and {accuracy['random']} random inputs "
          f"per function ({accuracy['reference']} reference)")
    print(f"speed: {size}-element arrays, unit stride, median of {bench['repeats']} rounds")
    print(f"{'function':10}{'level':10}{'largest error':>15}  {'bound':>13}  {'check':6}"
          f"{'el/ns':>7}  {'vs best peer':>12}  {'(peer)':13}{'vs copy':>7}")
    starred = False
    for fn in accuracy["functions"]:
        variants = {v["level"]: v for v in fn["variants"] if v["level"] >= 0}
        for level in LEVEL_ORDER:
            if level not in variants:
                continue
            v = variants[level]
            error, bound = error_and_bound(v, fn["exact"])
            starred = starred or bound.endswith("*")
            check = "pass" if v["passes"] else "FAIL"
            s = speed.get((fn["name"], level))
            el = f"{s['elements_per_ns']:7.2f}" if s else f"{'-':>7}"
            if s and "vs_best_peer" in s:
                peer, peer_name = f"{s['vs_best_peer']:11.2f}x", f"({s['best_peer']})"
            else:
                peer, peer_name = f"{'-':>12}", "(no peer)"
            copy = f"{s['vs_copy']:7.2f}" if s else f"{'-':>7}"
            print(f"{fn['name']:10}{LEVELS[level]:10}{error:>15}  {bound:>13}  {check:6}{el}  {peer}  "
                  f"{peer_name:13}{copy}")
    print()
    print("largest error: over the sample, in ULP of the correctly rounded result (accurate and balanced")
    print("  levels) or relative (fast level): the measure each level's bound limits.")
    if starred:
        print("*: the level has a stated exception interval with its own bound (docs/functions.md).")
    print("el/ns: elements per nanosecond. vs best peer: vecmath's throughput divided by that of the")
    print("  fastest peer library (libmvec, SLEEF, the compiler's own loop) whose documented accuracy")
    print("  is at least the level's; above 1 vecmath is faster.")
    print(f"vs copy: throughput divided by that of memcpy of the same {size} floats, the speed limit of")
    print("  a function that only moves its data; the full benchmark (docs/performance.md) also has 16M")
    print("  elements, where memory bandwidth bounds both.")
    if accuracy.get("unavailable"):
        print("not in this build: " + ", ".join(accuracy["unavailable"]))


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
