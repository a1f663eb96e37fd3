#!/usr/bin/python3
"""Computes the constants and tables of the reciprocal and root functions (inv, sqrt, invsqrt,
cbrt, invcbrt) and writes src/tables/roots_tables.h.

Minimax coefficients come from Sollya's fpminimax, tables from mpmath at 200 bits, each value
rounded once to the format it is stored in. Every accuracy level gets its own block, also where
two levels hold the same values. Run from anywhere: /usr/bin/python3 tools/gen/roots_tables.py
"""
import os
import subprocess
import tempfile

import mpmath
from mpmath import mp, mpf

mp.prec = 200
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
OUTPUT = os.path.join(ROOT, "src", "tables", "roots_tables.h")


def to_single(x):
    """x rounded once to nearest single (24-bit significand; the values here are all normal)."""
    with mpmath.workprec(24):
        return float(+mpf(x))


def to_double(x):
    with mpmath.workprec(53):
        return float(+mpf(x))


def hex_literal(v):
    """Exact hexadecimal literal without the trailing zero digits of the fraction."""
    mantissa, exponent = v.hex().split("p")
    mantissa = mantissa.rstrip("0").rstrip(".")
    return f"{mantissa}p{exponent}"


def single_literal(v):
    return hex_literal(v) + "f"


def double_literal(v):
    return hex_literal(v)


def fpminimax(function, monomials, fmt, low, high):
    """Coefficients (in monomial order) of Sollya's fpminimax polynomial, absolute error."""
    script = f"""prec = 300!;
verbosity = 0!;
f = {function};
p = fpminimax(f, [|{", ".join(map(str, monomials))}|], [|{fmt}...|], [{low}; {high}], absolute);
display = hexadecimal!;
{"".join(f"print(coeff(p, {k}));" for k in monomials)}
quit;
"""
    with tempfile.NamedTemporaryFile("w", suffix=".sol", delete=False) as f:
        f.write(script)
        path = f.name
    try:
        out = subprocess.run(["sollya", path], capture_output=True, text=True, check=True).stdout
    finally:
        os.unlink(path)
    values = [float.fromhex(line.strip()) for line in out.split("\n") if line.strip()]
    assert len(values) == len(monomials), out
    return values


def array(kind, name, values, literal, per_line=4, align=64):
    body = ",\n".join(
        "    " + ", ".join(literal(v) for v in values[i:i + per_line])
        for i in range(0, len(values), per_line))
    return f"alignas({align}) inline constexpr {kind} {name}[{len(values)}] = {{\n{body},\n}};\n"


def scalar(kind, name, value, literal):
    return f"inline constexpr {kind} {name} = {literal(value)};\n"


LEVELS = (2, 1, 0)

# --- inv has no constants beyond those of its formulas.

# --- sqrt: the special-value routine's seed table T, 1/sqrt(m2) at the midpoint of each of the
# 256 intervals of m2 = m (p = 0) and m2 = 2m (p = 1), m in [1, 2) cut by its 8 leading bits.
def sqrt_seed():
    return [to_double(1 / mpmath.sqrt(mpf(2) ** p * (1 + (mpf(f) + mpf(1) / 2) / 256)))
            for p in (0, 1) for f in range(256)]


# sqrt level 1: sqrt(x) = x y0 (1 + e)^(-1/2) with e = x y0^2 - 1, formed almost exactly, within
# [-2^-10, 2^-10] like invsqrt's; e*(c1 + c2 e) approximates (1 + e)^(-1/2) - 1 there.
SQRT_A1 = fpminimax("(1 + x)^(-1/2) - 1", [1, 2], "single", "-2^-10", "2^-10")


# --- invsqrt.
# Level 1: e = y0^2 x - 1 is formed almost exactly from the unrounded seed y0, whose relative
# error of at most 1.5 * 2^-12 keeps e within [-2^-10, 2^-10]; e*(c1 + c2 e + c3 e^2)
# approximates (1 + e)^(-1/2) - 1 there.
INVSQRT_A1 = fpminimax("(1 + x)^(-1/2) - 1", [1, 2, 3], "single", "-2^-10", "2^-10")
# Level 0: one Newton step y0 (3 - x y0^2) / 2, as e = x y0 y0 - A, r = e * (y0 B).
NEWTON_A, NEWTON_B = 3.0, -0.5
# The routine: U[j + 32p] = 1/sqrt((1 + j/32) 2^p); w = 1 - y0^2 l is then at most 1/64 in
# magnitude, and w^2 Q(w) approximates (1 - w)^(-1/2) - 1 - w/2 to double precision.
def invsqrt_seed():
    return [to_double(1 / mpmath.sqrt(mpf(2) ** (k // 32) * (1 + mpf(k % 32) / 32)))
            for k in range(64)] + [0.5]


INVSQRT_Q = fpminimax("(1 - x)^(-1/2) - 1 - x/2", range(2, 9), "double", "-1/60", "1/60")
# Rounds l - 1 (1 <= l < 2) to a multiple of 1/32: l + (2^47 - 1) lies in [2^47, 2^48), whose
# spacing is 2^-5, and its low bits count the 32nds.
SHIFTER_32NDS = 2.0 ** 47 - 1
VELTKAMP = 2.0 ** 27 + 1


# --- cbrt and invcbrt: for m in column j (its 5 leading fraction bits), c_j = 1 + j/32 + 1/64,
# R_j = -1/c_j, and row rho of the root table holds (2^rho c_j)^(1/3) or its reciprocal.
def columns():
    return [1 + mpf(j) / 32 + mpf(1) / 64 for j in range(32)]


def reciprocal_table():
    return [to_single(-1 / c) for c in columns()]


def root_table(exponent, pairs):
    values = []
    for rho in range(3):
        for c in columns():
            t = (mpf(2) ** rho * c) ** exponent
            hi = to_single(t)
            values += [hi, to_single(t - mpf(hi))] if pairs else [hi]
    return values


def correction(exponent, degree):
    """Single coefficients p0.. of P, r P(r) ~ (1 + r)^exponent - 1 on |r| <= 1/64."""
    return fpminimax(f"(1 + x)^({exponent}) - 1", range(1, degree + 2), "single", "-1/64",
                     "1/64")


CBRT_DEGREE = {2: 0, 0: 1, 1: 3}
INVCBRT_DEGREE = {2: 0, 0: 2, 1: 3}


# The reciprocal-cube-root routine: entry 32 rho + i = (2^rho (1 + i/32))^(-1/3); the residual w
# stays within 2^-6, and w^2 Q(w) approximates (1 - w)^(-1/3) - 1 - w/3 to double precision.
def invcbrt_special_table():
    return [to_double((mpf(2) ** (k // 32) * (1 + mpf(k % 32) / 32)) ** (-mpf(1) / 3))
            for k in range(96)] + [0.5]


INVCBRT_Q = fpminimax("(1 - x)^(-1/3) - 1 - x/3", range(2, 9), "double", "-1/60", "1/60")
THIRD = to_double(mpf(1) / 3)
THIRD_REMAINDER = to_double(mpf(1) / 3 - mpf(THIRD))


def main():
    out = ["// Generated by tools/gen/roots_tables.py; do not edit.\n",
           "#pragma once\n\n#include <cstdint>\n\nnamespace vecmath::tables {\n"]
    sq = sqrt_seed()
    for level in LEVELS:
        out.append(f"\n// sqrt, level {level}: seeds 1/sqrt(m2) of the special-value routine.\n")
        if level == 1:
            for k, c in enumerate(SQRT_A1, 1):
                out.append(scalar("float", f"sqrt_a1_c{k}", c, single_literal))
        out.append(array("double", f"sqrt_a{level}_special_seed", sq, double_literal))
        out.append(scalar("double", f"sqrt_a{level}_special_split", VELTKAMP, double_literal))

    for level in (1, 0):
        out.append(f"\n// invsqrt, level {level}.\n")
        if level == 1:
            for k, c in enumerate(INVSQRT_A1, 1):
                out.append(scalar("float", f"invsqrt_a1_c{k}", c, single_literal))
        else:
            out.append(scalar("float", "invsqrt_a0_newton_a", NEWTON_A, single_literal))
            out.append(scalar("float", "invsqrt_a0_newton_b", NEWTON_B, single_literal))
        out.append(array("double", f"invsqrt_a{level}_special_seed", invsqrt_seed(),
                         double_literal))
        out.append(array("double", f"invsqrt_a{level}_special_q", INVSQRT_Q, double_literal))
        out.append(scalar("double", f"invsqrt_a{level}_special_shifter", SHIFTER_32NDS,
                          double_literal))
        out.append(scalar("double", f"invsqrt_a{level}_special_split", VELTKAMP, double_literal))

    for fn, exponent, degrees in (("cbrt", mpf(1) / 3, CBRT_DEGREE),
                                  ("invcbrt", -mpf(1) / 3, INVCBRT_DEGREE)):
        for level in LEVELS:
            out.append(f"\n// {fn}, level {level}.\n")
            pairs = level == 1
            out.append(array("float", f"{fn}_a{level}_reciprocal", reciprocal_table(),
                             single_literal))
            out.append(array("float", f"{fn}_a{level}_root", root_table(exponent, pairs),
                             single_literal))
            out.append(array("float", f"{fn}_a{level}_p",
                             correction(exponent, degrees[level]), single_literal, align=16))
            if fn == "cbrt":
                out.append(array("float", f"cbrt_a{level}_special_reciprocal", reciprocal_table(),
                                 single_literal))
                out.append(array("float", f"cbrt_a{level}_special_root", root_table(exponent, True),
                                 single_literal))
                out.append(array("float", f"cbrt_a{level}_special_p", correction(exponent, 3),
                                 single_literal, align=16))
            else:
                out.append(array("double", f"invcbrt_a{level}_special_table",
                                 invcbrt_special_table(), double_literal))
                out.append(array("double", f"invcbrt_a{level}_special_q", INVCBRT_Q,
                                 double_literal))
                out.append(scalar("double", f"invcbrt_a{level}_special_third", THIRD,
                                  double_literal))
                out.append(scalar("double", f"invcbrt_a{level}_special_q1", THIRD_REMAINDER,
                                  double_literal))
                out.append(scalar("double", f"invcbrt_a{level}_special_shifter", SHIFTER_32NDS,
                                  double_literal))
                out.append(scalar("double", f"invcbrt_a{level}_special_split", VELTKAMP,
                                  double_literal))
    out.append("\n}  // namespace vecmath::tables\n")
    with open(OUTPUT, "w") as f:
        f.write("".join(out))


if __name__ == "__main__":
    main()
