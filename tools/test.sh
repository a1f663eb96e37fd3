#!/bin/sh
# Builds the library and runs the whole test suite: the generators' check, the one-definition
# check (a link-time-optimised build), the release build (with the NumPy package), the library
# built with clang against the release build, then the same tests under AddressSanitizer and
# UndefinedBehaviorSanitizer, the threaded tests under ThreadSanitizer, a minute of fuzzing
# (clang, tools/fuzz.sh), then the Windows build under wine.
set -eu
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)

tools/gen/check.sh

# One definition of every type across the library's sources: in a link-time-optimised build GCC
# compares the types of all translation units and fails on any two that differ under one name.
cmake -S . -B build-odr -DCMAKE_BUILD_TYPE=Release -DVECMATH_TESTS=OFF -DVECMATH_TOOLS=OFF \
    -DCMAKE_INTERPROCEDURAL_OPTIMIZATION=ON -DCMAKE_CXX_FLAGS=-Werror=odr \
    -DCMAKE_SHARED_LINKER_FLAGS=-Werror=odr >/dev/null
cmake --build build-odr -j "$jobs" --target vecmath

# The release build includes the NumPy package and its pytest suite, built for Debian's
# interpreter: the python3 first on PATH may be another one, without python3-numpy.
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DVECMATH_PYTHON=ON -DPython3_EXECUTABLE=/usr/bin/python3 >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

# The library built with clang: how a compiler lowers a comparison decides the flags a NaN raises,
# so the flag checks run on this build too (the flags test, the accuracy tool's per-element flags
# on a sample), and it must compute the same results, reports and flags as the GCC build.
CC=clang CXX=clang++ cmake -S . -B build-clang -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-clang -j "$jobs" --target vecmath_compiler_tests vecmath-ulp
build-clang/tests/vecmath_compiler_tests --gtest_filter='Flags.*'
build-clang/tools/ulp/vecmath-ulp --sample 2000 --no-peers >build-clang/ulp-sample.txt ||
    { cat build-clang/ulp-sample.txt; exit 1; }
gcc_digest=$(build/tests/vecmath_tests --gtest_filter='Digest.*' | grep '^digest ')
clang_digest=$(build-clang/tests/vecmath_compiler_tests --gtest_filter='Digest.*' | grep '^digest ')
echo "GCC:   $gcc_digest"
echo "clang: $clang_digest"
[ "$gcc_digest" = "$clang_digest" ] || { echo "the GCC and the clang builds compute different results"; exit 1; }

cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVECMATH_SANITIZE=ON -DVECMATH_TOOLS=OFF >/dev/null
cmake --build build-sanitize -j "$jobs"
ctest --test-dir build-sanitize --output-on-failure -j "$jobs"

cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVECMATH_TSAN=ON -DVECMATH_TOOLS=OFF >/dev/null
cmake --build build-tsan -j "$jobs" --target vecmath_thread_tests
ctest --test-dir build-tsan --output-on-failure

tools/fuzz.sh 60

tools/test-windows.sh
