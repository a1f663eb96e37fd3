#!/usr/bin/python3
"""Computes every constant and table of the inverse hyperbolic functions (asinh, acosh, atanh) and
of their logarithm stage, and writes src/tables/invhyp_tables.h: one block per function and level,
each holding the function's own constants and those of the stage form it uses.

  stage, levels 2 and 0   ln(1 + f) ~ f + f^2 P(f) on the interval of the exponent-and-mantissa
                          split (f in [-1/3, 1/3]), P with 4 and 8 single coefficients (Sollya
                          fpminimax, relative error), ln 2 as one single.
  stage, level 1          ln(1 + u) ~ u + c0 u^2 + c1 u^3 for |u| <= U (Sollya fpminimax, relative
                          error); ln 2 = LN2H + LN2L; the table of ln(256/c) - 127 (LN2H + LN2L),
                          c = 128 ... 256, as head and tail rows (mpmath at 300 bits).
  the functions           the root-correction coefficients (the binomial series of
                          (1 - e)^(-1/2)), the masks and the bounds TT, TS, LBIG, H, KOFF, KMAX,
                          each derived or checked below.

Run from anywhere: /usr/bin/python3 tools/gen/invhyp_tables.py (needs sollya on PATH and mpmath).
Re-running it reproduces the committed file byte for byte.
"""
from fractions import Fraction

from mpmath import mp, mpf

from common import (Block, fpminimax, level_heading, round_fraction, rounded, single, single_bits,
                    single_from_bits, write_header)

SCRIPT = "tools/gen/invhyp_tables.py"
LN2 = mp.log(2)
FUNCTIONS = ("asinh", "acosh", "atanh")
LEVELS = (2, 0, 1)
POLY_TERMS = {2: 4, 0: 8}

# ---- the logarithm stage ------------------------------------------------------------------------

SPLIT = 0x3F2AAAAB  # 2/3 rounded up: the split gives 2/3 <= m < 4/3, |f| <= 1/3
MANTISSA_MASK = 0x007FFFFF
# f' = f + Sl 2^-k adds the tail of the sum to f: |Sl| is at most a few units in the last place
# of the sum, so f' stays within 2^-21 of the split's interval.
POLY_REACH = 1 / 3 + 2.0 ** -21

# The table form: m = significand of the argument under the exponent of 2^-8, c = rcp(m) rounded
# to an integer. The estimate's relative error is at most 1.5 2^-12 and 1/m <= 256, so
# |c - 1/m| <= 1/2 + 256 * 1.5 2^-12 and |u| = |c m - 1| <= 2^-7 (that bound).
RCP_ERROR = 1.5 * 2.0 ** -12
U_BOUND = 2.0 ** -7 * (0.5 + 256 * RCP_ERROR)
FIRST_C, LAST_C = 128, 256
M_EXPONENT = single_bits(2.0 ** -8)
EXPONENT_MASK = 0x7F800000
SCALE_119 = single_bits(2.0 ** 119)  # M = c 2^(119 - E) from bits(2^119) - exponent field of g
# u0 = c m - 1 is exact for every argument: c m lies on the grid 2^-31 and within 2^-7.7 of 1.
# The head of the sum may therefore be shortened freely; from KS on it keeps 12 bits and the rest
# goes to the tail, whose product with M then carries up to 2^-11 of the argument and is rounded
# once (an error below 2^-36, under 2^-32 of a result ln(1 + X) >= ln(1 + KS)). Below KS the sum
# is left whole.
KS = 2.0 ** -4
MSKS = -4096  # 0xFFFFF000 as a signed pattern: 12 significant bits

# LN2H: ln 2 with 15 significant bits (the next two bits of ln 2 are zeros, so it is also its
# rounding to 17 bits). E LN2H + Th is then exact for every biased exponent E < 512 and every row
# head Th (|Th| < 128, on the grid 2^-17). LN2L: the rest with 17 significant bits, so that
# 127 LN2L is a single and the row of c = 256 can hold exactly -127 LN2H and -127 LN2L.
LN2H = single(rounded(LN2, 15))
LN2L = single(rounded(LN2 - mpf(LN2H), 17))


def log_rows():
    """Rows (Th, Tl) for c = 128 ... 256: Th + Tl = ln(256/c) - 127 (LN2H + LN2L), which is
    -ln c - 119 ln 2 but for 127 (ln 2 - LN2H - LN2L) (below 2^-30): with it the stage computes
    (E - 127)(LN2H + LN2L) + ln(256/c) + ln(1 + u), exact for E = 127 where results are small,
    and off by (E - 127) 2^-37 at most where they are at least ln 2. Th is the nearest single, Tl
    the rest; the row of 256 is exactly (-127 LN2H, -127 LN2L), so that ln 1 = +0."""
    rows = []
    for c in range(FIRST_C, LAST_C + 1):
        if c == LAST_C:
            head, tail = -127 * LN2H, -127 * LN2L
            assert single(head) == head and single(tail) == tail
        else:
            value = mp.log(mpf(256) / c) - 127 * (mpf(LN2H) + mpf(LN2L))
            head = single(value)
            tail = single(value - mpf(head))
        rows.append((head, tail))
    # The byte address of row c is (bits(c) >> 13) - (bits(128) >> 13): 8 (c - 128).
    for c in (FIRST_C, 200, LAST_C):
        assert (single_bits(float(c)) >> 13) - (single_bits(128.0) >> 13) == 8 * (c - FIRST_C)
    return rows


def check_ln2_split():
    exact = Fraction(LN2H)
    for e in range(512):
        product = exact * e
        assert single(mpf(product.numerator) / product.denominator) == float(product)
    assert single(127 * mpf(LN2L)) == 127 * LN2L
    return float(abs(mpf(LN2H) + mpf(LN2L) - LN2))


def poly_coefficients(terms):
    return fpminimax("log(1+x)", list(range(2, 2 + terms)), "single", repr(-POLY_REACH),
                     repr(POLY_REACH), fixed="x")


def table_coefficients():
    return fpminimax("log(1+x)", [2, 3], "single", repr(-U_BOUND), repr(U_BOUND), fixed="x")


# ---- the functions ------------------------------------------------------------------------------

MSK = -4096  # 0xFFFFF000: 12 significant bits; products of two such heads are exact
KMAX = single_from_bits(0x7F7FFFFF)
BELOW_ONE = single_from_bits(single_bits(1.0) - 1)  # 1 - 2^-24, the largest atanh argument
ABOVE_ONE = single_from_bits(single_bits(1.0) + 1)  # 1 + 2^-23, the smallest acosh argument
# Above LBIG, asinh(x) and acosh(x) are ln(2x) within 1/(4 x^2) = 2^-26 (below 2^-29 of the
# result); up to it x^2 <= 2^24, so that 1 + x^2 and x^2 - 1 are split exactly.
LBIG = 2.0 ** 12
# H 2^KOFF = 2; the scaled argument x H of the large range stays below 2^96, where the table
# form's M = c 2^(119 - E) is a normal single and the poly form's 2^-k as well.
H = 2.0 ** -32
KOFF = 33
# Below TS the series h - h^2/2 + h^3/2 (h = x^2/2) gives sqrt(1 + x^2) - 1 within 5 h^4/8, a
# relative error of 5 x^7/128 of asinh(x): 2^-32.7 at TS. From TS on, t0 = sh - 1 (about x^2/2)
# is larger than the root's correction Rl, which stays below 2^-9.2.
TS = 2.0 ** -4


def tiny_bound():
    """TT: below it asinh x and atanh x round to x, which the kernels compute as x (1 + TT): for
    |x| = 2^e m (1 <= m < 2), x TT = 2^(e-25) m stays below half the spacing around x, 2^(e-24),
    so x (1 + TT) rounds to x for every finite x; and x^3/3 (the larger of the two functions' cubic
    terms) is far below it for |x| < TT. Checked at the ends of a few binades, the largest finite
    single and the smallest subnormal."""
    tt = Fraction(1, 2 ** 25)
    ends = [m * Fraction(2) ** e for m in (Fraction(1), Fraction(2) - Fraction(1, 2 ** 23))
            for e in (-149 + 23, -60, -26, 0, 127)] + [Fraction(1, 2 ** 149)]
    for x in ends:
        for sign in (1, -1):
            assert round_fraction(sign * x * (1 + tt)) == sign * x, (x, sign)
    return float(tt)


def root_series(terms):
    """(1 - e)^(-1/2) - 1 = e (1/2 + 3e/8 + 5e^2/16 + ...): the first `terms` coefficients."""
    return [float(mp.binomial(-mpf(1) / 2, n) * (-1) ** n) for n in range(1, terms + 1)]


# ---- the blocks ---------------------------------------------------------------------------------

METHODS = {
    "asinh": "asinh x = sign(x) ln(1 + V), V = |x| + (sqrt(1 + x^2) - 1) with its tail",
    "acosh": "acosh x = ln(1 + V), V = (x - 1) + sqrt(x^2 - 1)",
    "atanh": "atanh x = sign(x)/2 ln(1 + Q), Q = 2|x|/(1 - |x|) with its tail",
}


def stage_poly(block, terms, p, error):
    block.note(f"Logarithm stage (poly form): ln(1 + f) ~ f + f^2 P(f), |f| <= 1/3 (relative "
               f"error {error:.3g}).")
    block.scalar("int32_t", "split", SPLIT, "2/3 rounded up")
    block.scalar("int32_t", "mantissa_mask", MANTISSA_MASK)
    block.coefficients("float", "p", p, "P")
    block.scalar("float", "ln2", single(LN2))


def stage_table(block, c, error, rows):
    block.note(f"Logarithm stage (table form): ln(1 + u) ~ u + c0 u^2 + c1 u^3, |u| <= "
               f"{U_BOUND:.6g} (relative error {error:.3g}).")
    block.scalar("float", "KS", KS, "below it the head of the sum is the whole sum")
    block.scalar("int32_t", "MSKS", MSKS, "0xFFFFF000: the head keeps 12 bits")
    block.scalar("int32_t", "mantissa_mask", MANTISSA_MASK)
    block.scalar("int32_t", "m_exponent", M_EXPONENT, "2^-8")
    block.scalar("int32_t", "exponent_mask", EXPONENT_MASK)
    block.scalar("int32_t", "scale_119", SCALE_119, "2^119")
    block.scalar("float", "c0", c[0])
    block.scalar("float", "c1", c[1])
    block.scalar("float", "LN2H", LN2H, "15 bits: E LN2H + Th exact")
    block.scalar("float", "LN2L", LN2L, "17 bits: 127 LN2L is a single")
    block.note("Rows (Th, Tl) of c = 128 ... 256, Th + Tl = ln(256/c) - 127 (LN2H + LN2L), row c at "
               "byte",
               "(bits(c) >> 13) - (bits(128) >> 13) = 8 (c - 128); the row of 256 is exactly",
               "(-127 LN2H, -127 LN2L).")
    block.array("float", "log_table", [v for row in rows for v in row], align=64, per_line=2)


def function_constants(block, fn, level, tt):
    block.scalar("float", "one", 1.0)
    if fn == "atanh":
        block.scalar("float", "half", 0.5)
        block.scalar("float", "TT", tt, "below it the result is x")
        block.scalar("float", "below_one", BELOW_ONE, "the largest argument of the formula")
        block.scalar("int32_t", "MSKR", MSK, "0xFFFFF000: r and 2|x| keep 12 bits")
    else:
        if fn == "asinh":
            block.scalar("float", "half", 0.5)
            block.scalar("float", "TT", tt, "below it the result is x")
            block.scalar("float", "TS", TS, "the series below it")
        else:
            block.scalar("float", "above_one", ABOVE_ONE, "the smallest argument of the formula")
        block.scalar("int32_t", "MSK", MSK, "0xFFFFF000: heads of 12 bits")
        block.scalar("float", "LBIG", LBIG, "ln(2x) from it on")
        block.scalar("float", "H", H)
        block.scalar("float", "KOFF", float(KOFF), "H 2^KOFF = 2")
        block.scalar("float", "KMAX", KMAX)
        terms = 1 if (fn == "acosh" and level == 2) else 3
        block.coefficients("float", "k", root_series(terms),
                           "Root correction (1 - e)^(-1/2) - 1 = e K(e)")
    block.note("Special-value routine: +0 and +inf.")
    block.scalar("float", "Z0", 0.0)
    block.raw("static constexpr float I0 = std::numeric_limits<float>::infinity();")


def write():
    ln2_error = check_ln2_split()
    rows = log_rows()
    tt = tiny_bound()
    poly = {level: poly_coefficients(POLY_TERMS[level]) for level in (2, 0)}
    table_c, table_error = table_coefficients()
    blocks = []
    for fn in FUNCTIONS:
        for level in LEVELS:
            stage = ("log1p_pair_table, the 129-row table" if level == 1 else
                     f"log1p_pair_poly with {POLY_TERMS[level]} coefficients")
            block = Block(f"{fn}_a{level}", *level_heading(fn, level, METHODS[fn] + ";",
                                                           f"the logarithm by {stage}."))
            function_constants(block, fn, level, tt)
            if level == 1:
                stage_table(block, table_c, table_error, rows)
            else:
                stage_poly(block, POLY_TERMS[level], *poly[level])
            blocks.append(block)
    write_header("src/tables/invhyp_tables.h", SCRIPT, blocks, includes=("cstdint", "limits"),
                 preamble=[
        f"// LN2H + LN2L differs from ln 2 by {ln2_error:.3g}.", ""])


if __name__ == "__main__":
    write()
