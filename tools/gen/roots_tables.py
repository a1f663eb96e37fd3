#!/usr/bin/python3
"""Computes the constants and tables of the reciprocal and root functions (inv, sqrt, invsqrt,
cbrt, invcbrt) and writes src/tables/roots_tables.h.

Minimax coefficients come from Sollya's fpminimax, tables from mpmath at 200 bits, each value
rounded once to the format it is stored in. Every accuracy level gets its own block, also where
two levels hold the same values. Run from anywhere: /usr/bin/python3 tools/gen/roots_tables.py
"""
import mpmath
from mpmath import mp, mpf

from common import Block, double, fpminimax, level_heading, single, single_bits, write_header

# The tables were computed at 200 bits (and the exponents of the fits written at its 60 digits).
mp.prec = 200
SCRIPT = "tools/gen/roots_tables.py"
LEVELS = (2, 1, 0)


def absolute_fit(function, monomials, fmt, low, high):
    """fpminimax coefficients (in monomial order) in absolute error."""
    return fpminimax(function, monomials, fmt, low, high, error="absolute")[0]


# --- inv has no constants beyond those of its formulas.

# --- sqrt: the special-value routine's seed table T, 1/sqrt(m2) at the midpoint of each of the
# 256 intervals of m2 = m (p = 0) and m2 = 2m (p = 1), m in [1, 2) cut by its 8 leading bits.
def sqrt_seed():
    return [double(1 / mpmath.sqrt(mpf(2) ** p * (1 + (mpf(f) + mpf(1) / 2) / 256)))
            for p in (0, 1) for f in range(256)]


# sqrt level 1: sqrt(x) = x y0 (1 + e)^(-1/2) with e = x y0^2 - 1, formed almost exactly, within
# [-2^-10, 2^-10] like invsqrt's; e*(c1 + c2 e) approximates (1 + e)^(-1/2) - 1 there.
SQRT_A1 = absolute_fit("(1 + x)^(-1/2) - 1", [1, 2], "single", "-2^-10", "2^-10")


# --- invsqrt.
# Level 1: e = y0^2 x - 1 is formed almost exactly from the unrounded seed y0, whose relative
# error of at most 1.5 * 2^-12 keeps e within [-2^-10, 2^-10]; e*(c1 + c2 e + c3 e^2)
# approximates (1 + e)^(-1/2) - 1 there.
INVSQRT_A1 = absolute_fit("(1 + x)^(-1/2) - 1", [1, 2, 3], "single", "-2^-10", "2^-10")
# Level 0: one Newton step y0 (3 - x y0^2) / 2, as e = x y0 y0 - A, r = e * (y0 B).
NEWTON_A, NEWTON_B = 3.0, -0.5
# The routine: U[j + 32p] = 1/sqrt((1 + j/32) 2^p); w = 1 - y0^2 l is then at most 1/64 in
# magnitude, and w^2 Q(w) approximates (1 - w)^(-1/2) - 1 - w/2 to double precision.
def invsqrt_seed():
    return [double(1 / mpmath.sqrt(mpf(2) ** (k // 32) * (1 + mpf(k % 32) / 32)))
            for k in range(64)] + [0.5]


INVSQRT_Q = absolute_fit("(1 - x)^(-1/2) - 1 - x/2", range(2, 9), "double", "-1/60", "1/60")
# Rounds l - 1 (1 <= l < 2) to a multiple of 1/32: l + (2^47 - 1) lies in [2^47, 2^48), whose
# spacing is 2^-5, and its low bits count the 32nds.
SHIFTER_32NDS = 2.0 ** 47 - 1
VELTKAMP = 2.0 ** 27 + 1


# --- cbrt and invcbrt: for m in column j (its 5 leading fraction bits), c_j = 1 + j/32 + 1/64,
# R_j = -1/c_j, and row rho of the root table holds (2^rho c_j)^(1/3) or its reciprocal.
def columns():
    return [1 + mpf(j) / 32 + mpf(1) / 64 for j in range(32)]


def reciprocal_table():
    return [single(-1 / c) for c in columns()]


def root_table(exponent, pairs):
    values = []
    for rho in range(3):
        for c in columns():
            t = (mpf(2) ** rho * c) ** exponent
            hi = single(t)
            values += [hi, single(t - mpf(hi))] if pairs else [hi]
    return values


def correction(exponent, degree):
    """Single coefficients p0.. of P, r P(r) ~ (1 + r)^exponent - 1 on |r| <= 1/64."""
    return absolute_fit(f"(1 + x)^({exponent}) - 1", range(1, degree + 2), "single", "-1/64",
                        "1/64")


CBRT_DEGREE = {0: 1, 1: 3}
INVCBRT_DEGREE = {0: 2, 1: 3}


# The reciprocal-cube-root routine: entry 32 rho + i = (2^rho (1 + i/32))^(-1/3); the residual w
# stays within 2^-6, and w^2 Q(w) approximates (1 - w)^(-1/3) - 1 - w/3 to double precision.
def invcbrt_special_table():
    return [double((mpf(2) ** (k // 32) * (1 + mpf(k % 32) / 32)) ** (-mpf(1) / 3))
            for k in range(96)] + [0.5]


INVCBRT_Q = absolute_fit("(1 - x)^(-1/3) - 1 - x/3", range(2, 9), "double", "-1/60", "1/60")
THIRD = double(mpf(1) / 3)
THIRD_REMAINDER = double(mpf(1) / 3 - mpf(THIRD))


# --- inv: beyond 2^126 (1 - 3 2^-13) the approximation of 1/x, less its error of 1.5 2^-12, could
# be subnormal, which the processor returns as zero: those magnitudes go to the routine.
INV_VECTOR_BOUND = single(mpf(2) ** 126 * (1 - 3 * mpf(2) ** -13))


def inv_block(level, method):
    block = Block(f"inv_a{level}", *level_heading("inv", level, method))
    if level != 1:
        block.note("Ordinary lanes: 2^-126 <= |x| <= 2^126 (1 - 3 2^-13), tested as")
        block.note("(bits(x) - bits(2^-126)) AND 0x7FFFFFFF <= bound.")
        block.scalar("int32_t", "bound", single_bits(INV_VECTOR_BOUND) - 0x00800000)
    return block


def sqrt_block(level):
    methods = {2: "r = x y0.", 0: "one Newton step, r = s + (s_err - s eps)/2.",
               1: "r = s + (s_err + s e P(e)), e = x y0^2 - 1 formed almost exactly."}
    block = Block(f"sqrt_a{level}", *level_heading("sqrt", level, methods[level]))
    if level == 1:
        block.coefficients("float", "c", [0.0] + SQRT_A1,
                           "P(e) = c[1] + c[2] e, e P(e) ~ (1 + e)^(-1/2) - 1 on |e| <= 2^-10 "
                           "(c[0] unused)")
    block.note("Special routine: seeds 1/sqrt(m2) over the 512 intervals of m2, the split factor.")
    block.array("double", "special_seed", sqrt_seed(), align=64)
    block.scalar("double", "special_split", VELTKAMP)
    return block


def invsqrt_block(level):
    methods = {1: "r = y0 + y0 (e P(e)), e = y0^2 x - 1 formed almost exactly.",
               0: "one Newton step, r = y0 (3 - x y0^2) / 2, also serving level 2."}
    block = Block(f"invsqrt_a{level}", *level_heading("invsqrt", level, methods[level]))
    if level == 1:
        block.coefficients("float", "c", [0.0] + INVSQRT_A1,
                           "P(e) = c[1] + c[2] e + c[3] e^2, e P(e) ~ (1 + e)^(-1/2) - 1 on "
                           "|e| <= 2^-10 (c[0] unused)")
    else:
        block.scalar("float", "newton_a", NEWTON_A)
        block.scalar("float", "newton_b", NEWTON_B)
    block.note("Special routine: seeds 1/sqrt(l_j), Q, the 32nds shifter and the split factor.")
    block.array("double", "special_seed", invsqrt_seed(), align=64)
    block.coefficients("double", "special_q", INVSQRT_Q, "Q(w), w^2 Q(w) ~ (1 - w)^(-1/2) - 1 - w/2")
    block.scalar("double", "special_shifter", SHIFTER_32NDS)
    block.scalar("double", "special_split", VELTKAMP)
    return block


def cube_root_block(fn, exponent, degree, level):
    methods = {0: "A + P(r) (r A).", 1: "A + (A_lo + P(r) (r A))."}
    block = Block(f"{fn}_a{level}", *level_heading(fn, level, methods[level]))
    block.array("float", "reciprocal", reciprocal_table(), "-1/c_j of the 32 columns", align=64)
    block.array("float", "root", root_table(exponent, level == 1),
                "(2^rho c_j)^(" + ("1" if exponent > 0 else "-1") + "/3) by rho and j"
                + (", head and tail" if level == 1 else ""), align=64)
    block.coefficients("float", "p", correction(exponent, degree), "P(r), r P(r) ~ (1 + r)^e - 1")
    if fn == "cbrt":
        block.note("Special routine (single precision, the level-1 method):")
        block.array("float", "special_reciprocal", reciprocal_table(), align=64)
        block.array("float", "special_root", root_table(exponent, True), align=64)
        block.coefficients("float", "special_p", correction(exponent, 3), "P(r)")
    else:
        block.note("Special routine (double): seeds, Q, 1/3 as a double and its remainder, the",
                   "32nds shifter and the split factor.")
        block.array("double", "special_table", invcbrt_special_table(), align=64)
        block.coefficients("double", "special_q", INVCBRT_Q,
                           "Q(w), w^2 Q(w) ~ (1 - w)^(-1/3) - 1 - w/3")
        block.scalar("double", "special_third", THIRD)
        block.scalar("double", "special_q1", THIRD_REMAINDER)
        block.scalar("double", "special_shifter", SHIFTER_32NDS)
        block.scalar("double", "special_split", VELTKAMP)
    return block


def main():
    blocks = [inv_block(2, "the approximation y0."),
              inv_block(0, "one Newton step, r = y0 + y0 (1 - x y0)."),
              inv_block(1, "the correctly rounded division 1/x.")]
    blocks += [sqrt_block(level) for level in LEVELS]
    blocks += [invsqrt_block(level) for level in (1, 0)]
    # The cube roots' fast level takes the balanced kernel.
    blocks += [cube_root_block("cbrt", mpf(1) / 3, CBRT_DEGREE[level], level) for level in (1, 0)]
    blocks += [cube_root_block("invcbrt", -mpf(1) / 3, INVCBRT_DEGREE[level], level)
               for level in (1, 0)]
    write_header("src/tables/roots_tables.h", SCRIPT, blocks)


if __name__ == "__main__":
    main()
