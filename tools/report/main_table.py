#!/usr/bin/env python3
"""Prints the main job's table from one vecmath-ulp and one vecmath-bench JSON file: for every
measured function and level, the largest error of the sample next to the worst error over all
2^32 inputs (the committed exhaustive sweeps in docs/data/accuracy/) and the level's bound, and
the throughput at unit stride over the first benchmarked size with its ratios to the fastest peer
of the level's accuracy class (with the spread over the rounds) and to a plain copy.

usage: main_table.py ACCURACY.json BENCH.json
"""
import json
import math
import pathlib
import sys

EXHAUSTIVE = pathlib.Path(__file__).resolve().parents[2] / "docs" / "data" / "accuracy"

LEVELS = {0: "balanced", 1: "accurate", 2: "fast"}
LEVEL_ORDER = (1, 0, 2)  # as the accuracy goes


def error_text(v):
    """The error that the level's bound limits: ULP, or relative at the fast level."""
    if v["level"] == 2:
        rel = v["max_relative"]
        return f"2^{math.log2(rel):.1f} rel" if rel > 0 else "0"
    return f"{v['max_ulp']:.3f} ULP"


def error_and_bound(v, exact):
    """The sample's error and the bound, both as text; '*' marks a level with a stated exception
    interval."""
    if exact:
        return "0 (exact)", "bit for bit"
    bound = v["bound"]
    star = "*" if bound.endswith("*") else ""
    if v["level"] == 2:
        return error_text(v), f"2^-11 rel{star}"
    return error_text(v), f"{float(bound.split()[0]):g} ULP{star}"


def exhaustive_worst():
    """{(function, level): variant} of the committed exhaustive sweeps, and the processors they ran
    on."""
    worst, cpus = {}, set()
    for path in sorted(EXHAUSTIVE.glob("*.json")):
        with open(path) as f:
            sweep = json.load(f)
        if sweep.get("mode") != "exhaustive":
            continue
        cpus.add(sweep["cpu"])
        for fn in sweep["functions"]:
            for v in fn["variants"]:
                if v["level"] >= 0:
                    worst[fn["name"], v["level"]] = v
    return worst, cpus


def measure(v):
    return v["max_relative"] if v["level"] == 2 else v["max_ulp"]


def main(accuracy_path, bench_path):
    with open(accuracy_path) as f:
        accuracy = json.load(f)
    with open(bench_path) as f:
        bench = json.load(f)
    size = min(r["size"] for r in bench["results"]) if bench["results"] else 0
    speed = {(r["function"], r["level"]): r for r in bench["results"]
             if r["kind"] == "vecmath" and r["stride"] == 1 and r["size"] == size
             and r["inputs"] == "uniform"}
    worst, cpus = exhaustive_worst()
    print()
    print(f"accuracy: special values, binade edges, thresholds and {accuracy['random']} random inputs "
          f"per function ({accuracy['reference']} reference), on {accuracy.get('cpu', 'this processor')}")
    print(f"speed: {size}-element arrays, unit stride, {bench['repeats']} rounds "
          f"on {bench.get('cpu', 'this processor')}")
    print(f"{'function':10}{'level':10}{'sample max':>14}  {'all 2^32':>14}  {'bound':>13}  {'check':6}"
          f"{'el/ns':>7}  {'vs best peer':>12} {'(spread)':>11}  {'(peer)':13}{'vs copy':>7}")
    starred = below = False
    for fn in accuracy["functions"]:
        variants = {v["level"]: v for v in fn["variants"] if v["level"] >= 0}
        for level in LEVEL_ORDER:
            if level not in variants:
                continue
            v = variants[level]
            error, bound = error_and_bound(v, fn["exact"])
            starred = starred or bound.endswith("*")
            w = worst.get((fn["name"], level))
            if fn["exact"]:
                full = "0 (exact)" if w else "-"
            elif w:
                # A sample finds at most the worst; more than it means another processor's bits.
                full = error_text(w) + ("" if measure(v) <= measure(w) else "!")
            else:
                full = "-"
            check = "pass" if v["passes"] else "FAIL"
            s = speed.get((fn["name"], level))
            el = f"{s['elements_per_ns']:7.2f}" if s else f"{'-':>7}"
            if s and "vs_best_peer" in s:
                peer, peer_name = f"{s['vs_best_peer']:11.2f}x", f"({s['best_peer']})"
                low, high = s.get("vs_best_peer_quartiles", (s["vs_best_peer"],) * 2)
                spread = f"{low:.2f}-{high:.2f}"
            else:
                peer, peer_name, spread = f"{'-':>12}", "(no peer)", ""
            copy = f"{s['vs_copy']:7.2f}" if s else f"{'-':>7}"
            below = below or full.endswith("!")
            print(f"{fn['name']:10}{LEVELS[level]:10}{error:>14}  {full:>14}  {bound:>13}  {check:6}{el}  "
                  f"{peer} {spread:>11}  {peer_name:13}{copy}")
    print()
    print("sample max: the largest error over this run's sample, in ULP of the correctly rounded result")
    print("  (accurate and balanced levels) or relative (fast level), the measure each level's bound")
    print("  limits. A sample seldom meets the worst input: it is a lower bound of the level's error.")
    print("all 2^32: the level's worst error over every input, from the exhaustive sweeps in")
    print(f"  docs/data/accuracy/ (taken on {', '.join(sorted(cpus)) or '-'}); the kernels built on the")
    print("  processor's approximate reciprocals may differ in the last bits on another maker's processor.")
    if below:
        print("!: this run's sample found more than the committed sweep: the processors differ.")
    if starred:
        print("*: the level has a stated exception interval with its own bound (docs/functions.md).")
    print("el/ns: elements per nanosecond. vs best peer: vecmath's throughput divided by that of the")
    print("  fastest peer library (libmvec, SLEEF, the compiler's own loop) whose documented accuracy")
    print("  is at least the level's; above 1 vecmath is faster. The ratio is the median of the ratios")
    print("  within each round (every candidate is timed once per round, so that load from other")
    print("  processes falls on all alike); spread: the quartiles of those ratios over the rounds.")
    print(f"vs copy: throughput divided by that of memcpy of the same {size} floats, the speed limit of")
    print("  a function that only moves its data; the full benchmark (docs/performance.md) also has 16M")
    print("  elements, where memory bandwidth bounds both.")
    if accuracy.get("unavailable"):
        print("not in this build: " + ", ".join(accuracy["unavailable"]))


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
