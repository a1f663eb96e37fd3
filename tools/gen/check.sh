#!/bin/sh
# Re-runs every generator and fails when a generated file differs from what it produces: a table
# edited by hand, or a generator (or a measurement its comments quote) changed without its output.
# The files are compared as they stand in the working tree and left as they were.
# Needs sollya and python3-mpmath.
set -eu
cd "$(dirname "$0")/../.."
python=/usr/bin/python3
[ -x "$python" ] || python=python3
generated="src/tables src/entry/entry_list.inc src/entry/entry_words.inc
  src/kernels/kernels.h src/kernels/common/level_blocks.h include/vecmath_records.h
  include/vecmath.h include/vecmath.hpp python/src/ufuncs.c tools/catalog/catalog_rows.inc tools/catalog/pair_rows.inc
  tests/support/functions.h bench/scalar_loops.inc"

before=$(mktemp -d)
trap 'rm -rf "$before"' EXIT
# shellcheck disable=SC2086
tar -cf "$before/files.tar" $generated
for generator in tools/gen/registry.py tools/gen/*_tables.py; do
    "$python" "$generator"
done
mkdir "$before/files" "$before/regenerated"
tar -xf "$before/files.tar" -C "$before/files"
# shellcheck disable=SC2086
tar -cf - $generated | tar -xf - -C "$before/regenerated"
if ! diff -ru "$before/files" "$before/regenerated"; then
    tar -xf "$before/files.tar"  # put the files back as they were
    echo "generated files differ from what tools/gen/ produces (diff above: as they are, as generated)"
    exit 1
fi
echo "every generated file is what tools/gen/ produces"
