#!/bin/sh
# Installs the build into an empty prefix and builds the examples against the installed package
# the three ways an outside project would: CMake's find_package, pkg-config, and the static
# library linked by the C compiler alone. Every program must run and print what it computes.
# Last, a project that takes vecmath in with add_subdirectory (as FetchContent does) is configured:
# it must get the vecmath:: targets without the tests and tools, and keep its own settings.
# usage: check_installed_package.sh BUILD_DIR SOURCE_DIR WORK_DIR
set -eu
build=$1 source=$2 work=$3
rm -rf "$work"
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null

# Each example prints e^1 (first.c) or its summary line (levels.cpp).
expect() {
    output=$("$@")
    case $output in
    *"exp(1) = 2.71828175"* | *"2 reports; domain error seen: yes, pole seen: yes"*) ;;
    *) echo "unexpected output of $*:"; echo "$output"; exit 1 ;;
    esac
}

cmake -S "$source/examples" -B "$work/cmake" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$work/cmake" >/dev/null
expect "$work/cmake/first"
expect "$work/cmake/first_static"
expect "$work/cmake/levels"
echo "CMake package: find_package(vecmath 1.0 CONFIG) builds and runs the examples"

pc=$(find "$prefix" -name vecmath.pc)
export PKG_CONFIG_PATH="${pc%/vecmath.pc}"
libdir=$(pkg-config --variable=libdir vecmath)
# shellcheck disable=SC2046
cc -std=c11 "$source/examples/first.c" $(pkg-config --cflags --libs vecmath) -Wl,-rpath,"$libdir" -o "$work/first"
expect "$work/first"
# shellcheck disable=SC2046
c++ -std=c++17 "$source/examples/levels.cpp" $(pkg-config --cflags --libs vecmath) -Wl,-rpath,"$libdir" -o "$work/levels"
expect "$work/levels"
# The version is written once, in the header: the package, the library and the header agree.
version=$(sed -n 's/^#define VECMATH_VERSION_[A-Z]* *\([0-9]*\)$/\1/p' "$source/include/vecmath.h" | paste -sd. -)
[ "$(pkg-config --modversion vecmath)" = "$version" ] || { echo "vecmath.pc is not version $version"; exit 1; }
"$work/first" | grep -qx "vecmath $version" || { echo "vecmath_version() is not $version"; exit 1; }
echo "pkg-config: the C and the C++17 example build and run; version $version everywhere"

cc -std=c11 "$source/examples/first.c" -I"$(pkg-config --variable=includedir vecmath)" "$libdir/libvecmath_static.a" -o "$work/first_static"
expect "$work/first_static"
echo "static library: linked by cc alone"

mkdir -p "$work/consumer"
cat >"$work/consumer/CMakeLists.txt" <<EOF
cmake_minimum_required(VERSION 3.20)
project(consumer LANGUAGES C)
add_subdirectory("$source" vecmath)
add_executable(first "$source/examples/first.c")
target_link_libraries(first PRIVATE vecmath::vecmath)
EOF
cmake -S "$work/consumer" -B "$work/consumer/build" >/dev/null
cache=$work/consumer/build/CMakeCache.txt
grep -q '^CMAKE_BUILD_TYPE:STRING=$' "$cache" || { echo "the subproject set the consumer's build type"; exit 1; }
grep -q '^VECMATH_TESTS:BOOL=OFF$' "$cache" && grep -q '^VECMATH_TOOLS:BOOL=OFF$' "$cache" ||
    { echo "tests or tools are on in a subproject"; exit 1; }
if grep -q '^GTest_DIR\|^MPFR_LIBRARY' "$cache"; then echo "a subproject looked for GoogleTest or MPFR"; exit 1; fi
echo "subproject: vecmath:: targets, no tests or tools, the consumer's build type left alone"
