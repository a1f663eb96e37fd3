#!/bin/sh
# Regenerates docs/accuracy.md, docs/performance.md and docs/plots/ from the measurements kept
# in docs/data/, and docs/functions.md from those, the function catalog and the library (through
# vecmath-describe). Options re-take measurements first (with the tools built in build/):
#   --exhaustive FN[,FN...]   all 2^32 inputs of each function -> docs/data/accuracy/FN.json, and
#                             under the flush mode -> docs/data/accuracy-flush/FN.json
#   --sample FN[,FN...]       sampled accuracy (1e6 random inputs), for functions still landing
#   --bench                   the full benchmark -> docs/data/performance.json
#   --python                  the NumPy package against numpy (python/bench.py) -> docs/data/python.json,
#                             and against numpy kept from AVX-512 -> docs/data/python-numpy-avx2.json
set -eu
cd "$(dirname "$0")/.."
python=/usr/bin/python3
[ -x "$python" ] || python=python3

build() {
    cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build build -j "$(nproc 2>/dev/null || echo 2)" --target "$@" >/dev/null
}

mkdir -p docs/data/accuracy docs/data/accuracy-flush
while [ $# -gt 0 ]; do
    case $1 in
    --exhaustive | --sample)
        [ $# -ge 2 ] || { echo "report.sh: missing value for option '$1'" >&2; exit 2; }
        build vecmath-ulp
        mode=$1
        for fn in $(echo "$2" | tr ',' ' '); do
            if [ "$mode" = --exhaustive ]; then set_mode=--exhaustive; else set_mode="--sample 1000000"; fi
            # shellcheck disable=SC2086
            build/tools/ulp/vecmath-ulp $set_mode --function "$fn" --json "docs/data/accuracy/$fn.json" || true
            # shellcheck disable=SC2086
            build/tools/ulp/vecmath-ulp $set_mode --flush --function "$fn" \
                --json "docs/data/accuracy-flush/$fn.json" || true
        done
        shift 2 ;;
    --bench)
        build vecmath-bench
        build/bench/vecmath-bench --json docs/data/performance.json
        shift ;;
    --python)
        cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DVECMATH_PYTHON=ON -DPython3_EXECUTABLE="$python" >/dev/null
        cmake --build build -j "$(nproc 2>/dev/null || echo 2)" --target vecmath_python >/dev/null
        PYTHONPATH="$PWD/build/python" "$python" python/bench.py --json docs/data/python.json
        # numpy as on a processor without AVX-512: its loops stop at AVX2, like the library's.
        NPY_DISABLE_CPU_FEATURES="AVX512F AVX512CD AVX512_SKX AVX512_CLX AVX512_CNL AVX512_ICL" \
            PYTHONPATH="$PWD/build/python" "$python" python/bench.py --json docs/data/python-numpy-avx2.json
        shift ;;
    *)
        echo "report.sh: unknown option '$1'" >&2
        exit 2 ;;
    esac
done
"$python" tools/report/make_report.py .
build vecmath-describe
"$python" tools/report/functions_doc.py . build/tools/ulp/vecmath-describe
"$python" tools/report/python_docs.py . build/tools/ulp/vecmath-describe
echo "wrote docs/accuracy.md, docs/performance.md, docs/functions.md, docs/plots/ and python/src/ufunc_docs.h"
