#!/usr/bin/env python3
"""The shared library exports exactly the public C API: the 1320 entry points under their public
names and the service functions, nothing else. A Windows DLL must also import nothing but system
DLLs, so that it loads on a machine without the compiler's runtime."""
import os
import subprocess
import sys

SYSTEM_DLLS = {"kernel32.dll", "msvcrt.dll"}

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


def run(*command):
    return subprocess.run(command, check=True, capture_output=True, text=True).stdout


def elf_exports(library):
    out = run("nm", "-D", "--defined-only", library)
    return {line.split()[-1] for line in out.splitlines() if line.strip()}


def pe_exports_and_imports(library):
    """The names of the export table ("[   n] name" lines after "[Ordinal/Name Pointer] Table")
    and the imported DLLs ("DLL Name: ..." lines) of objdump's private headers."""
    out = run(os.environ.get("OBJDUMP", "objdump"), "-p", library)
    names, imports, in_names = set(), set(), False
    for line in out.splitlines():
        if line.startswith("[Ordinal/Name Pointer] Table"):
            in_names = True
        elif in_names and line.strip().startswith("["):
            names.add(line.split()[-1])
        elif in_names:
            in_names = False
        if line.strip().startswith("DLL Name:"):
            imports.add(line.split()[-1].lower())
    return names, imports


def main():
    library = sys.argv[1]
    with open(library, "rb") as f:
        is_pe = f.read(2) == b"MZ"
    if is_pe:
        have, imports = pe_exports_and_imports(library)
    else:
        have, imports = elf_exports(library), set()
    want = expected()
    missing, extra = sorted(want - have), sorted(have - want)
    foreign = sorted(imports - SYSTEM_DLLS)
    for name in missing[:20]:
        print("missing:", name)
    for name in extra[:20]:
        print("unexpected export:", name)
    for name in foreign:
        print("imports a DLL that is not part of Windows:", name)
    if missing or extra or foreign:
        sys.exit(1)
    print(f"{len(have)} exports, as expected")


if __name__ == "__main__":
    main()
