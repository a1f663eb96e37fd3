#!/usr/bin/env python3
"""vecmath's ufuncs against numpy's own, per function: time per element at 10^3, 10^6 and 10^7
elements, contiguous (out= a preallocated array) and as stride-2 views (input and out= every other
element of arrays twice as long), and the cost of one call on 8 elements. Prints a table; --json
writes the figures for docs/performance.md (tools/report.sh --python).

Each figure is the fastest of several rounds (other work on the machine only ever adds time); in
each round every variant runs once in turn on the same arrays, repeated for about 2 ms. Beside
them, a contiguous copy of the whole span the views walk (for stride 2, twice as many elements):
the same cache lines are read and written, so no loop over the views can be much faster.

At 10^6 elements and more, contiguous, two peers that use every core stand beside them: numexpr
(its own threads, one per core) and the library's balanced level called through dask with one
chunk per core on dask's threaded scheduler, each chunk written into the result by the library
(numpy releases the GIL around the ufunc's loop, so the chunks run at the same time). The dask
figure includes building the ufunc's graph on every call, as a user pays it. Either is left out when its
package (python3-numexpr, python3-dask) is missing.

numpy picks its loops by the processor's instruction sets; the figures record which it used.
To see numpy as it runs on a processor without AVX-512, start the script with
NPY_DISABLE_CPU_FEATURES="AVX512F AVX512CD AVX512_SKX AVX512_CLX AVX512_CNL AVX512_ICL".

usage: bench.py [--quick] [--functions F,F...] [--sizes N,N...] [--json PATH]
"""
import argparse
import datetime
import json
import os
import pathlib
import platform
import sys
import time

import numpy as np

import vecmath

# numpy's ufunc for the same mathematics, where numpy has one.
NUMPY = {
    "ceil": np.ceil, "floor": np.floor, "nearbyint": np.rint, "rint": np.rint, "trunc": np.trunc,
    "maskadd": np.absolute, "inv": np.reciprocal, "sqrt": np.sqrt, "cbrt": np.cbrt,
    "exp": np.exp, "ln": np.log, "log10": np.log10, "cos": np.cos, "sin": np.sin, "tan": np.tan,
    "acos": np.arccos, "acosh": np.arccosh, "asin": np.arcsin, "asinh": np.arcsinh,
    "atan": np.arctan, "atanh": np.arctanh, "cosh": np.cosh, "sinh": np.sinh, "tanh": np.tanh,
    "exp2": np.exp2, "expm1": np.expm1, "log2": np.log2, "log1p": np.log1p,
}


# Where the arguments come from (the library benchmark's domains), and numexpr's expression for
# the same mathematics where it has one.
# The library's registry of functions, imported from the source tree.
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "src"))
import registry as REGISTRY  # noqa: E402
DOMAINS = {f.name: f.domain for f in REGISTRY.FUNCTIONS}
NUMEXPR = {f.name: f.numexpr for f in REGISTRY.FUNCTIONS if f.numexpr}
CORES = os.cpu_count() or 1
PARALLEL_FROM = 10**6  # the size from which the multi-core peers are measured

SIZES = (10**3, 10**6, 10**7)
STRIDES = (1, 2)
SAMPLE_SECONDS = 0.002


def arguments(function, n, rng):
    d = DOMAINS[function]
    if d.log:
        x = np.exp(rng.uniform(np.log(d.lo), np.log(d.hi), n))
    else:
        x = rng.uniform(d.lo, d.hi, n)
    if d.signed:
        x *= rng.choice([-1.0, 1.0], n)
    return x.astype(np.float32)


def per_call(call, repeats):
    """Seconds per call of `repeats` back-to-back calls."""
    start = time.perf_counter()
    for _ in range(repeats):
        call()
    return (time.perf_counter() - start) / repeats


def fastest_times(calls, rounds):
    """Seconds per call of each variant in its fastest round; in each round every variant runs
    once in turn."""
    repeats = {name: max(1, int(SAMPLE_SECONDS / per_call(call, 1))) for name, call in calls.items()}
    samples = {name: [] for name in calls}
    for _ in range(rounds):
        for name, call in calls.items():
            samples[name].append(per_call(call, repeats[name]))
    return {name: min(s) for name, s in samples.items()}


def variants(function):
    """(label, ufunc) of numpy's counterpart and of every level this build provides."""
    found = [("numpy", NUMPY[function])] if function in NUMPY else []
    return found + [(level, vecmath.ufuncs[function, level])
                    for level in vecmath.LEVELS if (function, level) in vecmath.ufuncs]


def parallel_calls(function, x, out):
    """numexpr on every core and the balanced level through dask with one chunk per core, each
    writing into `out`, for whichever of the two is installed."""
    calls = {}
    try:
        import numexpr
        numexpr.set_num_threads(CORES)
        if function in NUMEXPR:
            calls["numexpr"] = lambda: numexpr.evaluate(NUMEXPR[function], local_dict={"x": x}, out=out)
    except ImportError:
        pass
    try:
        import dask.array as da
        ufunc = vecmath.ufuncs.get((function, "balanced"))
        if ufunc is not None:
            # name=False: dask would otherwise hash the whole array to name it, on every call.
            d = da.from_array(x, chunks=-(-x.size // CORES), name=False)
            calls["dask"] = lambda: da.store(ufunc(d), out, lock=False, scheduler="threads",
                                             num_workers=CORES)
    except ImportError:
        pass
    return calls


def measure_function(function, sizes, rounds, rng):
    rows = []
    for n in sizes:
        for stride in STRIDES:
            span, out_span = arguments(function, n * stride, rng), np.empty(n * stride, np.float32)
            x, out = span[::stride], out_span[::stride]
            calls = {label: (lambda u=ufunc: u(x, out=out)) for label, ufunc in variants(function)}
            calls["copy"] = lambda: np.copyto(out_span, span)
            if stride == 1 and n >= PARALLEL_FROM:
                calls.update(parallel_calls(function, x, out))
            with np.errstate(all="ignore"):
                times = fastest_times(calls, rounds)
            for label, seconds in times.items():
                rows.append({"function": function, "size": n, "stride": stride, "variant": label,
                             "ns_per_element": seconds * 1e9 / n})
    return rows


def measure_overhead(rounds):
    """One call on 8 contiguous elements, result allocated by the call as most code does."""
    x = np.linspace(-1.0, 1.0, 8, dtype=np.float32)
    calls = {"numpy.exp": lambda: np.exp(x), "vecmath.exp": lambda: vecmath.exp(x),
             "vecmath.exp_balanced": lambda: vecmath.exp_balanced(x)}
    return {name: seconds * 1e9 for name, seconds in fastest_times(calls, rounds).items()}


def numpy_simd():
    """The instruction sets numpy's loops dispatch to on this processor."""
    try:
        from numpy.core._multiarray_umath import __cpu_dispatch__, __cpu_features__
    except ImportError:
        return []
    return [f for f in __cpu_dispatch__ if __cpu_features__.get(f)]


def cpu_name():
    try:
        with open("/proc/cpuinfo") as info:
            for line in info:
                if line.startswith("model name"):
                    return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return platform.processor() or "unknown"


def print_table(results):
    print(f"\nper-call cost on 8 elements (ns): " + ", ".join(
        f"{name} {ns:.0f}" for name, ns in results["overhead"].items()))
    print(f"numpy's loops use: {' '.join(results['numpy_simd']) or 'baseline only'}; "
          f"numexpr and dask on {results['cores']} cores")
    print(f"\n{'function':<10} {'size':>9} {'stride':>6} | ns per element: {'copy':>6} {'numpy':>8} "
          f"{'accurate':>9} {'balanced':>9} {'fast':>8} {'numexpr':>8} {'dask':>8} | numpy / balanced, "
          f"numexpr / dask")
    table = {}
    for r in results["rows"]:
        table.setdefault((r["function"], r["size"], r["stride"]), {})[r["variant"]] = r["ns_per_element"]
    for (function, size, stride), t in table.items():
        cells = " ".join(f"{t[v]:>{w}.3f}" if v in t else f"{'-':>{w}}"
                         for v, w in (("copy", 6), ("numpy", 8), ("accurate", 9), ("balanced", 9),
                                      ("fast", 8), ("numexpr", 8), ("dask", 8)))
        ratio = f"{t['numpy'] / t['balanced']:.2f}" if "numpy" in t and "balanced" in t else "-"
        parallel = f"{t['numexpr'] / t['dask']:.2f}" if "numexpr" in t and "dask" in t else "-"
        print(f"{function:<10} {size:>9} {stride:>6} | {'':>15} {cells} | {ratio:>8} {parallel:>8}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--quick", action="store_true", help="10^3 and 10^6 elements, 3 rounds")
    parser.add_argument("--functions", help="only these functions (comma-separated)")
    parser.add_argument("--sizes", help="only these sizes (comma-separated element counts)")
    parser.add_argument("--json", metavar="PATH", help="write the figures to PATH")
    options = parser.parse_args()
    sizes, rounds = (SIZES[:2], 3) if options.quick else (SIZES, 15)
    if options.sizes:
        sizes = tuple(int(float(n)) for n in options.sizes.split(","))
    rng = np.random.default_rng(1)
    functions = [f for f in vecmath.FUNCTIONS if any((f, l) in vecmath.ufuncs for l in vecmath.LEVELS)]
    if options.functions:
        functions = [f for f in functions if f in options.functions.split(",")]
    results = {
        "date": datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M UTC"),
        "cpu": cpu_name(), "python": platform.python_version(), "numpy": np.__version__,
        "numpy_simd": numpy_simd(), "cores": CORES,
        "rounds": rounds, "overhead": measure_overhead(rounds), "rows": [],
    }
    for function in functions:
        results["rows"] += measure_function(function, sizes, rounds, rng)
        print(f"measured {function}", file=sys.stderr)
    print_table(results)
    if options.json:
        with open(options.json, "w") as out:
            json.dump(results, out, indent=1)
            out.write("\n")


if __name__ == "__main__":
    main()
