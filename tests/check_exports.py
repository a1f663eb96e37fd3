#!/usr/bin/env python3
"""The shared library exports exactly the public C API: the 1320 entry points under their public
names and the service functions, nothing else. On Linux every one of them carries the version node
VECMATH_1.0 and the library's soname is libvecmath.so.<major>. A Windows DLL must also import
nothing but system DLLs, so that it loads on a machine without the compiler's runtime.

usage: check_exports.py LIBRARY MAJOR_VERSION"""
import os
import pathlib
import subprocess
import sys

SYSTEM_DLLS = {"kernel32.dll", "msvcrt.dll"}


# The library's registry of functions, imported from the source tree.
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "src"))
import registry as REGISTRY  # noqa: E402
FUNCTIONS = [f.name for f in REGISTRY.FUNCTIONS]
SERVICES = {"vecmath_mode", "vecmath_set_mode", "vecmath_status", "vecmath_clear_status",
            "vecmath_set_report_handler", "vecmath_get_report_handler", "vecmath_entry_point",
            "vecmath_entry_table", "vecmath_version", "vecmath_cpu_supported"}
VERSION_NODE = "VECMATH_1.0"


def expected():
    names = set(SERVICES)
    for level in range(3):
        for fn in FUNCTIONS:
            names.add(f"vecmath_{fn}_a{level}")
            names.add(f"vecmath_{fn}_a{level}_strided")
        for record in (list(range(len(FUNCTIONS), REGISTRY.STRIDED_BASE))
                       + list(range(REGISTRY.STRIDED_BASE + len(FUNCTIONS), REGISTRY.RECORDS))):
            names.add(f"vecmath_record{record:03d}_a{level}")
    return names


def run(*command):
    return subprocess.run(command, check=True, capture_output=True, text=True).stdout


def elf_exports(library):
    """The defined dynamic symbols, "name@@VERSION_NODE" in nm's listing; the node itself appears
    as an absolute symbol of its own. Returns the names, and those without the version node."""
    out = run("nm", "-D", "--defined-only", library)
    names, unversioned = set(), set()
    for line in out.splitlines():
        if not line.strip():
            continue
        symbol = line.split()[-1]
        if symbol == VERSION_NODE:
            continue
        name, _, version = symbol.partition("@@")
        names.add(name)
        if version != VERSION_NODE:
            unversioned.add(name)
    return names, unversioned


def elf_soname(library):
    for line in run(os.environ.get("OBJDUMP", "objdump"), "-p", library).splitlines():
        if line.split()[:1] == ["SONAME"]:
            return line.split()[1]
    return None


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
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    library, major = sys.argv[1], sys.argv[2]
    with open(library, "rb") as f:
        is_pe = f.read(2) == b"MZ"
    problems = []
    if is_pe:
        have, imports = pe_exports_and_imports(library)
    else:
        (have, unversioned), imports = elf_exports(library), set()
        problems += [f"not under {VERSION_NODE}: {name}" for name in sorted(unversioned)[:20]]
        soname = elf_soname(library)
        if soname != f"libvecmath.so.{major}":
            problems.append(f"soname {soname}, expected libvecmath.so.{major}")
    want = expected()
    missing, extra = sorted(want - have), sorted(have - want)
    foreign = sorted(imports - SYSTEM_DLLS)
    for name in missing[:20]:
        print("missing:", name)
    for name in extra[:20]:
        print("unexpected export:", name)
    for name in foreign:
        print("imports a DLL that is not part of Windows:", name)
    for problem in problems:
        print(problem)
    if missing or extra or foreign or problems:
        sys.exit(1)
    print(f"{len(have)} exports, as expected")


if __name__ == "__main__":
    main()
