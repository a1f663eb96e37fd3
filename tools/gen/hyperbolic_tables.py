#!/usr/bin/python3
"""Computes every constant and table of the hyperbolic functions (cosh, sinh, tanh) and writes
src/tables/hyperbolic_tables.h.

Minimax polynomials come from Sollya's fpminimax; everything else (log2 e, the splits of ln 2,
the tables, the range thresholds) from mpmath at 300 bits, each value rounded once to the format
it is stored in. One block per function and level, also where two blocks hold the same values:

  cosh_a2, sinh_a2   a = k ln2 + r, short odd and even polynomials in r on |r| <= ln2/2
  cosh_a0, sinh_a0   the same with longer polynomials whose leading term r is exact
  cosh_a1, sinh_a1   a 256-row table of cubics in r = a - i ln2/16, |r| <= ln2/32
  each of the six also holds the constants and the 65-row table of 2^(i/64) of its scalar
  routine, a double-precision cosh or sinh
  tanh_a2, tanh_a0   134 rows of cubics in |x|, one per sixteenth of a binade
  tanh_a1            27 rows of degree-7 polynomials in |x|, one per quarter of a binade
  tanh_special       +1 and -1, indexed by the sign bit

Run from anywhere: /usr/bin/python3 tools/gen/hyperbolic_tables.py (needs sollya on PATH and
mpmath). Re-running it reproduces the committed file byte for byte.
"""
from mpmath import mp, mpf

from common import (Block, double, fpminimax, head_bits_for, level_heading, single, single_bits,
                    single_from_bits, sollya, split, write_header)

SCRIPT = "tools/gen/hyperbolic_tables.py"
LN2 = mp.log(2)
LOG2E = 1 / LN2


# ---- range thresholds --------------------------------------------------------------------------

FLT_MAX = (2 - mpf(2) ** -23) * mpf(2) ** 127


def smallest_single_with(predicate, start):
    """The smallest positive single x with predicate(x), for a predicate that holds from some
    point on, searched from the single nearest `start`."""
    b = single_bits(single(start))
    while predicate(single_from_bits(b - 1)):
        b -= 1
    while not predicate(single_from_bits(b)):
        b += 1
    return single_from_bits(b)


# cosh and sinh round to +inf from the midpoint between FLT_MAX and 2^128 on; at these magnitudes
# the two functions differ by e^-178 relative, so they share the threshold.
OVERFLOW_MIDPOINT = FLT_MAX + mpf(2) ** 103
T_OVER = smallest_single_with(lambda x: mp.cosh(x) >= OVERFLOW_MIDPOINT, mp.acosh(OVERFLOW_MIDPOINT))
assert T_OVER == smallest_single_with(lambda x: mp.sinh(x) >= OVERFLOW_MIDPOINT, T_OVER)

# The vector bounds. Levels 2 and 0: below 126 ln 2 the nearest integer k to a log2 e is at most
# 126, so 2^(k-1) is finite and 2^(-k-1) normal (or, at k = 126, the +0 that its pattern wraps
# to, negligible next to 2^125). cosh sends its bound itself to the routine, sinh keeps it.
# Level 1: up to 88.70117 the nearest integer k to 16 a log2 e is at most 2047, so the rescaled
# result 2^((k - i)/16) (lead + p) stays finite.
FAST_BOUND = 0x42AEAC4E
ACCURATE_BOUND = 0x42B16700
assert single_from_bits(FAST_BOUND) < 126 * LN2
assert single_from_bits(ACCURATE_BOUND) * 16 * LOG2E < mpf(2047.5)
assert single_from_bits(ACCURATE_BOUND + 1) * 16 * LOG2E > mpf(2047.5)


# ---- cosh and sinh, levels 2 and 0 -------------------------------------------------------------

HALF_LN2 = ("1b-20", "log(2)/2")  # the polynomials are even or odd: fitted on r >= 0
SHIFTER = single(mpf(3) * 2 ** 22)  # 1.5 * 2^23: a L + S holds k in its low bits
# Tiny arguments. r^2 is formed as r^2 + 2^-100, which keeps it out of the subnormal range where
# it would raise underflow for a normal result, and changes nothing the polynomials feed. cosh
# runs its formulas on max(a, 2^-30): it rounds to 1 below 2^-12, and every product then stays
# normal (r/2 at level 2 would fall below the normal range for a < 2^-125).
SQUARE_FLOOR = 2.0 ** -100
COSH_FLOOR = 2.0 ** -30
assert mp.cosh(COSH_FLOOR) - 1 < mpf(2) ** -25

# Level 2: sinh r / r = o[0] + o[1] r^2 with o[0] = 1, so that sinh of a tiny a is r o[0] = a
# (a free o[0] lies below 1 and would take a o[0] below the normal range for a near 2^-126).
# sinh then adds r 2^-30, which rounds away, inexact: underflow exactly for a subnormal a, as
# sinh's true value calls for.
(o1_fast,), o_fast_error = fpminimax("sinh(x)", [3], "single", *HALF_LN2, fixed="x")
NUDGE = 2.0 ** -30
E_FAST, e_fast_error = fpminimax("cosh(x) - 1", [2, 4], "single", *HALF_LN2)
# Level 0: sinh r = r + r^3 (o[0] + o[1] r^2), cosh r - 1 = r^2 (e[0] + e[1] r^2 + e[2] r^4).
O_BALANCED, o_balanced_error = fpminimax("sinh(x) - x", [3, 5], "single", *HALF_LN2)
E_BALANCED, e_balanced_error = fpminimax("cosh(x) - 1", [2, 4, 6], "single", *HALF_LN2)


def grid_block(fn, level):
    """The vector constants of levels 2 and 0: a = k ln2 + r, e^a/2 = 2^(k-1) e^r."""
    combination = {
        "cosh": "cosh a = cosh(k ln2) cosh r + sinh(k ln2) sinh r",
        "sinh": "sinh a = sinh(k ln2) cosh r + cosh(k ln2) sinh r",
    }[fn]
    if level == 2:
        polynomials = [f"with sinh r = r o(r^2) (relative error {o_fast_error:.2e}) and",
                       f"cosh r = 1 + r^2 e(r^2) (relative error of cosh r - 1 {e_fast_error:.2e})."]
    else:
        polynomials = [f"with sinh r = r + r^3 o(r^2) (relative error of sinh r - r "
                       f"{o_balanced_error:.2e}) and",
                       f"cosh r = 1 + r^2 e(r^2) (relative error of cosh r - 1 "
                       f"{e_balanced_error:.2e})."]
    block = Block(f"{fn}_a{level}", *level_heading(
        fn, level, "a = |x| = k ln2 + r, |r| <= ln2/2,", f"{combination},",
        "cosh(k ln2) and sinh(k ln2) from 2^(k-1) +- 2^(-k-1) built in the exponent field,",
        *polynomials, "Sollya fpminimax in single precision on the polynomials."))
    c1, c2 = split(LN2, head_bits_for(127, 24), single)
    block.scalar("float", "L", single(LOG2E), "log2 e")
    block.scalar("float", "S", SHIFTER, "1.5 * 2^23: a L + S holds k in its low bits")
    block.scalar("float", "C1", c1, "ln 2, head: k C1 exact for k < 128")
    block.scalar("float", "C2", c2)
    block.scalar("int32_t", "half", single_bits(0.5), "0.5, whose exponent field k is added to")
    block.note("Special lanes: " + ("bits(a) >= bound" if fn == "cosh" else "bits(a) > bound")
               + " (87.33653), infinities and NaNs.")
    block.scalar("int32_t", "bound", FAST_BOUND)
    block.scalar("float", "square_floor", SQUARE_FLOOR, "r^2 is formed as r^2 + 2^-100")
    if fn == "cosh":
        block.scalar("int32_t", "floor", single_bits(COSH_FLOOR), "cosh runs on max(a, 2^-30)")
    elif level == 2:
        block.scalar("float", "nudge", NUDGE, "sinh adds r nudge to its result")
    if level == 2:
        block.coefficients("float", "o", [1.0, o1_fast], "sinh r / r in r^2, o[0] = 1")
        block.coefficients("float", "e", E_FAST, "(cosh r - 1)/r^2 in r^2")
    else:
        block.coefficients("float", "o", O_BALANCED, "(sinh r - r)/r^3 in r^2")
        block.coefficients("float", "e", E_BALANCED, "(cosh r - 1)/r^2 in r^2")
    return block


# ---- cosh and sinh, level 1 --------------------------------------------------------------------

ROW_STEP = LN2 / 16
SINH_OWN_ROWS = 32  # sinh rows 0..31 take a itself as their leading term
# sinh below this runs its polynomial on r = 0, so that r^3 never falls below the normal range:
# sinh a rounds to a there. Its leading term a + a 2^-30 (the nudge of level 2) rounds to a,
# inexact, which raises underflow exactly for a subnormal a.
SINH_TINY = 2.0 ** -12
assert mp.sinh(SINH_TINY) / SINH_TINY - 1 < mpf(2) ** -25


# |r| <= ln2/32, and a little more where a L16 + S rounds k the other way than the exact
# nearest integer (a relative 2^-12 of the bound at most, at a = 88.7).
HALF_ROW = "log(2)/32 * (1 + 2^-10)"


def fitted_rows(fn):
    """Rows i = 0..255 of (T0, T1, T2, T3) and the largest relative error of a row. Each row is
    the cubic that best approximates the function at i ln2/16 + r in relative error (Sollya
    fpminimax) on the interval of r, together with its leading term:
      lead 2 T2: c0 + c1 r + c2 r^2 + c3 r^3 with c0 in double and c1..c3 in single; T1, T2, T3
      are c1, c2, c3 and T0 = c0 - 2 T2, the rounding remainder of the leading term
      lead a (sinh rows 0..31): a + T0 + T1 r + T2 r^2 + T3 r^3 with T0..T3 in single.
    Row 0 holds r = a >= 0 only (k = 0); sinh's row 0 keeps T0 = T1 = 0, so that sinh(+-0) = +-0
    and a tiny a leads alone."""
    setup, expressions = [], []
    for i in range(256):
        f = f"{fn}({i} * log(2)/16 + x)"
        low = "1b-30" if i == 0 else f"-{HALF_ROW}"
        if fn == "sinh" and i < SINH_OWN_ROWS:
            monomials = [2, 3] if i == 0 else [0, 1, 2, 3]
            formats = ["single"] * len(monomials)
            fixed = f"{i} * log(2)/16 + x"
        else:
            monomials, formats, fixed = [0, 1, 2, 3], ["D", "single", "single", "single"], "0"
        interval = f"[{low}; {HALF_ROW}]"
        setup.append(f"p{i} = fpminimax({f}, [|{', '.join(map(str, monomials))}|], "
                     f"[|{', '.join(formats)}|], {interval}, relative, floating, {fixed})")
        # (the fixed part is symbolic: the difference is evaluated, to 300 bits)
        expressions += [f"round(coeff(p{i} - ({fixed}), {m}), 300, RN)" for m in range(4)]
        expressions.append(f"dirtyinfnorm(p{i}/({f}) - 1, {interval})")
    values = sollya(expressions, setup)
    rows, worst = [], 0.0
    for i in range(256):
        c = values[5 * i:5 * i + 4]
        worst = max(worst, abs(values[5 * i + 4]))
        if fn == "sinh" and i < SINH_OWN_ROWS:
            rows += [single(v) for v in c]
        else:
            rows += [single(mpf(c[0]) - 2 * mpf(c[2])), single(c[1]), single(c[2]), single(c[3])]
    if fn == "sinh":
        assert rows[0] == rows[1] == 0.0
    return rows, worst


def table_block(fn):
    lead = ("2 T2 (a itself in rows 0..31)" if fn == "sinh" else "2 T2")
    table, error = fitted_rows(fn)
    block = Block(f"{fn}_a1", *level_heading(
        fn, 1, "a = |x| = k ln2/16 + r, |r| <= ln2/32, k nearest to 16 a log2 e;",
        f"row i = k (k <= 255) or 240 + (k mod 16) of a 256-row table gives {fn} at i ln2/16 + r",
        f"as the leading term {lead} plus T0 + T1 r + T2 r^2 + T3 r^3,",
        f"fitted in relative error by Sollya fpminimax (largest {error:.2e}); beyond row 255 the",
        "result is rescaled by 2^((k - i)/16), where the e^-a terms are negligible."))
    c1, c2 = split(ROW_STEP, head_bits_for(2047, 24), single)
    block.scalar("float", "L16", single(16 * LOG2E), "16 log2 e")
    block.scalar("float", "S", SHIFTER, "1.5 * 2^23: a L16 + S holds k in its low bits")
    block.scalar("float", "C1", c1, "ln2/16, head: k C1 exact for k < 2048")
    block.scalar("float", "C2", c2)
    block.scalar("int32_t", "last_rows", 240, "rows 240..255 also serve every larger k")
    if fn == "sinh":
        block.scalar("int32_t", "row_bound", SINH_OWN_ROWS, "rows below lead with a itself")
        block.scalar("float", "tiny", SINH_TINY, "below it the polynomial runs on r = 0")
        block.scalar("float", "nudge", NUDGE, "the leading term a + a nudge")
    else:
        block.scalar("int32_t", "floor", single_bits(COSH_FLOOR), "cosh runs on max(a, 2^-30)")
    block.note("Special lanes: bits(a) > bound (88.70117), infinities and NaNs.")
    block.scalar("int32_t", "bound", ACCURATE_BOUND)
    block.array("float", "table", table, "Rows i = 0..255 of (T0, T1, T2, T3).", per_line=4,
                align=16)
    return block


# ---- the scalar routines (double precision, one copy per function and level) --------------------

# b = (64 n + j) ln2/64 + r with |r| <= ln2/128; k = 64 n + j stays below 2^14 up to T_over.
ROUTINE_SHIFTER = double(mpf(3) * 2 ** 51)
R1, R2 = split(LN2 / 64, head_bits_for(2 ** 14 - 1, 53), double)
E_ROUTINE, e_routine_error = fpminimax("expm1(x)", [2, 3, 4, 5, 6], "D", "-log(2)/128",
                                       "log(2)/128", fixed="x")
# From 32 ln2 on, e^-b / e^b <= 2^-64: the e^-b half lies below the last bit of the double result.
T_MID = double(32 * LN2)
# sinh b = b + b f P(f), f = b^2, to double precision below 1/4.
T_SMALL = 0.25
P_ROUTINE, p_routine_error = fpminimax("sinh(x) - x", [3, 5, 7, 9], "D", "1b-30", T_SMALL)
# Below 2^-53 in magnitude sinh b rounds to b: (1 + eps) b is then an inexact double, rounded to
# single, which raises underflow for subnormal x; 1 + eps must differ from 1 in double.
EPS = 2.0 ** -40


def exp2_rows():
    """Rows i = 0..64 of (hi, lo), hi + lo = 2^(i/64), hi rounded to double."""
    rows = []
    for i in range(65):
        exact = mpf(2) ** (mpf(i) / 64)
        hi = double(exact)
        rows += [hi, double(exact - hi)]
    return rows


def routine_constants(block, fn):
    block.note("Special routine, in double: b = |x| = (64n + j) ln2/64 + r, 2^(j/64) = hi + lo from",
               "the 65-row table, e^r - 1 = r + r^2 (e64[0] + ... + e64[4] r^4) on |r| <= ln2/128",
               f"(Sollya fpminimax with r fixed, relative error {e_routine_error:.2e}).")
    block.scalar("double", "T_over", T_OVER, "smallest |x| whose result overflows")
    if fn == "cosh":
        block.scalar("double", "T_mid", T_MID, "32 ln2: from here on e^-b is dropped")
    else:
        block.scalar("double", "T_big", T_MID, "32 ln2: from here on e^-b is dropped")
        block.scalar("double", "T_small", T_SMALL, "below it, the odd polynomial in b")
    block.scalar("double", "H", 2.0 ** 127,
                 "H H overflows as a single" if fn == "cosh" else "x H overflows as a single")
    block.scalar("double", "L64", double(64 * LOG2E), "64 log2 e")
    block.scalar("double", "S64", ROUTINE_SHIFTER, "1.5 * 2^52")
    block.scalar("double", "C1_64", R1, "ln2/64, head: k C1_64 exact for k < 2^14")
    block.scalar("double", "C2_64", R2)
    block.coefficients("double", "e64", E_ROUTINE, "(e^r - 1 - r)/r^2")
    block.scalar("double", "one", 1.0)
    if fn == "sinh":
        block.coefficients("double", "p", P_ROUTINE,
                           f"(sinh b - b)/b^3 in b^2 on b < 1/4 (Sollya fpminimax, relative "
                           f"error of sinh b - b {p_routine_error:.2e})")
        block.scalar("double", "eps", EPS, "below 2^-53 the result is (1 + eps) x")
        block.scalar("double", "K", 2.0 ** 27 + 1, "Veltkamp's splitting constant")
    block.array("double", "exp2_table", exp2_rows(), "Rows i = 0..64 of (hi, lo), "
                "hi + lo = 2^(i/64).", per_line=2, align=16)


# ---- tanh ----------------------------------------------------------------------------------------

def tanh_rows(fraction_bits, base, rows, degree):
    """Per row r, the polynomial d0 + d1 |x| + ... of the given degree that best approximates
    tanh in relative error (Sollya fpminimax, double coefficients) on the |x| whose pattern,
    masked to its exponent and `fraction_bits` leading fraction bits, is base + r 2^(23 -
    fraction_bits). Row 0 also serves every smaller |x| and has d0 = 0; the last row serves
    every larger |x| and is the constant 1 (tanh rounds to 1 from 9.01 on). Returns the
    coefficients row by row and the largest error of a fitted row."""
    step = 1 << (23 - fraction_bits)
    coefficients, worst = [], 0.0
    for r in range(rows - 1):
        lo = "1b-30" if r == 0 else single_from_bits(base + r * step).hex()
        hi = single_from_bits(base + (r + 1) * step).hex()
        monomials = list(range(1 if r == 0 else 0, degree + 1))
        fit, error = fpminimax("tanh(x)", monomials, "D", lo, hi)
        coefficients += ([0.0] if r == 0 else []) + fit
        worst = max(worst, error)
    last = single_from_bits(base + (rows - 1) * step)
    assert 1 - mp.tanh(last) < mpf(2) ** -25
    coefficients += [1.0] + [0.0] * degree
    # Row 0's d1 is not 1: tanh of a tiny x is then the inexact double x d1, whose rounding to
    # single raises underflow exactly when x is subnormal, as the true value calls for.
    assert coefficients[1] != 1.0
    return coefficients, worst


TANH_SPECIAL_BOUND = 0x7F000000
CUBIC_BASE, CUBIC_ROWS = 0x3CF80000, 134
SEPTIC_BASE, SEPTIC_ROWS = 0x3DE00000, 27
CUBIC, cubic_error = tanh_rows(4, CUBIC_BASE, CUBIC_ROWS, 3)
SEPTIC, septic_error = tanh_rows(2, SEPTIC_BASE, SEPTIC_ROWS, 7)


def tanh_block(level):
    if level == 1:
        fraction_bits, base, rows, degree, table, error = 2, SEPTIC_BASE, SEPTIC_ROWS, 7, SEPTIC, septic_error
        shape = "quarter binade"
    else:
        fraction_bits, base, rows, degree, table, error = 4, CUBIC_BASE, CUBIC_ROWS, 3, CUBIC, cubic_error
        shape = "sixteenth of a binade"
    step = 1 << (23 - fraction_bits)
    block = Block(f"tanh_a{level}", *level_heading(
        "tanh", level, f"a polynomial of degree {degree} in |x| per {shape},",
        f"selected by the exponent and {fraction_bits} leading fraction bits of x, evaluated in "
        "double and rounded",
        f"once; {rows} rows fitted in relative error by Sollya fpminimax (largest {error:.2e}),",
        "row 0 with d0 = 0, the last row the constant 1."))
    block.scalar("int32_t", "pattern_mask", 0x7FFFFFFF & ~(step - 1), "exponent and leading bits")
    block.scalar("int32_t", "base", base, f"{single_from_bits(base)}: the masked pattern of row 0")
    block.scalar("int32_t", "largest_offset", (rows - 1) * step, "that of the last row")
    row_bytes = 8 * (degree + 1)
    block.scalar("int32_t", "shift", (step // row_bytes).bit_length() - 1,
                 f"offset >> shift = row * {row_bytes} bytes")
    block.note("Special lanes: masked pattern > bound, |x| from 2^127 (1 + 2^-"
               f"{fraction_bits}) on, infinities and NaNs.")
    block.scalar("int32_t", "bound", TANH_SPECIAL_BOUND)
    block.array("double", "table", table, f"Rows 0..{rows - 1} of (d0, ..., d{degree}), lowest "
                "power first.", per_line=4, align=64)
    return block


def tanh_special_block():
    block = Block("tanh_special", "tanh's special-value routine, shared by every level: +1 and -1,",
                  "indexed by the sign bit.")
    block.array("float", "signed_one", [1.0, -1.0])
    return block


blocks = []
for fn in ("cosh", "sinh"):
    for level in (2, 0):
        block = grid_block(fn, level)
        routine_constants(block, fn)
        blocks.append(block)
    block = table_block(fn)
    routine_constants(block, fn)
    blocks.append(block)
blocks += [tanh_block(2), tanh_block(0), tanh_block(1), tanh_special_block()]

write_header("src/tables/hyperbolic_tables.h", SCRIPT, blocks)
