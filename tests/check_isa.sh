#!/bin/sh
# Fails when the library contains an instruction that uses a 512-bit (zmm) or mask (k0-k7)
# register: the library must run on AVX2 machines without AVX-512.
set -eu
lib=$1
objdump=${OBJDUMP:-objdump}
count=$("$objdump" -d --no-show-raw-insn "$lib" | grep -E '^ +[0-9a-f]+:' | wc -l)
[ "$count" -gt 1000 ] || { echo "disassembly of $lib looks empty ($count lines)"; exit 1; }
if "$objdump" -d --no-show-raw-insn "$lib" | grep -E '%zmm[0-9]+|%k[0-7]\b|\{%k[0-7]\}'; then
    echo "AVX-512 instructions found in $lib"
    exit 1
fi
echo "checked $count instructions of $lib: no zmm or mask registers"
