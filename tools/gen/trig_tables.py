#!/usr/bin/python3
"""Computes every constant and table of the sine, cosine and tangent and writes
src/tables/trig_tables.h, one block per function and level (sin_a2 ... tan_a1).

Each block holds the two reductions' constants and the evaluation's coefficients:

  ordinary reduction   INV, the shifter S, the step P split into C1 + C2 (+ C3) (P = pi for the
                       sine and cosine, pi/2 for the tangent), the cosine's O and H, and the
                       large-argument bound L measured for that level (below)
  large reduction      inv_period_bits (1/(2 pi) or 1/pi, 256 rows of 96 bits), SJ, the period
                       K as K_hi + K_lo (tangent level 1: K1, K2, K3 and the split mask G), SMALL
  polynomials          sin r on |r| <= pi/2 (Sollya fpminimax, relative error); tan r as
                       P/Q on |r| <= pi/4 (a rational Remez in mpmath for P, then Sollya's
                       fpminimax for Q in the level's format given the rounded P)
  large tables         sin_large_table, cos_large_table (f(a_j) and f'(a_j) as pairs of singles
                       at a_j = 2 pi j/256), tan_large_table (pole term and a degree-4
                       polynomial at a_j = pi j/128), all from mpmath at 300 bits

Run from anywhere: /usr/bin/python3 tools/gen/trig_tables.py (needs sollya on PATH and mpmath).
Re-running it reproduces the committed file byte for byte.
"""
from mpmath import mp, mpf

from common import (Block, double, f32, fpminimax, head_bits_for, hex_literal, level_heading,
                    rounded, single, single_bits, single_from_bits, sollya, write_header)

SCRIPT = "tools/gen/trig_tables.py"
PI = mp.pi
FUNCTIONS = ("sin", "cos", "tan")
LEVELS = (2, 0, 1)

# ---- ordinary reduction ------------------------------------------------------------------------

# 1.5 * 2^23: its unit in the last place is 1, and t INV + S stays in its binade for
# t INV < 2^22, far beyond every level's bound L; its low bits then hold N.
SHIFTER = single(mpf(3) * 2 ** 22)

# The large-argument bound L of each level: the largest single for which the level's ordinary
# reduction meets the level's accuracy on every input up to it. Measured by running the ordinary
# path alone (L set beyond 2^21) over every single from 2^-12 upwards: listed is the first input
# beyond the level's bound (1 ULP, 4 ULP, relative 2^-11), L is the single below it. The
# accurate and balanced levels fail as the quotient from the single 1/pi (relative error
# 4.0e-8) lets |r| pass pi/2 (pi/4) by t 4.0e-8 and the polynomial is taken past its interval;
# the fast levels at an input next to a multiple of the step (a pole, for the tangent), where
# the two-part step leaves too few correct bits of r. The exhaustive sweeps of the kernels
# confirm each level below and above its L.
FIRST_FAILURE = {
    ("sin", 2): 0x47BBA7AA, ("sin", 0): 0x4A27EE51, ("sin", 1): 0x496BCEC9,
    ("cos", 2): 0x473BA7AA, ("cos", 0): 0x4A000138, ("cos", 1): 0x493F8FDF,
    ("tan", 0): 0x49654D98, ("tan", 1): 0x48990E70,
}


def bound(fn, level):
    return single_from_bits(FIRST_FAILURE[(fn, level)] - 1)


# Below 2^-12 the sine and the tangent of x round to x itself: x^2/6 and x^2/3 stay below a
# quarter of the spacing of the singles around x. Those lanes (zeros and subnormals included)
# take x + x TINY_NUDGE, which rounds to x and raises underflow exactly for a subnormal x.
TINY = 2.0 ** -12
TINY_NUDGE = 2.0 ** -30


def step_split(step, parts, fmt, head_bits=None):
    """step = C1 + C2 (+ C3): each part the rounded remainder of the ones before it; the head
    rounded to head_bits when products N C1 must be exact without a fused operation."""
    first = fmt(rounded(step, head_bits)) if head_bits else fmt(step)
    out, rest = [first], step - mpf(first)
    for _ in range(parts - 1):
        out.append(fmt(rest))
        rest -= mpf(out[-1])
    return out


# ---- large-argument reduction ------------------------------------------------------------------

def inv_period_rows(inverse_period):
    """Row e: T_e = floor(W 2^(e - 54)) mod 2^96 as three 32-bit words, most significant first."""
    words = []
    with mp.workprec(600):
        w = mpf(inverse_period)
        for e in range(256):
            t = int(mp.floor(w * mpf(2) ** (e - 54))) % 2 ** 96
            words += [t >> 64, (t >> 32) & 0xFFFFFFFF, t & 0xFFFFFFFF]
    return words


def reduce_like_the_kernels(v, rows, rows_per_period):
    """The integer part of the large-argument reduction, as the kernels compute it: the 64
    fraction bits of |v| W from the 24-bit significand and row e, with the ten digit products.
    Returns the fraction as an exact rational in [0, 1)."""
    b = single_bits(abs(v))
    e = b >> 23
    w0, w1, w2 = rows[3 * e:3 * e + 3]
    m = (b & 0x7FFFFF) + 0x800000
    mh, ml = m >> 16, m & 0xFFFF
    a_hi, a_lo, b_hi, b_lo, c_hi, c_lo = (w0 >> 16, w0 & 0xFFFF, w1 >> 16, w1 & 0xFFFF,
                                          w2 >> 16, w2 & 0xFFFF)
    mask = 0xFFFFFFFF
    s2 = (mh * c_hi + ((ml * c_hi) >> 16) + ((mh * c_lo) >> 16) + ((ml * b_lo) & 0xFFFF)) & mask
    s3 = (mh * b_lo + ((ml * b_lo) >> 16) + ((ml * b_hi) & 0xFFFF) + (s2 >> 16)) & mask
    s4 = (mh * b_hi + ((ml * b_hi) >> 16) + ((ml * a_lo) & 0xFFFF) + (s3 >> 16)) & mask
    s5 = (mh * a_lo + ((ml * a_lo) >> 16) + ((ml * a_hi) & 0xFFFF) + (s4 >> 16)) & mask
    p_lo = ((s3 << 16) + (s2 & 0xFFFF)) & mask
    p_hi = ((s5 << 16) + (s4 & 0xFFFF)) & mask
    return mpf(p_hi * 2 ** 32 + p_lo) / 2 ** 64


def check_reduction(rows, inverse_period):
    """The kept 64 fraction bits agree with |v| W mod 1 to 2^-62 for singles of every exponent
    that reaches the table (the dropped digit products cost less than 3 * 2^-64)."""
    with mp.workprec(600):
        for e in range(1, 255, 3):
            for significand in (0, 0x2AAAAB, 0x7FFFFF, 0x49FDB7):
                v = single_from_bits((e << 23) | significand)
                exact = mp.frac(mpf(v) * inverse_period)
                kept = reduce_like_the_kernels(v, rows, 0)
                error = abs(exact - kept)
                assert min(error, 1 - error) < mpf(2) ** -62, (v, error)


# SJ: its unit in the last place is one table step in period units (2^-8 for 256 rows, 2^-7 for
# 128), and adding any value of magnitude below 2 keeps it in its binade.
def index_shifter(rows):
    return single(mpf(3) * 2 ** (22 - (rows.bit_length() - 1)))


# Bypassed lanes (|v| <= SMALL) use v itself: the largest single not above half a step, pi/256.
def small_bound():
    s = single(PI / 256)
    return s if mpf(s) <= PI / 256 else single_from_bits(single_bits(s) - 1)


# |R| of the large path: half a table step (pi/256 for all three functions) plus the bits that
# the rounding of the index leaves above it (f2 < 2^-23 in period units), with room to spare.
LARGE_REACH = PI / 256 * (1 + mpf(2) ** -10)
# The variant without fused operations (tangent level 1): G keeps the sign, the exponent and 11
# significand bits, 12 significant bits in all, so that the product of two cut values is exact.
G_MASK = 0xFFFFF000
G_BITS = 12


# ---- fits --------------------------------------------------------------------------------------

def sine_polynomial(level):
    """sin r on [0, pi/2]: level 2 c1 r + c3 r^3 + c5 r^5 with c1 fitted; levels 0 and 1
    r + c3 r^3 + ... + c9 r^9 in single or double. Returns (coefficients, relative error)."""
    if level == 2:
        return fpminimax("sin(x)", [1, 3, 5], "single", "2^-30", "pi/2")
    fmt = "D" if level == 1 else "single"
    return fpminimax("sin(x)", [3, 5, 7, 9], fmt, "2^-30", "pi/2", fixed="x")


def large_sine_coefficients():
    """The large path's sin(r) - r = r^3 (s1 + s2 r^2), and d1, d2 such that
    r^2 (d1 + d2 r^2) - r odd(r) = cos r - 1: the multiplier M = f'(a) - f(a) r of the odd part
    brings in -f(a) r odd(r), which the even part takes back. Both in relative error on
    |r| <= pi/256 with the rounding margin."""
    reach = f"{hex_literal(float(LARGE_REACH))}"
    (s1, s2), s_error = fpminimax("sin(x)", [3, 5], "single", "2^-40", reach, fixed="x")
    odd = f"x^3 * ({hex_literal(s1)} + {hex_literal(s2)} * x^2)"
    (d1, d2), d_error = fpminimax(f"cos(x) - 1 + x * ({odd})", [2, 4], "single", "2^-40", reach)
    return (s1, s2), (d1, d2), max(s_error, d_error)


def tan_rational(working_format):
    """tan r ~ r (1 + a1 r^2) / (b0 + b1 r^2 + b2 r^4) on [0, pi/4]: the minimax rational in
    relative error by Remez's exchange in mpmath, a1 rounded to the working format, then the
    denominator refitted given that numerator (P / tan is a polynomial in r^2, so Sollya's
    fpminimax fits it in the format directly). Returns (a1, [b0, b1, b2], relative error)."""
    a1 = working_format(rational_remez_numerator())
    fmt = "D" if working_format is double else "single"
    numerator = f"x * (1 + {hex_literal(a1)} * x^2)"
    b, error = fpminimax(f"({numerator}) / tan(x)", [0, 2, 4], fmt, "2^-40", "pi/4")
    # The fit minimises the relative error of Q against P/tan, the same as that of P/Q against tan.
    return a1, b, error


def rational_remez_numerator():
    """a1 of the minimax rational (1 + a1 s) / (b0 + b1 s + b2 s^2) ~ tan(sqrt s)/sqrt s on
    s in [0, (pi/4)^2], relative error: Remez's exchange on five reference points, each step a
    linear system with the denominator of the previous step multiplying the levelled error."""
    with mp.workprec(200):
        top = (PI / 4) ** 2

        def h(s):
            return mpf(1) if s == 0 else mp.tan(mp.sqrt(s)) / mp.sqrt(s)

        def error(c, s):
            a1, b0, b1, b2 = c
            return (1 + a1 * s) / ((b0 + b1 * s + b2 * s * s) * h(s)) - 1

        points = [top * (1 - mp.cos(PI * i / 4)) / 2 for i in range(5)]
        c = [mpf(-0.1), mpf(1), mpf(-0.4), mpf(0.01)]
        grid = [top * i / 2000 for i in range(2001)]
        for _ in range(12):
            for _ in range(8):
                rows, rhs = [], []
                for i, s in enumerate(points):
                    hs, denominator = h(s), c[1] + c[2] * s + c[3] * s * s
                    rows.append([s, -hs, -hs * s, -hs * s * s, -hs * (-1) ** i * denominator])
                    rhs.append(-1)
                x = mp.lu_solve(mp.matrix(rows), mp.matrix(rhs))
                c = [x[0], x[1], x[2], x[3]]
            values = [error(c, s) for s in grid]
            extrema = [(grid[0], values[0])]
            for i in range(1, len(grid) - 1):
                if (values[i] - values[i - 1]) * (values[i + 1] - values[i]) <= 0:
                    extrema.append((grid[i], values[i]))
            extrema.append((grid[-1], values[-1]))
            alternating = []
            for s, v in extrema:
                if alternating and (alternating[-1][1] > 0) == (v > 0):
                    if abs(v) > abs(alternating[-1][1]):
                        alternating[-1] = (s, v)
                else:
                    alternating.append((s, v))
            while len(alternating) > 5:
                alternating.pop(0 if abs(alternating[0][1]) < abs(alternating[-1][1]) else -1)
            points = [s for s, _ in alternating]
        return c[0]


def tan_large_rows():
    """Rows j = 0..127 at a_j = pi j/128, with d_j = pi/2 - a_j the signed distance to the pole:
    the distance, F2 = 1 where |d_j| < 1, so that the pole term 1/(d_j - R) carries tan near its
    pole (it then exceeds tan(a_j) by at most tan(1)/1 = 1.56: no cancellation), else 0, and the
    coefficients c0..c4 of the rest g(R) = tan(a_j + R) - F2/(d_j - R): its degree-4 interpolant
    at the Chebyshev points of |R| <= reach (g is analytic well beyond: near-minimax). Rows 0 and
    64 have an odd rest, tan R and 1/R - cot R: Sollya's relative minimax R (c1 + c3 R^2) keeps
    them odd. Returns the rows (d_j, F2, [c0..c4]) and the largest relative error."""
    reach = LARGE_REACH
    odd_rows = {0: "tan(x)", 64: "1/x - cos(x)/sin(x)"}
    worst = mpf(0)
    for j, rest in odd_rows.items():
        (c1, c3), error = fpminimax(rest, [1, 3], "D", "2^-40", hex_literal(float(reach)))
        odd_rows[j] = [mpf(0), mpf(c1), mpf(0), mpf(c3), mpf(0)]
        worst = max(worst, error)
    rows = []
    for j in range(128):
        d = PI * (64 - j) / 128
        pole = 1 if abs(d) < 1 else 0
        if j in odd_rows:
            c = odd_rows[j]
        else:
            a = PI * j / 128

            def g(r):
                return mp.tan(a + r) - pole / (d - r)

            nodes = [reach * mp.cospi(mpf(2 * k + 1) / 10) for k in range(5)]
            c = mp.lu_solve(mp.matrix([[x ** p for p in range(5)] for x in nodes]),
                            mp.matrix([g(x) for x in nodes]))
            c = [c[p] for p in range(5)]
            for k in range(41):
                r = reach * (k - 20) / 20
                approx = pole / (d - r) + sum(c[p] * r ** p for p in range(5))
                worst = max(worst, abs(approx / mp.tan(a + r) - 1))
        rows.append((d, pole, c))
    return rows, float(worst)


def tan_large_table(rows, power_of_two_f5):
    """The rows as F0..F9: F0 + F1 = d_j and the constant term F3 + F4 as pairs of singles, F2,
    the linear term as F5 + F6, then F7, F8, F9.

    power_of_two_f5: F5 is the power of two nearest the linear coefficient and F6 the rest, so
    that R F5 is exact without a fused operation (tangent level 1). With the nearest single as
    F5, the rounding error of R F5, which that level's error term of F3 + R F5 cannot see, costs
    up to half a unit of the result in rows 1 and 127, where F3 and R F5 nearly cancel."""
    table = []
    for d, pole, c in rows:
        f0, f3 = single(d), single(c[0])
        f5 = float(mpf(2) ** mp.nint(mp.log(c[1], 2))) if power_of_two_f5 else single(c[1])
        table += [f0, single(d - mpf(f0)), float(pole), f3, single(c[0] - mpf(f3)), f5,
                  single(c[1] - mpf(f5)), single(c[2]), single(c[3]), single(c[4])]
    return table


def trig_large_rows(fn):
    """Rows j = 0..255 at a_j = 2 pi j/256: E1 + E2 = f(a_j), E0 + E3 = f'(a_j), each the
    single nearest and the single nearest the rest (sin and cos of multiples of pi/128 from
    mpmath's sinpi and cospi, so that the zeros are exact)."""
    rows = []
    for j in range(256):
        s, c = mp.sinpi(mpf(j) / 128), mp.cospi(mpf(j) / 128)
        f, derivative = (s, c) if fn == "sin" else (c, -s)
        e1, e0 = single(f), single(derivative)
        rows += [e0, e1, single(f - mpf(e1)), single(derivative - mpf(e0))]
    return rows


# ---- the blocks --------------------------------------------------------------------------------

def large_reduction_constants(block, fn, level, period_rows):
    period = 2 * PI if fn != "tan" else PI
    rows = 256 if fn != "tan" else 128
    block.note(f"Large lanes (|x| > L, infinities, NaNs): v W = j/{rows} + rem + ... with",
               f"W = 1/{'(2 pi)' if fn != 'tan' else 'pi'}; row e of inv_period_bits holds "
               "floor(W 2^(e - 54)) mod 2^96.")
    block.scalar("float", "SJ", index_shifter(rows), f"ulp 2^-{rows.bit_length() - 1}: "
                 f"j = round({rows} frac) mod {rows}")
    block.scalar("int32_t", "index_mask", rows - 1)
    if fn == "tan" and level == 1:
        k1 = single(period)
        k2 = float(rounded(period, G_BITS))
        block.note("Scaling by K = pi without fused operations: hh K2 exact for hh = hi & G.")
        block.scalar("float", "K1", k1, "pi")
        block.scalar("float", "K2", k2, f"pi cut to {G_BITS} significant bits")
        block.scalar("float", "K3", single(period - mpf(k2)), "pi - K2")
    else:
        k_hi = single(period)
        block.scalar("float", "K_hi", k_hi, "the period, head")
        block.scalar("float", "K_lo", single(period - mpf(k_hi)), "and tail")
    block.scalar("float", "SMALL", small_bound(), "largest single not above pi/256: v kept as r")
    block.array("uint32_t", "inv_period_bits", period_rows, per_line=6, align=64,
                comment="w0, w1, w2 of row e = 0..255 (zeros below e = 57 for 1/(2 pi), 56 for 1/pi).")


def ordinary_constants(block, fn, level):
    step = PI if fn != "tan" else PI / 2
    inv = 1 / PI if fn != "tan" else 2 / PI
    block.scalar("float", "INV", single(inv), "1/pi" if fn != "tan" else "2/pi")
    block.scalar("float", "S", SHIFTER, "1.5 * 2^23: t INV + S holds N in its low bits")
    if fn == "cos":
        block.scalar("float", "O", single(PI / 2), "pi/2: N = round((t + O)/pi)")
        block.scalar("float", "H", 0.5)
    name = "pi" if fn != "tan" else "pi/2"
    if level == 1 and fn == "tan":
        # N < 2^22, so N C1 is exact in double with a head of 31 bits (no fused operation).
        c = step_split(step, 2, double, head_bits_for(2 ** 22 - 1, 53))
        block.scalar("double", "C1", c[0], f"{name}, head of 31 bits: N C1 exact")
        block.scalar("double", "C2", c[1])
    elif level == 1:
        c = step_split(step, 2, double)
        block.scalar("double", "C1", c[0], f"{name} = C1 + C2 in double")
        block.scalar("double", "C2", c[1])
    else:
        c = step_split(step, 3 if level == 0 else 2, single)
        block.scalar("float", "C1", c[0], f"{name} = C1 + C2{' + C3' if level == 0 else ''}")
        for i, part in enumerate(c[1:], start=2):
            block.scalar("float", f"C{i}", part)
    first = single_from_bits(FIRST_FAILURE[(fn, level)])
    block.scalar("float", "L", bound(fn, level), f"large-argument bound: {first:.9g} fails")
    if fn != "cos":
        block.note("Below TINY the result is x itself: x + x TINY_NUDGE, underflow for subnormals.")
        block.scalar("float", "TINY", TINY)
        block.scalar("float", "TINY_NUDGE", TINY_NUDGE)


def sine_cosine_block(fn, level, period_rows, table, large_coefficients):
    c, c_error = sine_polynomial(level)
    (s1, s2), (d1, d2), large_error = large_coefficients
    methods = {
        2: "single, C1 + C2, c[0] r + c[1] r^3 + c[2] r^5 (c[0] fitted)",
        0: "single, C1 + C2 + C3, r + r^3 (c[0] + c[1] r^2 + c[2] r^4 + c[3] r^6)",
        1: "double from the reduction on, r + r^3 (c[0] + ... + c[3] r^6), one rounding",
    }
    quotient = "N = round(t/pi)" if fn == "sin" else "N = round((t + pi/2)/pi)"
    block = Block(f"{fn}_a{level}", *level_heading(
        fn, level, f"{methods[level]};",
        f"{quotient}, r = t - {'N' if fn == 'sin' else '(N - 1/2)'} pi, "
        f"{fn}(x) = {'sign(x) ' if fn == 'sin' else ''}(-1)^N sin(r)",
        f"(Sollya fpminimax on |r| <= pi/2, relative error {c_error:.2e}); beyond L the large path."))
    ordinary_constants(block, fn, level)
    fmt = "double" if level == 1 else "float"
    power = "c[i] multiplies r^(2i+1)" if level == 2 else "c[i] multiplies r^(2i+3)"
    block.note(f"sin r; {power}")
    block.array(fmt, "c", c, per_line=1)
    large_reduction_constants(block, fn, level, period_rows)
    block.note("f(a_j + r) = E1 + E2 + (E0 + E3) r + E1 r^2 (d1 + d2 r^2) + M (r^3 (s1 + s2 r^2) + r_lo)",
               f"with M = E0 + E3 - E1 r (Sollya fpminimax, relative error {large_error:.2e}).")
    block.scalar("float", "s1", s1)
    block.scalar("float", "s2", s2)
    block.scalar("float", "d1", d1)
    block.scalar("float", "d2", d2)
    block.array("float", "large_table", table, per_line=4, align=64,
                comment=f"{fn}_large_table: rows j = 0..255 of E0, E1, E2, E3 (a_j = 2 pi j/256).")
    block.scalar("float", "Z", 0.0, "inf Z is the NaN of an infinite argument")
    return block


def tangent_block(level, period_rows, table, table_error, fits):
    a1, b, error = fits[level]
    methods = {
        0: "single, C1 + C2 + C3, P/Q by one single division",
        1: "double from the reduction on, no fused operation, P/Q by one double division",
    }
    block = Block(f"tan_a{level}", *level_heading(
        "tan", level, f"{methods[level]}; N = round(2t/pi), r = t - N pi/2,",
        "tan x = sign(x) P/Q for even N and -sign(x) Q/P for odd N, P = r (p0 + p1 r^2),",
        f"Q = q0 + q1 r^2 + q2 r^4 on |r| <= pi/4 (rational Remez and Sollya fpminimax, relative",
        f"error {error:.2e}); beyond L the large path."))
    ordinary_constants(block, "tan", level)
    fmt = "double" if level == 1 else "float"
    block.note("P(r) = r (p[0] + p[1] r^2), Q(r) = q[0] + q[1] r^2 + q[2] r^4")
    block.array(fmt, "p", [1.0, a1], per_line=1)
    block.array(fmt, "q", b, per_line=1)
    block.scalar("float", "ONE", 1.0)
    block.scalar("int32_t", "G", G_MASK, "keeps sign, exponent and 11 significand bits")
    large_reduction_constants(block, "tan", level, period_rows)
    block.array("float", "large_table", table, per_line=5, align=64, comment=(
        "tan_large_table: rows j = 0..127 of F0..F9, tan(a_j + R) ~ F2/((F0 + F1) - R) + (F3 + F4) "
        f"+ (F5 + F6) R + F7 R^2 + F8 R^3 + F9 R^4 (a_j = pi j/128, relative error {table_error:.2e})."))
    block.scalar("float", "Z", 0.0, "inf Z is the NaN of an infinite argument")
    return block


def main():
    sine_rows = inv_period_rows(1 / (2 * PI))
    tangent_rows = inv_period_rows(1 / PI)
    check_reduction(sine_rows, 1 / (2 * PI))
    check_reduction(tangent_rows, 1 / PI)
    large_coefficients = large_sine_coefficients()
    tables = {fn: trig_large_rows(fn) for fn in ("sin", "cos")}
    tan_rows, tan_table_error = tan_large_rows()
    fits = {0: tan_rational(single), 1: tan_rational(double)}
    blocks = []
    for fn in ("sin", "cos"):
        for level in LEVELS:
            blocks.append(sine_cosine_block(fn, level, sine_rows, tables[fn], large_coefficients))
    # The tangent's fast level takes the balanced kernel (src/registry.py says why).
    for level in (0, 1):
        table = tan_large_table(tan_rows, power_of_two_f5=level == 1)
        blocks.append(tangent_block(level, tangent_rows, table, tan_table_error, fits))
    write_header("src/tables/trig_tables.h", SCRIPT, blocks)


main()
