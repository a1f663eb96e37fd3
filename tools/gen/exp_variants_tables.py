#!/usr/bin/python3
"""Computes every constant of exp2, exp10 and expm1 and writes src/tables/exp2_tables.h,
src/tables/exp10_tables.h and src/tables/expm1_tables.h, one block per function and level and
one for the special-value routine each function's levels share (its thresholds; the arithmetic
is the double core of scalar_core_tables.py).

  exp2_a2, exp2_a0     2^r on |r| <= 1/2 with 4 and 6 single coefficients (c0 = 1 fixed)
  exp2_a1              the 4-row (hi, lo) table of 2^(j/4) and 2^r - 1 = r (a[1] + ... + a[4] r^3)
                       on |r| <= 1/8
  exp10_a2             10^r on |r| <= log10(2)/2 with 4 single coefficients (c0 = 1 fixed)
  exp10_a0, exp10_a1   the same table and 10^r - 1 = r (a[1] + ... + a[4] r^3) on |r| <= log10(2)/8
  expm1_a2, expm1_a0   e^r - 1 = r (c[0] + c[1] r + ...) on |r| <= ln2/2 with 4 and 6 single
                       coefficients (c0 = 1 fixed)
  expm1_a1             (e^r - 1 - r)/r^2 on |r| <= ln2/2 in double, 6 coefficients

All polynomials from Sollya's fpminimax in relative error; thresholds, splits and tables from
mpmath at 300 bits, each rounded once to its format.

Run from anywhere: /usr/bin/python3 tools/gen/exp_variants_tables.py (needs sollya and mpmath).
Re-running it reproduces the committed files byte for byte.
"""
from mpmath import mp, mpf

from common import (Block, double, f32, fpminimax, head_bits_for, largest_single_below,
                    largest_single_not_above, level_heading, single, single_bits,
                    smallest_single_above, split, write_header)

SCRIPT = "tools/gen/exp_variants_tables.py"
LN2 = mp.log(2)
LOG2_10 = mp.log(10, 2)
LOG10_2 = 1 / LOG2_10
FLT_MAX = (2 - mpf(2) ** -23) * mpf(2) ** 127
SHIFTER = single(mpf(3) * 2 ** 22)  # 1.5 * 2^23: x L + S holds k in its low bits
SHIFTER4 = single(mpf(3) * 2 ** 22 + 508)  # and 4 * 127 below it: j in bits 0-1, 127 + m above


def thresholds(log):
    """T_over, T_under, T_den of a function g(x) = 2^(log(x)) given log = the inverse of its
    growth (log2 for exp2): the largest x with finite g, the smallest with g above +0 and the
    smallest with normal g, for results rounded to nearest single."""
    t_over = largest_single_below(log(FLT_MAX + mpf(2) ** 103))
    t_under = smallest_single_above(log(mpf(2) ** -150))
    t_den = smallest_single_above(log(mpf(2) ** -126 - mpf(2) ** -150))
    return t_over, t_under, t_den


def quiet_range(block, t_hi, t_lo):
    block.note("Quiet range mode: beyond T_hi the result is V, below T_lo it is +0, exactly",
               "what the special routine gives there.")
    block.scalar("float", "T_hi", t_hi)
    block.raw(f"static constexpr float T_lo = {t_lo};")
    block.raw("static constexpr float V = std::numeric_limits<float>::infinity();")


def special_block(name, what, t_over, t_under=None, t_den=None):
    block = Block(name, f"The special-value routine of every {what} level: its range thresholds.")
    block.scalar("double", "T_over", t_over, "largest x with a finite result")
    if t_under is not None:
        block.scalar("double", "T_under", t_under, "smallest x with a result above +0")
        block.scalar("double", "T_den", t_den, "smallest x with a normal result")
    block.scalar("double", "H", 2.0 ** 600, "H*H overflows")
    block.scalar("double", "eps", 2.0 ** -600, "eps*eps underflows to +0")
    return block


def vector_range(block, base, bound):
    """The arguments of the vector formulas: k = round(x log2(base)) from -126 (so that the
    result stays normal: r >= 0 there) to 127 (with 2^r < 2^(1/2), below 2^128)."""
    block.note(f"Vector lanes: lo_bound <= x <= hi_bound, -126 and 127.25 over log2({base}) rounded",
               "inward;")
    block.scalar("float", "lo_bound", -largest_single_not_above(bound))
    block.scalar("float", "hi_bound", largest_single_not_above(mpf(127.25) / mp.log(base, 2)))


def polynomial_level(fn, level, degree, base, log_base, inverse_log2, lo, hi):
    """base^x = 2^k base^r with k the nearest integer to x log2(base), base^r by a polynomial."""
    c, error = fpminimax(f"{base}^x", list(range(1, degree + 1)), "single", f"-({hi})", hi,
                         fixed="1")
    one_part = level == 2 or base == 2  # for exp2 r = x - k is exact
    b = Block(f"{fn}_a{level}", *level_heading(
        fn, level, f"{fn}(x) = 2^k {base}^r, r = x - k C{'' if one_part else '1 - k C2'},",
        f"{base}^r = c[0] + ... + c[{degree}] r^{degree} on |r| <= {lo} (Sollya fpminimax with",
        f"c0 = 1 fixed, relative error {error:.2e})."))
    b.scalar("float", "L", single(inverse_log2), f"log2 {base}")
    b.scalar("float", "S", SHIFTER, "1.5 * 2^23")
    if one_part:
        b.scalar("float", "C", single(log_base(2)))
    else:
        c1, c2 = split(log_base(2), head_bits_for(255, 24), single)
        b.scalar("float", "C1", c1, "k C1 exact for |k| < 256")
        b.scalar("float", "C2", c2)
    b.coefficients("float", "c", [1.0] + c, f"{base}^r")
    return b


def table_level(fn, level, base, log_base, inverse_log2, lo, hi):
    """base^x = 2^m 2^(j/4) base^r with 4m + j the nearest integer to 4x log2(base)."""
    a, error = fpminimax(f"{base}^x", [1, 2, 3, 4], "single", f"-({hi})/4", f"({hi})/4", fixed="1")
    b = Block(f"{fn}_a{level}", *level_heading(
        fn, level, f"{fn}(x) = 2^m 2^(j/4) {base}^r with 4m + j = k, the nearest integer to",
        f"4x log2({base}), {base}^r - 1 = r (a[1] + a[2] r + a[3] r^2 + a[4] r^3) on |r| <= ({lo})/4",
        f"(Sollya fpminimax, relative error {error:.2e}); one rounding at the end."))
    b.scalar("float", "L4", single(4 * inverse_log2), f"4 log2 {base}")
    b.scalar("float", "S4", SHIFTER4, "1.5 * 2^23 + 4 * 127")
    if base == 2:
        b.scalar("float", "C", 0.25, "r = x - k/4, exact")
    else:
        c1, c2 = split(log_base(2) / 4, head_bits_for(511, 24), single)
        b.scalar("float", "C1", c1, "log10(2)/4, head: k C1 exact for |k| < 512")
        b.scalar("float", "C2", c2)
    b.coefficients("float", "a", [0.0] + a, f"({base}^r - 1)/r from a[1] on")
    b.note("Rows j = 0..3 of (2^(j/4) rounded to single, 2^(j/4) / hi - 1), as a vector of the hi",
           "values and a vector of the lo values, lanes 4-7 repeating lanes 0-3 for the in-lane",
           "permutation that looks them up.")
    hi4 = [single(mpf(2) ** (mpf(j) / 4)) for j in range(4)]
    lo4 = [single(mpf(2) ** (mpf(j) / 4) / mpf(h) - 1) for j, h in zip(range(4), hi4)]
    b.raw("alignas(32) static constexpr float vector_table[2][8] = {")
    b.raw("    {" + ", ".join(f32(v) for v in hi4 + hi4) + "},")
    b.raw("    {" + ", ".join(f32(v) for v in lo4 + lo4) + "},")
    b.raw("};")
    return b


def power_levels(fn, base, log_base, inverse_log2, interval, bound, t_over, t_under, methods):
    """The levels of exp2 and exp10: `methods` maps each level to a polynomial degree (levels
    with the polynomial alone) or to "table"."""
    lo, hi = interval
    blocks = []
    for level in (2, 0, 1):
        if methods[level] == "table":
            b = table_level(fn, level, base, log_base, inverse_log2, lo, hi)
        else:
            b = polynomial_level(fn, level, methods[level], base, log_base, inverse_log2, lo, hi)
        vector_range(b, base, bound)
        if base == 2 and methods[level] == "table":
            b.note("and |x| >= 2^-100 (below, r a[1] ~ r ln2 would leave the normal range for the",
                   "tiniest normal x), as a pattern of |x|.")
            b.scalar("int32_t", "tiny", single_bits(2.0 ** -100))
        quiet_range(b, t_over, f32(t_under))
        blocks.append(b)
    return blocks


def write_exp2():
    t_over, t_under, t_den = thresholds(lambda v: mp.log(v, 2))
    blocks = power_levels("exp2", 2, lambda v: mpf(1), mpf(1), ("1/2", "1/2"), mpf(126),
                          t_over, t_under, {2: 3, 0: 5, 1: "table"})
    blocks.append(special_block("exp2_special", "exp2", t_over, t_under, t_den))
    write_header("src/tables/exp2_tables.h", SCRIPT, blocks, includes=("cstdint", "limits"))


def write_exp10():
    t_over, t_under, t_den = thresholds(lambda v: mp.log10(v))
    # The balanced level takes the table too: its error before the one rounding is far below half
    # an ulp, so that 10^0 ... 10^10 come out exact, at little more cost than a polynomial of
    # degree 5.
    blocks = power_levels("exp10", 10, lambda v: mp.log10(v), LOG2_10,
                          ("log10(2)/2", "log10(2)/2"), 126 * LOG10_2, t_over, t_under,
                          {2: 3, 0: "table", 1: "table"})
    special = special_block("exp10_special", "exp10", t_over, t_under, t_den)
    special.scalar("double", "log2_base", double(LOG2_10))
    blocks.append(special)
    write_header("src/tables/exp10_tables.h", SCRIPT, blocks, includes=("cstdint", "limits"))


def write_expm1():
    t_over = largest_single_below(mp.log(FLT_MAX + mpf(2) ** 103 + 1))
    blocks = []
    for level, degree in ((2, 3), (0, 5)):
        c, error = fpminimax("expm1(x)/x", list(range(1, degree + 1)), "single", "-log(2)/2",
                             "log(2)/2", fixed="1")
        b = Block(f"expm1_a{level}", *level_heading(
            "expm1", level, "e^x - 1 = 2^k (e^r - 1) + (2^k - 1), e^r - 1 = r (c[0] + c[1] r + ...",
            f"+ c[{degree}] r^{degree}) on |r| <= ln2/2 (Sollya fpminimax with c0 = 1 fixed, relative",
            f"error {error:.2e})."))
        b.scalar("float", "L", single(1 / LN2), "log2 e")
        b.scalar("float", "S", SHIFTER, "1.5 * 2^23")
        if level == 2:
            b.scalar("float", "C", single(LN2))
        else:
            c1, c2 = split(LN2, head_bits_for(255, 24), single)
            b.scalar("float", "C1", c1, "k C1 exact for |k| < 256")
            b.scalar("float", "C2", c2)
        b.coefficients("float", "c", [1.0] + c, "(e^r - 1)/r")
        blocks.append(b)
    p, error = fpminimax("expm1(x)", [2, 3, 4, 5, 6, 7], "D", "-log(2)/2", "log(2)/2", fixed="x")
    b = Block("expm1_a1", *level_heading(
        "expm1", 1, "in double, four lanes at a time: e^x - 1 = 2^k (e^r - 1) + (2^k - 1),",
        "r = x - k ln2, e^r - 1 = r + r^2 (p[0] + ... + p[5] r^5) on |r| <= ln2/2 (Sollya",
        f"fpminimax, relative error {error:.2e}), rounded once to single."))
    b.scalar("double", "L", double(1 / LN2), "log2 e")
    b.scalar("double", "S", double(mpf(3) * 2 ** 51), "1.5 * 2^52")
    b.scalar("double", "C", double(LN2), "ln 2")
    b.coefficients("double", "p", p, "(e^r - 1 - r)/r^2")
    blocks.append(b)
    for b in blocks:
        b.note("Vector lanes: 2^-25 <= |x| <= 126 ln2 rounded down, as patterns of |x|: below,",
               "the result is x itself (and zeros keep their sign); beyond, k leaves [-126, 126].")
        b.scalar("int32_t", "tiny", single_bits(2.0 ** -25))
        b.scalar("int32_t", "bound", single_bits(largest_single_not_above(126 * LN2)))
        quiet_range(b, t_over, "-std::numeric_limits<float>::infinity()")
    special = special_block("expm1_special", "expm1", t_over)
    special.note("e^x - 1 from the double exponential where |x| >= small, where the subtraction",
                 "costs at most 2^-8 of its relative accuracy; below, the core's own e^r - 1.")
    special.scalar("double", "small", 2.0 ** -8)
    special.scalar("double", "T_far", -(2.0 ** 7), "below, e^x - 1 is -1 + (below 2^-184)")
    special.scalar("double", "log2_e", double(1 / LN2))
    special.scalar("double", "one", 1.0)
    blocks.append(special)
    write_header("src/tables/expm1_tables.h", SCRIPT, blocks, includes=("cstdint", "limits"))


write_exp2()
write_exp10()
write_expm1()
