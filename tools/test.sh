#!/bin/sh
# Builds the library and runs the whole test suite: the release build (with the NumPy package),
# then the same tests under AddressSanitizer and UndefinedBehaviorSanitizer, then the Windows
# build under wine.
set -eu
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)

# The release build includes the NumPy package and its pytest suite, built for Debian's
# interpreter: the python3 first on PATH may be another one, without python3-numpy.
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DVECMATH_PYTHON=ON -DPython3_EXECUTABLE=/usr/bin/python3 >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVECMATH_SANITIZE=ON -DVECMATH_TOOLS=OFF >/dev/null
cmake --build build-sanitize -j "$jobs"
ctest --test-dir build-sanitize --output-on-failure -j "$jobs"

tools/test-windows.sh
