#!/bin/sh
# The main job: builds the library and its two instruments, then computes every available function
# at every level over real arrays (sampled accuracy against the reference, with the peer
# libraries; a short benchmark against the peers) and prints one table. The full tables are left
# in build-main/main-job/. Exit status 1 when a level exceeds its accuracy bound.
set -eu
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)
python=/usr/bin/python3
[ -x "$python" ] || python=python3

cmake -S . -B build-main -DCMAKE_BUILD_TYPE=Release -DVECMATH_TESTS=OFF -DVECMATH_TOOLS=ON >/dev/null
cmake --build build-main -j "$jobs" >/dev/null

out=build-main/main-job
mkdir -p "$out"
accuracy=0
build-main/tools/ulp/vecmath-ulp --sample 100000 --json "$out/accuracy.json" >"$out/accuracy.txt" || accuracy=$?
[ "$accuracy" -le 1 ] || { cat "$out/accuracy.txt"; exit "$accuracy"; }
build-main/bench/vecmath-bench --quick --json "$out/bench.json" >"$out/bench.txt"
"$python" tools/report/main_table.py "$out/accuracy.json" "$out/bench.json"
[ "$accuracy" -eq 0 ] || echo "an accuracy bound is exceeded: see $out/accuracy.txt"
exit "$accuracy"
