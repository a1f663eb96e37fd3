#!/bin/sh
# A C program links the static library with the C compiler alone (no C++ runtime, no extra
# libraries) and runs: the library needs nothing of the C++ runtime.
# usage: check_static_c.sh CC INCLUDE_DIR STATIC_LIBRARY SOURCE OUTPUT [EMULATOR...]
# LINK_FLAGS in the environment adds link options (the Windows build links the compiler's own
# runtime statically, as every Windows test program does).
set -eu
cc=$1 include=$2 library=$3 source=$4 output=$5
shift 5
"$cc" -std=c11 -Wall -Wextra -Werror -I"$include" "$source" "$library" ${LINK_FLAGS:-} -o "$output"
"$@" "$output"
