#!/usr/bin/python3
"""Computes every constant and table of the exponential and writes src/tables/exp_tables.h.

Minimax polynomials come from Sollya's fpminimax; everything else (log2 e, the splits of ln 2,
the tables of 2^(j/4) and 2^(j/64), the range thresholds) from mpmath at 300 bits, each rounded
once to its format. One block per accuracy level:

  exp_a2   degree-3 vector polynomial on |r| <= ln2/2, and the single-precision special routine
  exp_a0   degree-5 vector polynomial on |r| <= ln2/2, and the single-precision special routine
  exp_a1   the 4-row (hi, lo) vector table with a2..a4 on |r| <= ln2/8, and the double-precision
           special routine with its 64-row table and e0..e4 on |r| <= ln2/128

Run from anywhere: /usr/bin/python3 tools/gen/exp_tables.py (needs sollya on PATH and mpmath).
Re-running it reproduces the committed file byte for byte.
"""
from mpmath import mp, mpf

from common import (Block, double, f32, fpminimax, head_bits_for, largest_single_below,
                    largest_single_not_above, level_heading, next_single, powers_of_two_rows,
                    single, single_bits, smallest_single_above, split, write_header)

SCRIPT = "tools/gen/exp_tables.py"
LN2 = mp.log(2)
LOG2E = 1 / LN2


# ---- range thresholds of single-precision results ---------------------------------------------

FLT_MAX = (2 - mpf(2) ** -23) * mpf(2) ** 127
# e^x rounds to +inf at and beyond the midpoint between FLT_MAX and 2^128.
T_OVER = largest_single_below(mp.log(FLT_MAX + mpf(2) ** 103))
# e^x rounds to +0 at and below 2^-150, half the smallest subnormal (the tie goes to even, +0).
T_UNDER = smallest_single_above(mp.log(mpf(2) ** -150))
# e^x rounds to the smallest normal 2^-126 from the midpoint below it, 2^-126 - 2^-150, upward.
T_DEN = smallest_single_above(mp.log(mpf(2) ** -126 - mpf(2) ** -150))
# Largest single not above 126 ln 2: every non-special lane of the vector formulas has
# |k| <= 126 (4k <= 504 at level 1), so rebuilding 2^k never leaves the normal range.
VECTOR_BOUND = largest_single_not_above(126 * LN2)

assert mp.exp(T_OVER) < FLT_MAX + mpf(2) ** 103 <= mp.exp(next_single(T_OVER, 1))
assert mp.exp(next_single(T_UNDER, -1)) <= mpf(2) ** -150 < mp.exp(T_UNDER)


# ---- the blocks --------------------------------------------------------------------------------

HALF_LN2 = ("-log(2)/2", "log(2)/2")
SHIFTER = single(mpf(3) * 2 ** 22)  # 1.5 * 2^23: x L + S holds k in its low bits


def minimax(function, monomials, fmt, interval, fixed):
    """fpminimax in relative error on a symmetric interval, and that error."""
    return fpminimax(function, monomials, fmt, *interval, fixed=fixed)


def vector_bound_and_quiet_range(block, bound_kind):
    block.note("Special lanes: |x| beyond 126 ln2 rounded down, infinities and NaNs.")
    if bound_kind == "int32_t":
        block.scalar("int32_t", "bound", single_bits(VECTOR_BOUND))
    else:
        block.scalar("float", "T1", VECTOR_BOUND)
    block.note("Quiet range mode: beyond T_hi the result is V, below T_lo it is +0, exactly what",
               "the special routine gives there.")
    block.scalar("float", "T_hi", T_OVER)
    block.scalar("float", "T_lo", T_UNDER)
    block.raw("static constexpr float V = std::numeric_limits<float>::infinity();")


def single_routine(block):
    """The special routine of levels 2 and 0 (one copy per level)."""
    # |k| stays below 2^8 in the routine (x from T_under to T_over, k up to 150).
    c1, c2 = split(LN2, head_bits_for(255, 24), single)
    b, b_error = minimax("exp(x)", [2, 3, 4, 5], "single", HALF_LN2, "1 + x")
    block.note("Special routine: thresholds, and x = k ln2 + r with k*C1 exact for |k| < 256.")
    block.scalar("float", "T_over", T_OVER, "largest x with finite e^x")
    block.scalar("float", "T_under", T_UNDER, "smallest x with e^x above +0")
    block.scalar("float", "T_den", T_DEN, "smallest x with normal e^x")
    block.scalar("float", "H", 2.0 ** 100, "H*H overflows")
    block.scalar("float", "eps", 2.0 ** -100, "eps*eps underflows to +0")
    block.scalar("float", "C1", c1)
    block.scalar("float", "C2", c2)
    block.coefficients("float", "b", [1.0, 1.0] + b,
                       f"e^r on |r| <= ln2/2, b[0] = b[1] = 1 fixed (Sollya fpminimax, relative "
                       f"error {b_error:.2e})")
    block.scalar("float", "two", 2.0)
    block.scalar("float", "two_m60", 2.0 ** -60)


# Level 2. c0 = 1 is kept exact so that e^0 = 1 exactly, for a relative error of 2^-13.3
# instead of the 2^-13.7 of a free c0, far inside the level's 2^-11.
c, c_error = minimax("exp(x)", [1, 2, 3], "single", HALF_LN2, "1")
a2 = Block("exp_a2", *level_heading(
    "exp", 2, "e^x = 2^k e^r, r = x - k C, e^r = c[0] + c[1] r + c[2] r^2 + c[3] r^3 on",
    f"|r| <= ln2/2 (Sollya fpminimax with c0 = 1 fixed, relative error {c_error:.2e})."))
a2.scalar("float", "L", single(LOG2E), "log2 e")
a2.scalar("float", "S", SHIFTER, "1.5 * 2^23: x L + S holds k in its low bits")
a2.scalar("float", "C", single(LN2), "ln 2")
a2.coefficients("float", "c", [1.0] + c, "e^r")
vector_bound_and_quiet_range(a2, "int32_t")
single_routine(a2)

# Level 0. With c0 = 1 kept exact the relative error is smaller than with a free c0, which rounds
# to 1 + 2^-23 as a single, and e^0 is exactly 1.
c, c_error = minimax("exp(x)", [1, 2, 3, 4, 5], "single", HALF_LN2, "1")
a0 = Block("exp_a0", *level_heading(
    "exp", 0, "as level 2 with r = (x - k C1) - k C2 (the routine's split of ln 2) and",
    f"e^r = c[0] + ... + c[5] r^5 on |r| <= ln2/2 (Sollya fpminimax with c0 = 1 fixed, relative",
    f"error {c_error:.2e})."))
a0.scalar("float", "L", single(LOG2E), "log2 e")
a0.scalar("float", "S", SHIFTER, "1.5 * 2^23")
a0.coefficients("float", "c", [1.0] + c, "e^r")
vector_bound_and_quiet_range(a0, "int32_t")
single_routine(a0)

# Level 1, vector part.
a, a_error = minimax("exp(x)", [2, 3, 4], "single", ("-log(2)/8", "log(2)/8"), "1 + x")
# 4x log2 e reaches 504 in magnitude on the vector path: 9 bits for k.
v1, v2 = split(LN2 / 4, head_bits_for(511, 24), single)
hi4 = [single(mpf(2) ** (mpf(j) / 4)) for j in range(4)]
lo4 = [single(mpf(2) ** (mpf(j) / 4) / mpf(h) - 1) for j, h in zip(range(4), hi4)]
a1 = Block("exp_a1", *level_heading(
    "exp", 1, "e^x = 2^m 2^(j/4) e^r with 4m + j = k, the nearest integer to 4x log2 e,",
    "r = (x - k C1) - k C2 and e^r = 1 + r + a[2] r^2 + a[3] r^3 + a[4] r^4 on |r| <= ln2/8",
    f"(Sollya fpminimax with 1 + r fixed, relative error {a_error:.2e})."))
a1.scalar("float", "L4", single(4 * LOG2E), "4 log2 e")
a1.note("1.5 * 2^23 + 4 * 127: the low bits of x L4 + S4 hold j in bits 0-1, 127 + m above.")
a1.scalar("float", "S4", single(mpf(3) * 2 ** 22 + 508))
a1.scalar("float", "C1", v1, "ln2/4, head: k C1 exact for |k| < 512")
a1.scalar("float", "C2", v2)
a1.coefficients("float", "a", [1.0, 1.0] + a, "e^r, a[0] = a[1] = 1 fixed")
vector_bound_and_quiet_range(a1, "float")
a1.note("Rows j = 0..3 of (2^(j/4) rounded to single, 2^(j/4) / hi - 1), as a vector of the hi",
        "values and a vector of the lo values, lanes 4-7 repeating lanes 0-3 for the in-lane",
        "permutation that looks them up.")
a1.raw("alignas(32) static constexpr float vector_table[2][8] = {")
a1.raw("    {" + ", ".join(f32(v) for v in hi4 + hi4) + "},")
a1.raw("    {" + ", ".join(f32(v) for v in lo4 + lo4) + "},")
a1.raw("};")
# Level 1, special routine.
e, e_error = minimax("expm1(x)", [2, 3, 4, 5, 6], "D", ("-log(2)/128", "log(2)/128"), "x")
# k = nearest integer to 64 x log2 e: |k| < 2^14 from T_under to T_over.
s1, s2 = split(LN2 / 64, head_bits_for(2 ** 14 - 1, 53), double)
a1.note("Special routine, in double: x = (64m + j) ln2/64 + r, e^r - 1 = r + r^2 (e[0] + e[1] r",
        f"+ ... + e[4] r^4) on |r| <= ln2/128 (Sollya fpminimax with r fixed, relative error",
        f"{e_error:.2e}), 2^(j/64) from the 64-row table.")
a1.scalar("double", "T_over", T_OVER)
a1.scalar("double", "T_under", T_UNDER)
a1.scalar("double", "T_den", T_DEN)
a1.scalar("double", "H", 2.0 ** 600, "H*H overflows")
a1.scalar("double", "eps", 2.0 ** -600, "eps*eps underflows to +0")
a1.scalar("double", "L64", double(64 * LOG2E), "64 log2 e")
a1.scalar("double", "S64", double(mpf(3) * 2 ** 51), "1.5 * 2^52")
a1.scalar("double", "C1_64", s1, "ln2/64, head: k C1 exact for |k| < 2^14")
a1.scalar("double", "C2_64", s2)
a1.coefficients("double", "e", e, "(e^r - 1 - r)/r^2")
a1.scalar("double", "one", 1.0)
a1.note("Splits a sum into a head of 53 - 27 = 26 bits and the rest (Sigma + Sigma K - Sigma K).")
a1.scalar("double", "K", 2.0 ** 27)
a1.scalar("double", "two_m60", 2.0 ** -60)
a1.note("Rows j = 0..63 of (hi, lo): hi = 2^(j/64) rounded to double, 2^(j/64) = hi (1 + lo).")
a1.array("double", "scalar_table", powers_of_two_rows(64, double), per_line=2, align=64)

write_header("src/tables/exp_tables.h", SCRIPT, [a2, a0, a1], includes=("cstdint", "limits"))
