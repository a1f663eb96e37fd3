#!/bin/sh
# The Windows x86-64 build: cross-compiles the library, the import library and the tests with
# mingw-w64, runs the whole test suite under wine, and checks that the Windows build computes the
# same bits as the Linux build in build/ (tools/test.sh makes it first): both print the digest of
# every available kernel's results, and the two lines must be equal.
set -eu
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)
build=build-windows

# wine's Windows directory lives with the build; WINEDEBUG keeps wine's own messages out of the log.
export WINEDEBUG=-all WINEARCH=win64 WINEPREFIX="$PWD/$build/wine"
mkdir -p "$build"
if [ ! -d "$WINEPREFIX" ]; then
    wineboot --init >"$build/wineboot.log" 2>&1 || { cat "$build/wineboot.log"; exit 1; }
fi

cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
      -DCMAKE_BUILD_TYPE=Release -DVECMATH_TOOLS=OFF >/dev/null
cmake --build "$build" -j "$jobs"
ctest --test-dir "$build" --output-on-failure

digest_filter=--gtest_filter=Digest.*
[ -x build/tests/vecmath_tests ] || { echo "no Linux build in build/ to compare with"; exit 1; }
linux=$(build/tests/vecmath_tests "$digest_filter" | grep '^digest ')
windows=$(wine "$build/tests/vecmath_tests.exe" "$digest_filter" | tr -d '\r' | grep '^digest ')
echo "Linux:   $linux"
echo "Windows: $windows"
if [ "$linux" != "$windows" ]; then
    echo "the Linux and the Windows builds compute different results"
    exit 1
fi
