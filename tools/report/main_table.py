#!/usr/bin/env python3
"""Prints the main job's table from one vecmath-ulp and one vecmath-bench JSON file: for every
measured function and level, the largest error in ULP, the throughput at unit stride over the
first benchmarked size, and the ratio to the fastest peer of the level's accuracy class.

usage: main_table.py ACCURACY.json BENCH.json
"""
import json
import sys

LEVELS = {0: "balanced", 1: "accurate", 2: "fast"}


def main(accuracy_path, bench_path):
    with open(accuracy_path) as f:
        accuracy = json.load(f)
    with open(bench_path) as f:
        bench = json.load(f)
    errors = {}
    for fn in accuracy["functions"]:
        for v in fn["variants"]:
            if v["level"] >= 0:
                errors[(fn["name"], v["level"])] = v
    size = min(r["size"] for r in bench["results"]) if bench["results"] else 0
    speed = {(r["function"], r["level"]): r for r in bench["results"]
             if r["kind"] == "vecmath" and r["stride"] == 1 and r["size"] == size
             and r["inputs"] == "uniform"}
    print(f"accuracy: {accuracy['mode']} ({accuracy['reference']} reference); "
          f"speed: {size} elements, unit stride, median of {bench['repeats']} rounds")
    print(f"{'function':10} {'level':9} {'max ulp':>8} {'rel err':>9} {'checks':7} "
          f"{'el/ns':>7} {'vs best peer':>13}  {'best peer':12} {'vs copy':>7}")
    for (name, level), v in errors.items():
        s = speed.get((name, level))
        checks = "pass" if v["passes"] else "FAIL"
        el = f"{s['elements_per_ns']:7.2f}" if s else "      -"
        peer = f"{s['vs_best_peer']:12.2f}x" if s and "vs_best_peer" in s else f"{'-':>13}"
        peer_name = s.get("best_peer", "(none)") if s else ""
        copy = f"{s['vs_copy']:7.2f}" if s else ""
        print(f"{name:10} {LEVELS[level]:9} {float(v['max_ulp']):8.3f} {float(v['max_relative']):9.2e} "
              f"{checks:7} {el} {peer}  {peer_name:12} {copy}")
    if accuracy.get("unavailable"):
        print("not in this build: " + ", ".join(accuracy["unavailable"]))


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
