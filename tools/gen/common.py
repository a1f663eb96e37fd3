"""What every table generator shares: rounding to the two formats, Sollya's fpminimax, the C++
literals, and the layout of a generated header: one struct per function and level, coefficient
arrays lowest power first, each block headed by the worst error the exhaustive sweep measured
for that level (read from docs/data/accuracy/<function>.json, so the comment cannot drift from
the measurement; re-run the generators after re-taking a sweep).

The generators run with Debian's /usr/bin/python3 (python3-mpmath) and need sollya on PATH.
"""
import json
import math
import pathlib
import struct
import subprocess
from fractions import Fraction

from mpmath import mp, mpf

mp.prec = 300
ROOT = pathlib.Path(__file__).resolve().parents[2]
LEVEL_NAMES = {0: "balanced", 1: "accurate", 2: "fast"}


# ---- the two formats ---------------------------------------------------------------------------

def rounded(x, bits):
    """x rounded to nearest with `bits` significant bits (no exponent limits: used in range)."""
    with mp.workprec(bits):
        return +mpf(x)


def round_fraction(q, bits=24):
    """The exact rational q rounded to nearest even with `bits` significant bits (no exponent
    limits), as a Fraction: for replaying a kernel's arithmetic exactly."""
    if q == 0:
        return Fraction(0)
    a = abs(q)
    e = a.numerator.bit_length() - a.denominator.bit_length()
    if Fraction(2) ** e > a:
        e -= 1
    scale = Fraction(2) ** (bits - 1 - e)
    r = round(a * scale) / scale  # Fraction rounding is half to even
    return r if q > 0 else -r


def single(x):
    v = float(rounded(x, 24))
    assert struct.unpack("<f", struct.pack("<f", v))[0] == v, v
    return v


def double(x):
    return float(rounded(x, 53))


def single_bits(v):
    return struct.unpack("<I", struct.pack("<f", v))[0]


def single_from_bits(b):
    return struct.unpack("<f", struct.pack("<I", b))[0]


def next_single(f, direction):
    """The neighbour of the single f toward +inf (direction 1) or -inf (direction -1)."""
    b = single_bits(f)
    if f == 0:
        return single_from_bits(1 if direction > 0 else 0x80000001)
    toward_larger_magnitude = (f > 0) == (direction > 0)
    return single_from_bits(b + 1 if toward_larger_magnitude else b - 1)


def largest_single_below(x):
    """The largest single f with f < x."""
    f = single(x)
    while mpf(f) >= x:
        f = next_single(f, -1)
    while mpf(next_single(f, 1)) < x:
        f = next_single(f, 1)
    return f


def largest_single_not_above(x):
    f = largest_single_below(x)
    return next_single(f, 1) if mpf(next_single(f, 1)) == x else f


def smallest_single_above(x):
    return next_single(largest_single_not_above(x), 1)


def powers_of_two_rows(n, fmt):
    """Rows j = 0 .. n-1 of (hi, lo), flattened: hi = 2^(j/n) rounded to fmt and the relative
    remainder lo, so that 2^(j/n) = hi (1 + lo)."""
    rows = []
    for j in range(n):
        exact = mpf(2) ** (mpf(j) / n)
        hi = fmt(exact)
        rows += [hi, fmt(exact / mpf(hi) - 1)]
    return rows


def split(value, head_bits, fmt):
    """A head with head_bits significant bits and the tail value - head, both in format fmt."""
    head = fmt(rounded(value, head_bits))
    return head, fmt(value - mpf(head))


def head_bits_for(max_k, fmt_bits):
    """Significant bits a head C1 may have for k*C1 to be exact for every |k| <= max_k."""
    return fmt_bits - int(max_k).bit_length()


# ---- Sollya ------------------------------------------------------------------------------------

def sollya(expressions, setup=()):
    """Runs the Sollya statements `setup`, then evaluates `expressions` at 300 bits: their values
    as Python floats, in order."""
    script = ("prec = 300!;\nverbosity = 0!;\ndisplay = hexadecimal!;\n"
              + "".join(f"{statement};\n" for statement in setup)
              + "".join(f"print({e});\n" for e in expressions) + "quit;\n")
    out = subprocess.run(["sollya", "--flush"], input=script, capture_output=True, text=True,
                         check=True).stdout.split()
    values = [w for w in out if w.startswith(("0x", "-0x")) or w == "0"]
    assert len(values) == len(expressions), out
    return [float.fromhex(v) for v in values]


def fpminimax(function, monomials, fmt, lo, hi, error="relative", fixed="0"):
    """Sollya's fpminimax of `function` on [lo, hi] (Sollya expressions) as fixed + the sum of
    c_m x^m over `monomials`, each c_m in format fmt ("single", "double" or "D"), minimising the
    relative or absolute error. Returns the c_m in the order of `monomials` (where the fixed part
    has a term of the same power, c_m is what the fit adds to it) and that error."""
    formats = ", ".join([fmt] * len(monomials))
    p = (f"fpminimax({function}, [|{', '.join(map(str, monomials))}|], [|{formats}|], "
         f"[{lo}; {hi}], {error}, floating, {fixed})")
    difference = f"p/({function}) - 1" if error == "relative" else f"p - ({function})"
    values = sollya([f"coeff(p - ({fixed}), {m})" for m in monomials]
                    + [f"dirtyinfnorm({difference}, [{lo}; {hi}])"],
                    setup=[f"p = {p}"])
    return values[:-1], abs(values[-1])


# ---- C++ ---------------------------------------------------------------------------------------

def hex_literal(v):
    """Exact hexadecimal literal without trailing zero digits."""
    if v == 0:
        return "-0x0p+0" if math.copysign(1, v) < 0 else "0x0p+0"
    mantissa, exponent = v.hex().split("p")
    return f"{mantissa.rstrip('0').rstrip('.')}p{exponent}"


def f32(v):
    assert struct.unpack("<f", struct.pack("<f", v))[0] == v, v
    return hex_literal(v) + "f"


def f64(v):
    return hex_literal(v)


LITERALS = {"float": f32, "double": f64, "int32_t": lambda v: f"0x{v:08X}" if v >= 0 else str(v),
            "uint32_t": lambda v: f"0x{v:08X}u"}


class Block:
    """One struct of constants: a function's level, or a table shared by a family."""

    def __init__(self, name, *comment):
        self.name = name
        self.lines = [f"// {line}".rstrip() for line in comment]
        self.members = []

    def note(self, *lines):
        self.members += [f"    // {line}".rstrip() for line in lines]

    def scalar(self, kind, name, value, comment=""):
        tail = f"  // {comment}" if comment else ""
        self.members.append(f"    static constexpr {kind} {name} = {LITERALS[kind](value)};{tail}")

    def raw(self, line):
        self.members.append(f"    {line}")

    def array(self, kind, name, values, comment="", per_line=4, align=0):
        """An array; coefficient arrays are lowest power first (say so in the comment)."""
        if comment:
            self.note(comment)
        alignment = f"alignas({align}) " if align else ""
        self.members.append(f"    {alignment}static constexpr {kind} {name}[{len(values)}] = {{")
        literal = LITERALS[kind]
        for i in range(0, len(values), per_line):
            self.members.append("        " + " ".join(f"{literal(v)}," for v in values[i:i + per_line]))
        self.members.append("    };")

    def coefficients(self, kind, name, values, comment):
        """c[i] multiplies the i-th power (lowest first); `comment` says of what polynomial."""
        power = f"{name}[i] multiplies the i-th power"
        joined = f"{comment}; {power}"
        self.note(*([joined] if len(joined) <= 92 else [comment + ";", power]))
        self.array(kind, name, values, per_line=1)

    def text(self):
        return "\n".join(self.lines + [f"struct {self.name} {{"] + self.members + ["};", ""])


def level_variant(path, function, level):
    """The run in `path` and its variant of the function's level, or None."""
    if not path.exists():
        return None
    run = json.loads(path.read_text())
    entry = next(f for f in run["functions"] if f["name"] == function)
    variant = next((v for v in entry["variants"] if v.get("level") == level), None)
    return None if variant is None else (run, variant)


def measured(function, level):
    """Where the level's worst error was measured (the committed sweep), and the figure: an
    exhaustive sweep of the level alone (docs/data/accuracy-by-level/, vecmath-ulp --level) where
    there is one, the function's run (docs/data/accuracy/) otherwise."""
    data = ROOT / "docs" / "data"
    alone = level_variant(data / "accuracy-by-level" / f"{function}.json", function, level)
    found = alone if alone and alone[0]["mode"] == "exhaustive" else \
        level_variant(data / "accuracy" / f"{function}.json", function, level)
    if found is None:
        return "not measured yet", "-"
    run, variant = found
    scope = "all 2^32 inputs" if run["mode"] == "exhaustive" else "a sample"
    ulp = float(variant["max_ulp"])
    worst = f"{ulp:.3f} ULP at x = {variant['worst_input_bits']}"
    if level == 2:
        relative = float(variant["max_relative"])
        worst = f"relative 2^{math.log2(relative):.2f}" if relative > 0 else "exact"
    return f"measured over {scope} on {run['cpu']}", worst


def level_heading(function, level, *lines):
    """The comment heading a level's block: its method, then its measured worst error."""
    where, worst = measured(function, level)
    heading = [f"{function} level {level} ({LEVEL_NAMES[level]}): {lines[0]}", *lines[1:]]
    figure = f"Worst error, {where}: {worst}."
    return heading + ([figure] if len(figure) <= 96 else [f"Worst error, {where}:", f"{worst}."])


def write_header(relative_path, script, blocks, includes=("cstdint",), preamble=()):
    """Writes a generated header of `blocks` (Block objects or text) in vecmath::tables."""
    out = [f"// generated by {script}; do not edit", "#pragma once", ""]
    out += [f"#include <{name}>" for name in includes] + ["", "namespace vecmath::tables {", ""]
    out += list(preamble)
    for block in blocks:
        out.append(block.text() if isinstance(block, Block) else block)
    out += ["}  // namespace vecmath::tables", ""]
    (ROOT / relative_path).write_text("\n".join(out))
