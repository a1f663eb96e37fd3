#!/bin/sh
# Re-runs every generator and fails when a generated file differs from what is committed: a table
# edited by hand, or a generator (or a measurement its comments quote) changed without its output.
# Needs sollya and python3-mpmath.
set -eu
cd "$(dirname "$0")/../.."
python=/usr/bin/python3
[ -x "$python" ] || python=python3
for generator in tools/gen/entry_list.py tools/gen/*_tables.py; do
    "$python" "$generator"
done
if ! git diff --exit-code --stat -- src/tables src/entry/entry_list.inc include/vecmath_records.h; then
    echo "generated files differ from what tools/gen/ produces (see git diff above)"
    exit 1
fi
echo "every generated file is what tools/gen/ produces"
