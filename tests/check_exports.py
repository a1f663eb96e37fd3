#!/usr/bin/env python3
"""The shared library exports exactly the public C API: the 1320 entry points under their public
names and the service functions, nothing else."""
import subprocess
import sys

FUNCTIONS = ("ceil floor frac nearbyint rint round trunc maskadd inv sqrt invsqrt cbrt invcbrt "
             "exp ln log10 cos sin tan acos acosh asin asinh atan atanh cosh sinh tanh erf "
             "erfc").split()
SERVICES = {"vecmath_mode", "vecmath_set_mode", "vecmath_status", "vecmath_clear_status",
            "vecmath_set_report_handler", "vecmath_entry_point", "vecmath_entry_table"}


def expected():
    names = set(SERVICES)
    for level in range(3):
        for fn in FUNCTIONS:
            names.add(f"vecmath_{fn}_a{level}")
            names.add(f"vecmath_{fn}_a{level}_strided")
        for record in list(range(30, 232)) + list(range(262, 440)):
            names.add(f"vecmath_record{record:03d}_a{level}")
    return names


def exported(library):
    out = subprocess.run(["nm", "-D", "--defined-only", library], check=True,
                         capture_output=True, text=True).stdout
    return {line.split()[-1] for line in out.splitlines() if line.strip()}


def main():
    want, have = expected(), exported(sys.argv[1])
    missing, extra = sorted(want - have), sorted(have - want)
    for name in missing[:20]:
        print("missing:", name)
    for name in extra[:20]:
        print("unexpected export:", name)
    if missing or extra:
        sys.exit(1)
    print(f"{len(have)} exports, as expected")


if __name__ == "__main__":
    main()
