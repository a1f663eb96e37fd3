#!/bin/sh
# The fuzz stage of the test suite: builds vecmath_fuzz (tests/fuzz) with clang under
# AddressSanitizer and UndefinedBehaviorSanitizer and runs it for a fixed time, 60 seconds or the
# first argument, starting from the committed seed corpus. Any finding fails; the input that
# caused it is left in build-fuzz/findings/.
set -eu
cd "$(dirname "$0")/.."
seconds=${1:-60}
jobs=$(nproc 2>/dev/null || echo 2)
build=build-fuzz

CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVECMATH_SANITIZE=ON \
    -DVECMATH_FUZZ=ON -DVECMATH_TESTS=OFF -DVECMATH_TOOLS=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target vecmath_fuzz

# New inputs go to a scratch corpus, so that the committed one changes only by hand.
rm -rf "$build/corpus" "$build/findings"
mkdir -p "$build/corpus" "$build/findings"
if "$build/tests/fuzz/vecmath_fuzz" -max_total_time="$seconds" -timeout=30 \
        -artifact_prefix="$build/findings/" "$build/corpus" tests/fuzz/corpus >"$build/fuzz.log" 2>&1; then
    grep -E '^Done [0-9]+ runs' "$build/fuzz.log"
    echo "fuzz: no finding in $seconds s"
else
    tail -n 60 "$build/fuzz.log"
    echo "fuzz: finding, input kept in $build/findings/"
    exit 1
fi
