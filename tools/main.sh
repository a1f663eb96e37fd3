#!/bin/sh
# The main job: builds the library and its two instruments, then computes every available function
# at every level over real arrays (sampled accuracy against the reference, with the peer
# libraries, beside the worst error of the committed exhaustive sweeps; a benchmark against the
# peers whose rounds are spread over about 20 s, so that a rerun gives the same ratios) and prints
# one table. The full tables are left
# in build-main/main-job/. Exit status 1 when a level exceeds its accuracy bound.
set -eu
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)
python=/usr/bin/python3
[ -x "$python" ] || python=python3
out=build-main/main-job
mkdir -p "$out"

# Prints the name of each function once, as a tool's table reaches it.
progress() {
    awk -v what="$1" '$2 ~ /^(vecmath-|\(not)/ && $1 != last {
        printf "%s%s", (n++ ? " " : "      " what ": "), $1; last = $1; fflush()
    } END { print "" }'
}

echo "[1/3] building the library, vecmath-ulp and vecmath-bench in build-main/ (a few minutes the first time)"
cmake -S . -B build-main -DCMAKE_BUILD_TYPE=Release -DVECMATH_TESTS=OFF -DVECMATH_TOOLS=ON >"$out/build.log"
cmake --build build-main -j "$jobs" >>"$out/build.log" 2>&1 || { tail -n 30 "$out/build.log"; exit 2; }

echo "[2/3] accuracy: special values, binade edges, thresholds and 100000 random inputs per function"
{ build-main/tools/ulp/vecmath-ulp --sample 100000 --json "$out/accuracy.json"; echo $? >"$out/accuracy.status"; } |
    tee "$out/accuracy.txt" | progress measured
accuracy=$(cat "$out/accuracy.status")
[ "$accuracy" -le 1 ] || { cat "$out/accuracy.txt"; exit "$accuracy"; }

echo "[3/3] speed: 1024-element arrays, against libmvec, SLEEF, the compiler's own loop and memcpy (about 20 s)"
{ build-main/bench/vecmath-bench --quick --json "$out/bench.json"; echo $? >"$out/bench.status"; } |
    tee "$out/bench.txt" | progress timed
bench=$(cat "$out/bench.status")
[ "$bench" -eq 0 ] || { cat "$out/bench.txt"; exit "$bench"; }

"$python" tools/report/main_table.py "$out/accuracy.json" "$out/bench.json"
echo "full tables: $out/accuracy.txt and $out/bench.txt"
[ "$accuracy" -eq 0 ] || echo "an accuracy bound is exceeded: see $out/accuracy.txt"
exit "$accuracy"
