#!/usr/bin/python3
"""Computes every constant and table of the natural and common logarithms and writes
src/tables/ln_tables.h and src/tables/log10_tables.h, one block per function and level.

Minimax polynomials come from Sollya's fpminimax (relative error); the tables, the splits of
ln 2 and log10 2 and the bounds from mpmath at 300 bits, each rounded once to its format.

  ln_a2, ln_a0, ln_a1     (ln(1+f) - f)/f^2 on [-1/3, 1/3] with 4, 7 and 9 single coefficients,
                          ln 2 whole (levels 2, 0) or as head + tail (level 1); the double
                          special routine: Q of degree 6 and the 65-row table.
  log10_a2, log10_a0      log10(1+f)/f on [-1/3, 1/3] with 5 and 9 single coefficients.
  log10_a1                the 112-row table addressed by the pattern of n, d1..d3 on the reduced
                          argument; the rows that serve arguments next to 1 are tuned (below).
  every log10 level       the single special routine: Q of degree 7 and the 65-row table.

Run from anywhere: /usr/bin/python3 tools/gen/log_tables.py (needs sollya on PATH and mpmath).
Re-running it reproduces the committed files byte for byte.
"""
import math
from fractions import Fraction

from mpmath import mp, mpf

from common import (Block, double, f32, f64, fpminimax, level_heading, round_fraction, rounded,
                    single, single_bits, single_from_bits, sollya, write_header)

SCRIPT = "tools/gen/log_tables.py"

LN2 = mp.log(2)
LN10 = mp.log(10)
LOG10_2 = LN2 / LN10


def on_grid(x, step):
    """x rounded to the nearest multiple of step (a power of two)."""
    return float(mp.nint(mpf(x) / step) * step)


def exact(v):
    return Fraction(v)


def fma32(p, q, s):
    return round_fraction(exact(p) * exact(q) + exact(s))


def minimax(function, monomials, fmt, lo, hi, fixed):
    """fpminimax of `function` on [lo, hi] in relative error, as fixed + sum c_i x^i; returns
    the c_i (without the fixed part) and the relative error."""
    return fpminimax(function, monomials, fmt, repr(lo), repr(hi), fixed=fixed)


# ---- the natural logarithm ---------------------------------------------------------------------

SPLIT = 0x3F2AAAAB  # 2/3 rounded up: the split gives 2/3 <= m < 4/3
MANTISSA_MASK = 0x007FFFFF
THIRD = 1.0 / 3.0
# |x - 1| below which the special routines evaluate their polynomial directly (the reach of a
# table row, so one polynomial serves both paths).
T_NEAR = 2.0 ** -7
# The single-precision routine of log10 takes its direct polynomial further out (degree 8 in all
# is more than enough there, and the wider interval keeps the high coefficients meaningful).
LOG10_T_NEAR = 2.0 ** -4
LN_S1 = 2.0 ** 46 - 1  # l + S1 holds round(64 (l - 1)) in its low bits, l in [1, 2]
LN_S2_GRID = 28  # l_hi = l on the grid 2^-28: l_hi r - 1 is exact in a fused multiply-add
LN_S2 = 2.0 ** (52 - LN_S2_GRID)
LN_R_BITS = 24


def ln_special_rows():
    rows = []
    for j in range(65):
        r = single(1 / (1 + mpf(j) / 64))
        assert rounded(r, LN_R_BITS) == r
        a = double(-mp.log(r))
        b = double(-mp.log(r) - a)
        rows.append((r, a, b))
    return rows


def reach(rows, scale):
    """Largest |l r_j - scale| over l within 1/128 of 1 + j/64 (and inside [1, 2])."""
    worst = mpf(0)
    for j, (r, _, _) in enumerate(rows):
        for l in (max(1, 1 + mpf(j) / 64 - mpf(1) / 128), min(2, 1 + mpf(j) / 64 + mpf(1) / 128)):
            worst = max(worst, abs(l * r - scale))
    return worst


def ln_blocks():
    rows = ln_special_rows()
    half_width = float(max(reach(rows, 1), T_NEAR)) * (1 + 2.0 ** -10)
    q, q_error = minimax("log(1+x)", list(range(2, 9)), "D", -half_width, half_width, "x")
    ln2_hi = single(LN2)
    special = {
        "one": 1.0, "zero": 0.0, "T_near": T_NEAR, "S1": LN_S1, "S2": LN_S2,
        "ln2_hi": double(LN2), "ln2_lo": double(LN2 - double(LN2)),
    }
    blocks = []
    for level, terms in ((2, 4), (0, 7), (1, 9)):
        p, error = minimax("log(1+x)", list(range(2, 2 + terms)), "single", -THIRD, THIRD, "x")
        ln2 = ([("ln2_hi", ln2_hi), ("ln2_lo", single(LN2 - ln2_hi))] if level == 1
               else [("ln2", single(LN2))])
        blocks.append((level, terms, p, error, ln2))
    return blocks, special, q, q_error, half_width, rows


def write_ln():
    blocks, special, q, q_error, half_width, rows = ln_blocks()
    out = []
    for level, terms, p, error, ln2 in blocks:
        block = Block(f"ln_a{level}", *level_heading(
            "ln", level, f"ln x = E ln2 + f + f^2 P(f), P of degree {terms - 1} on [-1/3, 1/3]",
            f"(Sollya fpminimax, relative error of ln(1+f) {error:.3g})."))
        block.note("Special lanes: bits(x) + range_addend < range_bound (not a positive normal).")
        block.scalar("int32_t", "range_addend", 0x00800000)
        block.scalar("int32_t", "range_bound", 0x01000000)
        block.scalar("int32_t", "split", SPLIT, "2/3 rounded up")
        block.scalar("int32_t", "mantissa_mask", MANTISSA_MASK)
        block.scalar("float", "one", 1.0)
        block.coefficients("float", "p", p, "P")
        for name, v in ln2:
            block.scalar("float", name, v)
        block.note(f"Special routine (double): Q of degree 6 on |t| <= {half_width:.6g} (relative "
                   f"error {q_error:.3g}).")
        block.scalar("double", "one_d", special["one"])
        block.scalar("double", "zero_d", special["zero"])
        block.scalar("double", "T_near", special["T_near"])
        block.scalar("double", "S1", special["S1"], "2^46 - 1")
        block.scalar("double", "S2", special["S2"], f"l + S2 - S2: l on the grid 2^-{LN_S2_GRID}")
        block.scalar("double", "ln2_hi_d", special["ln2_hi"])
        block.scalar("double", "ln2_lo_d", special["ln2_lo"])
        block.coefficients("double", "q", q, "Q")
        block.raw("static constexpr LnSpecialRow special_table[65] = {")
        block.members += [f"        {{{f64(r)}, {f64(a)}, {f64(b)}}}," for r, a, b in rows]
        block.raw("};")
        out.append(block)
    write_header("src/tables/ln_tables.h", SCRIPT, out, preamble=[
        "// A row of the special routine's table: r ~ 1/(1 + j/64), a + b = -ln r.",
        "struct LnSpecialRow {", "    double r, a, b;", "};", ""])


# ---- the common logarithm ----------------------------------------------------------------------

K = single(1 / LN10)  # 1/ln 10 rounded to single
# log10 2 = L_hi + L_lo with L_hi on the grid 2^-18 (16 bits): every product E L_hi with
# |E| < 256 and every sum E L_hi + Y_n (|Y_n| < 64, on the same grid) of level 1, and
# E L_hi + a_j of the special routines, are then exact. L_hi to full single precision would
# make E (L_hi + L_lo) closer to E log10 2 (the error next to 1 would be ten times smaller), but
# the rounding of E L_hi + Y_n would then cost up to half an ULP of results away from 1.
# Level 1 moves its L_lo (and d2) by a few steps (tune_next_to_1).
L_HI = on_grid(LOG10_2, 2.0 ** -18)
L_LO = single(LOG10_2 - L_HI)
LOG10_S1 = 2.0 ** 17 - 1
LOG10_S2_GRID = 10  # l_hi on the grid 2^-10 (11 bits) and r with 12 bits: l_hi r is exact
LOG10_S2 = 2.0 ** (23 - LOG10_S2_GRID)
LOG10_R_BITS = 12
REDUCED_BOUND = 0.0023  # |t| = |n m - K| <= 2^-8 (1/2 + 2^-9 K 1.5 2^-12) < 0.00228
# The singles next to 1 where the level-1 vector formula, whose absolute error there is about
# 1e-13, exceeds 1 ULP of the tiny result (found by the exhaustive sweep): the routine takes them.
NEAR_ONE_LO, NEAR_ONE_HI = 0x3F7FFFDC, 0x3F800087
TABLE_FIRST, TABLE_LAST = 111, 222


def log10_special_rows():
    rows = []
    for j in range(65):
        r = float(rounded(K / (1 + mpf(j) / 64), LOG10_R_BITS))
        exact_value = mp.log10(K / mpf(r))
        a = on_grid(exact_value, 2.0 ** -18)
        b = single(exact_value - a)
        rows.append((r, a, b))
    return rows


def row_value(n):
    """Y_n + y_n: log10(K/n) - 118 log10 2."""
    return mp.log10(K / mpf(n)) - 118 * LOG10_2


def level1_at(x, n, d, l_lo, row):
    """The level-1 vector formula on x > 0 with the row (Y, y) of n, in exact single arithmetic."""
    b = single_bits(x)
    E = float(b >> 23)
    m = single_from_bits((b & MANTISSA_MASK) | single_bits(2.0 ** -9))
    t = fma32(n, m, -K)
    Y, y = row
    A = fma32(L_HI, E, Y)
    s = round_fraction(t + A)
    e = round_fraction(t - round_fraction(s - A))
    B = fma32(l_lo, E, y)
    P = fma32(fma32(d[3], t, d[2]), t, d[1])
    v = fma32(t, P, B)
    return round_fraction(round_fraction(v + e) + s)


def plain_row(n, l_lo):
    """Y_n + y_n = log10(K/n) - 118 (L_hi + L_lo): with the log10 2 that level 1 carries, so
    that its error E (L_hi + L_lo - log10 2) is only that of (E - 118) log10 2."""
    value = mp.log10(K / mpf(n)) - 118 * (mpf(L_HI) + mpf(l_lo))
    Y = single(value)
    return Y, single(value - Y)


def near_1_probes(side, steps):
    one = single_bits(1.0)
    return [single_from_bits(one + side * k) for k in steps]


def worst_error(n, d, l_lo, row, probes):
    """Largest error in ULP of the level-1 formula with the row (Y, y) of n over probes."""
    worst = mpf(0)
    for x in probes:
        r = level1_at(x, n, d, l_lo, row)
        want = mp.log10(x)
        ulp = mpf(2) ** (math.frexp(float(want))[1] - 24)
        worst = max(worst, abs(mpf(r.numerator) / r.denominator - want) / ulp)
    return worst


def row_candidates(n, E, l_lo):
    """Rows (Y, y) of n around the plain choice for exponent E: Y puts A = E L_hi + Y (exact)
    next to the exact constant V = (E - 118) log10 2 + log10(K/n), y makes B = E L_lo + y carry
    the rest; a few steps of y either way. (A step of Y would leave s = t + A far from 0 next
    to 1, and the result there rounded to the grid of s.)"""
    V = mpf(E) * LOG10_2 + row_value(n)
    Y = single(V - mpf(L_HI) * E)
    A = exact(L_HI) * E + exact(Y)
    y = single(V - mpf(A.numerator) / A.denominator - mpf(l_lo) * E)
    step = 2.0 ** (math.frexp(y)[1] - 24)
    return [(Y, y + j * step) for j in range(-4, 5)]


def tune_next_to_1(d):
    """L_lo, d2 and the rows that serve the singles next to 1: n = 222 above 1 (exponent 127),
    n = 111 below (exponent 126).

    E L_lo is about 1e-4 next to 1, so B = E L_lo + y moves only in steps of 2^-37 with y and
    the rows alone leave an error up to 4e-12 there. A step of L_lo shifts the values that B
    can take by E 2^-44 modulo 2^-37 (one step of 2^-44 at E = 127, two at E = 126); a step of
    d2 moves the polynomial at the reduced argument that both rows share next to 1 by about
    2^-44. Together they put both rows within rounding of the exact sums, and the row of 222
    is the one that gives log10(1) = +0. The price elsewhere: a step of L_lo costs
    (E - 118) 2^-44 (the rows carry 118 (L_hi + L_lo)), a step of d2 at most 6.3e-13 at
    |t| = 0.0023, where |log10 x| > 0.003; the smallest steps that reach the best error
    (counted in pairs of ULP) are taken."""
    nearest = single(LOG10_2 - L_HI)
    l_lo_step = 2.0 ** (math.frexp(nearest)[1] - 24)
    d2_step = 2.0 ** (math.frexp(d[2])[1] - 24)
    quick_above, quick_below = near_1_probes(+1, (1, 55)), near_1_probes(-1, (1, 55))
    best = None
    for j2 in sorted(range(-64, 65), key=abs):
        dj = [d[0], d[1], d[2] + j2 * d2_step, d[3]]
        for j in sorted(range(-64, 65), key=abs):
            l_lo = nearest + j * l_lo_step
            above = [row for row in row_candidates(222, 127, l_lo)
                     if level1_at(1.0, 222, dj, l_lo, row) == 0]
            if not above:
                continue
            row_222 = min(above, key=lambda row: worst_error(222, dj, l_lo, row, quick_above))
            row_111 = min(row_candidates(111, 126, l_lo),
                          key=lambda row: worst_error(111, dj, l_lo, row, quick_below))
            key = (int(max(worst_error(222, dj, l_lo, row_222, quick_above),
                           worst_error(111, dj, l_lo, row_111, quick_below))) // 2, abs(j2), abs(j))
            if best is None or key < best[0]:
                best = (key, dj, l_lo, row_222, row_111)
    _, d, l_lo, row_222, row_111 = best
    steps = (1, 2, 3, 5, 8, 13, 21, 34, 55, 89, 144, 233, 377, 610, 987)
    worst = max(worst_error(222, d, l_lo, row_222, near_1_probes(+1, steps)),
                worst_error(111, d, l_lo, row_111, near_1_probes(-1, steps)))
    return d, l_lo, {222: row_222, 111: row_111}, worst


def log10_level1_table(tuned, l_lo):
    table = [0.0] * (((single_bits(float(TABLE_LAST)) >> 13)
                      - (single_bits(float(TABLE_FIRST)) >> 13) + 8) // 4)
    for n in range(TABLE_FIRST, TABLE_LAST + 1):
        Y, y = tuned.get(n) or plain_row(n, l_lo)
        offset = ((single_bits(float(n)) >> 13) - (single_bits(float(TABLE_FIRST)) >> 13)) // 4
        table[offset], table[offset + 1] = Y, y
    return table


def log10_blocks():
    rows = log10_special_rows()
    t_reach = float(max(reach(rows, K), K * mpf(LOG10_T_NEAR))) * (1 + 2.0 ** -10)
    q, q_error = minimax(f"log10(1+x/{K!r})", list(range(1, 9)), "single", -t_reach, t_reach, "x")
    p2, p2_error = minimax("log10(1+x)", list(range(1, 6)), "single", -THIRD, THIRD, "0")
    c0, c0_error = minimax("log10(1+x)", list(range(1, 10)), "single", -THIRD, THIRD, "0")
    d, _ = minimax(f"log10(1+x/{K!r})", [1, 2, 3], "single", -REDUCED_BOUND, REDUCED_BOUND, "x")
    d = [0.0] + d
    d, l_lo, tuned, near_1_error = tune_next_to_1(d)
    polynomial = f"x + {d[1]!r} * x + {d[2]!r} * x^2 + {d[3]!r} * x^3"
    d_error = sollya([f"dirtyinfnorm(({polynomial})/log10(1+x/{K!r}) - 1, "
                      f"[-{REDUCED_BOUND!r}; {REDUCED_BOUND!r}])"])[0]
    return rows, q, q_error, t_reach, (p2, p2_error), (c0, c0_error), (d, d_error, tuned,
                                                                         near_1_error, l_lo)


def write_log10():
    rows, q, q_error, t_reach, (p2, p2_error), (c0, c0_error), (d, d_error, tuned,
                                                               near_1_error, l_lo) = log10_blocks()
    table = log10_level1_table(tuned, l_lo)

    def common(block):
        block.note("Special lanes: x < T_lo or not x <= T_hi (zeros, subnormals, negatives, inf, NaN).")
        block.scalar("float", "T_lo", 2.0 ** -126)
        block.scalar("float", "T_hi", (2 - 2.0 ** -23) * 2.0 ** 127)

    def split_constants(block):
        block.scalar("int32_t", "split", SPLIT, "2/3 rounded up")
        block.scalar("int32_t", "mantissa_mask", MANTISSA_MASK)
        block.scalar("float", "one", 1.0)

    def special_routine(block):
        block.note(f"Special routine (single): Q of degree 7 on |t| <= {t_reach:.6g} (relative "
                   f"error {q_error:.3g}),",
                   f"r_j with {LOG10_R_BITS} bits and l_hi on the grid 2^-{LOG10_S2_GRID}, so that "
                   "l_hi r_j - K is exact.")
        block.scalar("float", "s_one", 1.0)
        block.scalar("float", "s_minus_one", -1.0)
        block.scalar("float", "s_scale", 2.0 ** 40, "subnormals are scaled by 2^40")
        block.scalar("float", "s_T_near", LOG10_T_NEAR)
        block.scalar("float", "s_K", K)
        block.scalar("float", "s_S1", LOG10_S1, "2^17 - 1")
        block.scalar("float", "s_S2", LOG10_S2)
        block.scalar("float", "s_L_hi", L_HI, "E s_L_hi + a exact")
        block.scalar("float", "s_L_lo", L_LO)
        block.coefficients("float", "q", q, "Q")
        block.raw("static constexpr Log10SpecialRow special_table[65] = {")
        block.members += [f"        {{{f32(r)}, {f32(a)}, {f32(b)}}}," for r, a, b in rows]
        block.raw("};")

    a2 = Block("log10_a2", *level_heading(
        "log10", 2, "log10 x = E log10(2) + f P(f), P of degree 4 on [-1/3, 1/3]",
        f"(Sollya fpminimax, relative error {p2_error:.3g})."))
    common(a2)
    split_constants(a2)
    a2.coefficients("float", "p", p2, "P")
    a2.scalar("float", "log10_2", single(LOG10_2))
    special_routine(a2)

    a0 = Block("log10_a0", *level_heading(
        "log10", 0, "log10 x = E (L_hi + L_lo) + f (c1 + c2 f + ... + c9 f^8) on [-1/3, 1/3]",
        f"(Sollya fpminimax, relative error {c0_error:.3g})."))
    common(a0)
    split_constants(a0)
    a0.coefficients("float", "c", [0.0] + c0, "c[0] unused")
    a0.scalar("float", "L_hi", L_HI)
    a0.scalar("float", "L_lo", L_LO)
    special_routine(a0)

    a1 = Block("log10_a1", *level_heading(
        "log10", 1, "log10 x = (E - 118) log10(2) + log10(K/n) + log10(1 + t/K), t = n m - K,",
        f"log10(1 + t/K) ~ t (1 + d1) + d2 t^2 + d3 t^3 on |t| <= {REDUCED_BOUND} (Sollya "
        f"fpminimax, relative",
        f"error {d_error:.3g})."))
    common(a1)
    a1.scalar("int32_t", "mantissa_mask", MANTISSA_MASK)
    a1.scalar("int32_t", "m_exponent", single_bits(2.0 ** -9), "2^-9")
    a1.scalar("float", "K", K, "1/ln 10")
    a1.scalar("float", "n_shifter", 1.5 * 2.0 ** 23, "rounds to integers")
    a1.scalar("float", "L_hi", L_HI)
    a1.scalar("float", "L_lo", l_lo, "moved from nearest, see the rows")
    a1.coefficients("float", "d", d, "d[0] unused")
    near_one = [double(mpf((-1) ** (k + 1)) / (k * LN10)) for k in range(1, 4)]
    a1.note("Next to 1 the vector formula's absolute error, about 1e-13, is too large for the tiny",
            "result: patterns near_one_lo ... near_one_hi are special lanes, and the routine forms",
            "log10(1 + f), f = x - 1 exact, as g1 f + g2 f^2 + g3 f^3 in double, the series of",
            "ln(1 + f) / ln 10 to f^3 (|f| < 2^-15.9: the rest is below 2^-49 relative).")
    a1.scalar("int32_t", "near_one_lo", NEAR_ONE_LO)
    a1.scalar("int32_t", "near_one_hi", NEAR_ONE_HI)
    a1.coefficients("double", "g", [0.0] + near_one, "g[0] is 0")
    a1.note("Rows (Y_n, y_n), Y_n + y_n = log10(K/n) - 118 (L_hi + L_lo), n = 111 ... 222, at byte",
            "(bits(n) >> 13) - (bits(111) >> 13): 16 bytes apart below 128, 8 from there on.",
            "The rows of 222 (exponent of 1) and 111 (exponent of 1/2), with L_lo and d2, are tuned "
            "for",
            f"the singles next to 1: log10(1) = +0, and at most {float(near_1_error):.3g} ULP on the "
            "first thousand either side.")
    a1.scalar("float", "first_row", float(TABLE_FIRST))
    a1.array("float", "vector_table", table, align=64)
    special_routine(a1)

    write_header("src/tables/log10_tables.h", SCRIPT, [a2, a0, a1], preamble=[
        "// A row of the special routine's table: r ~ K/(1 + j/64), a + b = log10(K/r).",
        "struct Log10SpecialRow {", "    float r, a, b;", "};", ""])


if __name__ == "__main__":
    write_ln()
    write_log10()
