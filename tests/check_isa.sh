#!/bin/sh
# Checks the instruction sets of the library:
# - no instruction uses a 512-bit (zmm) or mask (k0-k7) register: the library must run on AVX2
#   machines without AVX-512;
# - the functions a program calls before it knows the processor (vecmath_cpu_supported,
#   vecmath_version) contain no VEX-encoded instruction, and the library has no static
#   constructor, so that loading it and asking the question runs on any x86-64 processor.
set -eu
lib=$1
objdump=${OBJDUMP:-objdump}
nm=${NM:-nm}
count=$("$objdump" -d --no-show-raw-insn "$lib" | grep -E '^ +[0-9a-f]+:' | wc -l)
[ "$count" -gt 1000 ] || { echo "disassembly of $lib looks empty ($count lines)"; exit 1; }
if "$objdump" -d --no-show-raw-insn "$lib" | grep -E '%zmm[0-9]+|%k[0-7]\b|\{%k[0-7]\}'; then
    echo "AVX-512 instructions found in $lib"
    exit 1
fi
echo "checked $count instructions of $lib: no zmm or mask registers"

for function in vecmath_cpu_supported vecmath_version; do
    body=$("$objdump" -d --no-show-raw-insn --disassemble="$function" "$lib" | grep -E '^ +[0-9a-f]+:' || true)
    [ -n "$body" ] || { echo "no disassembly of $function in $lib"; exit 1; }
    if echo "$body" | grep -E '^ +[0-9a-f]+:\s+v'; then
        echo "$function uses VEX-encoded instructions"
        exit 1
    fi
done
if "$nm" "$lib" | grep -E '_GLOBAL__sub_I'; then
    echo "$lib has static constructors, which run when it is loaded"
    exit 1
fi
echo "vecmath_cpu_supported and vecmath_version use baseline instructions; no static constructors"
