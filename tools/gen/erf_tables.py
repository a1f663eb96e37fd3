#!/usr/bin/python3
"""Computes every constant and table of the error functions and writes src/tables/erf_tables.h.

Minimax polynomials come from Sollya's fpminimax; tables, thresholds and everything else from
mpmath at 300 bits, each value rounded once to the format it is stored in. One block per function
and level, and one for the scalar routine that every level of erfc shares:

  erf_a2        x p(x^2)^2, p of degree 5, saturating at T
  erf_a0        table of erf and erf' on the grid k/128 with a cubic correction
  erf_a1        table on the grid k/256, base value with a packed 6-bit correction, and the
                factor (1 + P) of the Taylor expansion
  erfc_a2       table of erfc and erf' on the grid k/32, A - B d (1 + q(x_k d))
  erfc_a0       the same on the grid k/128 with a longer correction
  erfc_a1       table on the grid k/64 with a packed abscissa correction, compensated evaluation
  erfc_routine  the double-double scalar routine: 14 intervals of degree-15 polynomials and the
                exponential e^(-x^2)

Run from anywhere: /usr/bin/python3 tools/gen/erf_tables.py (needs sollya on PATH and mpmath).
Re-running it reproduces the committed file byte for byte.
"""
import math

from mpmath import mp, mpf

from common import (Block, double, fpminimax, level_heading, single, single_bits,
                    single_from_bits, sollya, write_header)

SCRIPT = "tools/gen/erf_tables.py"
TWO_OVER_SQRT_PI = 2 / mp.sqrt(mp.pi)


def erf_derivative(x):
    return TWO_OVER_SQRT_PI * mp.exp(-mpf(x) ** 2)


def first_pattern(lo, hi, holds):
    """The smallest single pattern in [lo, hi] (positive singles, ordered as their patterns) for
    which `holds` is true, `holds` being false below some pattern and true from it on."""
    assert not holds(single_from_bits(lo)) and holds(single_from_bits(hi))
    while hi - lo > 1:
        mid = (lo + hi) // 2
        lo, hi = (lo, mid) if holds(single_from_bits(mid)) else (mid, hi)
    return hi


def rounded_down(x):
    """The largest single not above the positive x."""
    f = single(x)
    return f if mpf(f) <= x else single_from_bits(single_bits(f) - 1)


def series(terms):
    """A Sollya polynomial in x from (coefficient, power) pairs of exact rationals."""
    return " + ".join(f"({c})*x^{k}" for c, k in terms)


def absolute_fit(function, monomials, lo, hi):
    return fpminimax(function, monomials, "single", lo, hi, error="absolute")


# The factors of the Taylor expansion around a grid point x_k, with t = x_k d:
#   erf(x_k + d) - erf(x_k) = erf'(x_k) d S(t, d^2),  S = integral over v in [0, 1] of
#   e^(-2 t v) e^(-d^2 v^2) = phi0(t) - d^2 phi1(t) + O(d^4),
#   phi0(t) = (1 - e^(-2t)) / (2t) = sum (-2t)^n / (n + 1)!,
#   phi1(t) = integral of v^2 e^(-2tv) = sum (-2t)^n / (n! (n + 3)).
# Written as series (exact rationals, far more terms than the intervals need) to keep Sollya away
# from the removable singularity at t = 0.
PHI0 = [(f"{(-2) ** n}/{math.factorial(n + 1)}", n) for n in range(30)]
PHI1 = [(f"{(-2) ** n}/{math.factorial(n) * (n + 3)}", n) for n in range(30)]


# ---- erf -----------------------------------------------------------------------------------------

# Level 2: erf(x) = x p(x^2)^2 below T and +-1 beyond. T = 21/8 balances the two errors: the
# polynomial's (twice that of p, about 2^-12.5) and that of saturating (erfc(T) = 2^-12.2).
ERF_T = mpf(21) / 8
erf_p, erf_p_error = fpminimax("sqrt(erf(sqrt(x))/sqrt(x))", range(6), "single", "2^-40",
                               f"{ERF_T ** 2}")
# For |x| up to 2^-63, whose square is below the normal range, s = x^2 + 2^-120 in one fused
# operation keeps s normal (no underflow flag for a normal argument); p(s) is then p(0) = c[0].
ERF_S_FLOOR = 2.0 ** -120
# Subnormal arguments give subnormal results x * (c0 c0): that product must never be exact, for
# the underflow flag to be raised with every one of them. With c0 c0 = M 2^-23 (M odd, 24 bits)
# the product m 2^-149 M 2^-23 is a multiple of 2^-149 only for m a multiple of 2^23, which no
# subnormal has.
assert single_bits(single(mpf(erf_p[0]) ** 2)) & 1, "c0 c0 has an even significand"

erf_a2 = Block("erf_a2", *level_heading(
    "erf", 2, "erf(x) = x p(s)^2, s = x^2, for s < T^2 = (21/8)^2, +-1 beyond;",
    f"p(s) ~ sqrt(erf(sqrt(s))/sqrt(s)) of degree 5 (Sollya fpminimax, relative error",
    f"{erf_p_error:.2e})."))
erf_a2.coefficients("float", "c", erf_p, "p(s)")
erf_a2.scalar("float", "T2", single(ERF_T ** 2), "the square of the saturation bound")
erf_a2.scalar("float", "s_floor", ERF_S_FLOOR, "added to x^2: s stays normal")
erf_a2.scalar("float", "one", 1.0)


def erf_table_rows(step, clamp):
    return range(int(clamp / step) + 1)


# Level 0: erf(x_k + d) = A + B (d + d^2 (C d - x_k)), x_k = k/128, |d| <= 1/256. The cubic
# term's coefficient is (2 x_k^2 - 1)/3; one constant C serves every row, chosen to minimise the
# largest relative error it leaves, B |d|^3 |(2 x_k^2 - 1)/3 - C| / erf(x_k - 1/256) (row 0: the
# relative error C + 1/3 times d^2 of the first-order value).
ERF0_STEP = mpf(1) / 128
ERF0_CLAMP = mpf(4)  # erf rounds to 1 from 3.92 on, and row 512 holds erf(4) = 1


def erf0_cubic():
    rows = []
    for k in erf_table_rows(ERF0_STEP, ERF0_CLAMP):
        x = k * ERF0_STEP
        h = ERF0_STEP / 2
        weight = (h ** 2 if k == 0 else
                  erf_derivative(x) * h ** 3 / mp.erf(x - h))
        rows.append((weight, (2 * x ** 2 - 1) / 3))
    worst = lambda c: max(w * abs(v - c) for w, v in rows)
    lo, hi = mpf(-1), mpf(10)
    for _ in range(200):  # the largest of the weighted distances is convex in c
        a, b = lo + (hi - lo) / 3, hi - (hi - lo) / 3
        lo, hi = (lo, b) if worst(a) < worst(b) else (a, hi)
    return single(lo), worst(single(lo))


erf0_c, erf0_c_error = erf0_cubic()
erf_a0 = Block("erf_a0", *level_heading(
    "erf", 0, "erf(x_k + d) = A + B (d + d^2 (C d - x_k)),",
    "(A, B) = (erf, erf') at x_k = k/128, one cubic coefficient C for every row (largest",
    f"relative error it leaves: {float(erf0_c_error):.2e})."))
erf_a0.scalar("int32_t", "clamp", single_bits(single(ERF0_CLAMP)), "the pattern of 4")
erf_a0.scalar("float", "S", 2.0 ** 16, "y + S rounds y to a multiple of 2^-7")
erf_a0.scalar("float", "D", 2.0 ** -13, "d^2 terms dropped for y <= D: relative d^2/3 < 2^-27")
erf_a0.scalar("float", "C", erf0_c)
erf_a0.note("Rows k = 0..512 of (A, B) = (erf(k/128), erf'(k/128)), each rounded to single.")
erf_a0.array("float", "table",
             [v for k in erf_table_rows(ERF0_STEP, ERF0_CLAMP)
              for v in (single(mp.erf(k * ERF0_STEP)), single(erf_derivative(k * ERF0_STEP)))],
             per_line=4, align=64)

# Level 1. erf(x_k + d) = base (1 + F cf) + F B d (1 + P), x_k = k/256, |d| <= 1/512, with
#   1 + P = (1 + e0) S(t, d^2) ~ (1 + e0)(1 - t + (2/3) t^2 - d^2/3),
#   P = t (c0 + c1 t) + e0 + e1 d^2
# and F B_k (1 + e0) = erf'(x_k). Below G1 every argument takes row 0 with x_k = 0, where B_0 = 1/F
# exactly and P alone approximates erf(y)/y - 1: the first-order term F B d = d is then exact and
# the whole result is rounded once. Rows 1 to 3 (below G1) would lose up to a unit to cancellation:
# there erf(x_k) and erf'(x_k) d are of similar size and opposite sign.
ERF1_STEP = mpf(1) / 256
ERF1_CLAMP = mpf(4)
ERF1_G = mpf(2) ** -6
ERF1_F = mpf(2) ** -5
# erf(y)/y = (2/sqrt(pi)) sum (-1)^n y^(2n) / (n! (2n + 1)).
ERF_OVER_Y = [(f"2/sqrt(pi)*{(-1) ** n}/{math.factorial(n) * (2 * n + 1)}", 2 * n)
              for n in range(12)]
(erf1_e0, erf1_e1), erf1_p_error = absolute_fit(series(ERF_OVER_Y) + " - 1", [0, 2], "0",
                                                f"{ERF1_G}")
ERF1_SCALE = mpf(1) + mpf(erf1_e0)
erf1_c0, erf1_c1 = single(-ERF1_SCALE), single(ERF1_SCALE * 2 / 3)
# The stored base value: erf(x_k) rounded down to single, divided by SC = 2^119, so that its
# pattern fits in 26 bits (exponent field at most 7: erf(x_k) < 1 maps to at most 2^-120; the
# rows from G1 on, erf >= 2^-6, have exponent fields of at least 2, normal). The 6-bit field
# cf = round((erf/base - 1) / (F 2^-23)) is at most 32: erf/base - 1 < 2^-23, base rounded down.
ERF1_SC = mpf(2) ** 119


# From the first row whose arguments are all within 0.55 units of 1 (1 - erf(y) below 0.55 2^-24)
# on, every row gives 1: base 1 - 2^-24 with cf = 16 (base (1 + F cf) = 1 - 2^-48) and B = 0. The
# rows before cannot tell which way erf rounds within 2^-29 of 1 - 2^-25, the rounding boundary, so
# without this the results just above it would be 1 - 2^-24 where erf rounds to 1.
ERF1_ONE_ROW = next(k for k in range(1025)
                    if 1 - mp.erf((k - mpf(1) / 2) * ERF1_STEP) < mpf(0.55) * mpf(2) ** -24)
# erf still rounds below 1 at the start of that row.
assert 1 - mp.erf((ERF1_ONE_ROW - mpf(1) / 2) * ERF1_STEP) > mpf(2) ** -25


def erf1_row(k):
    x = k * ERF1_STEP
    value = mp.erf(x)
    if k == 0:
        return 0, single(1 / ERF1_F)
    if x < ERF1_G:  # never read
        return 0, 0.0
    if k >= ERF1_ONE_ROW:
        value, derivative = 1 - mpf(2) ** -48, 0
    else:
        derivative = erf_derivative(x) / (ERF1_F * ERF1_SCALE)
    base = rounded_down(value)
    field = int(mp.nint((value / mpf(base) - 1) / (ERF1_F * mpf(2) ** -23)))
    stored = single_bits(single(mpf(base) / ERF1_SC))
    assert mpf(single_from_bits(stored)) * ERF1_SC == mpf(base) and 0 <= field < 64
    assert 1 << 23 <= stored < 1 << 26, (k, hex(stored))
    return field << 26 | stored, single(derivative)


erf1_rows = [erf1_row(k) for k in erf_table_rows(ERF1_STEP, ERF1_CLAMP)]
erf_a1 = Block("erf_a1", *level_heading(
    "erf", 1, "erf(x_k + d) = base (1 + F cf) + F B d (1 + P),",
    "x_k = k/256, the base value packed with a 6-bit correction cf, P = t (c0 + c1 t) + e0 +",
    "e1 d^2, t = x_k d; e0, e1 fitted to erf(y)/y - 1 on [0, 2^-6] (Sollya fpminimax, absolute",
    f"error {erf1_p_error:.2e})."))
erf_a1.scalar("int32_t", "clamp", single_bits(single(ERF1_CLAMP)), "the pattern of 4")
erf_a1.scalar("float", "S", 2.0 ** 15, "y + S rounds y to a multiple of 2^-8")
erf_a1.scalar("float", "G", float(ERF1_G), "below G: row 0 and x_k = 0")
erf_a1.scalar("float", "d2_floor", ERF_S_FLOOR, "added to d^2: it stays normal")
erf_a1.note("y nudge is compared with G: the product is tiny and inexact exactly for the",
            "subnormal y whose erf is subnormal (nudge has an odd significand, and erf(y) > y),",
            "raising the underflow flag with every such result (F times a single, maybe exact).")
erf_a1.scalar("float", "nudge", 1 + 2.0 ** -23)
erf_a1.scalar("float", "c0", erf1_c0, "-(1 + e0)")
erf_a1.scalar("float", "c1", erf1_c1, "(2/3)(1 + e0)")
erf_a1.scalar("float", "e0", erf1_e0, "~ 2/sqrt(pi) - 1")
erf_a1.scalar("float", "e1", erf1_e1, "~ -(1 + e0)/3")
erf_a1.scalar("float", "SC", float(ERF1_SC), "the scale of the stored base value")
erf_a1.scalar("float", "F", float(ERF1_F), "the scale of the derivative terms")
erf_a1.scalar("int32_t", "MA", (1 << 26) - 1, "the base bits of word A")
erf_a1.scalar("float", "one", 1.0, "ORed with the field: 1 + cf 2^-23")
erf_a1.note("Rows k = 0..1024: word A = cf << 26 | bits(base / SC), word B = bits(erf'(x_k) /",
            "(F (1 + e0))); row 0 holds base 0 and B = 1/F, rows 1 to 3 (never read) zeros, and",
            f"from row {ERF1_ONE_ROW} on every row gives 1.")
erf_a1.array("uint32_t", "table",
             [w for a, b in erf1_rows for w in (a, single_bits(b))], per_line=4, align=64)


# ---- erfc ----------------------------------------------------------------------------------------

# The vector formulas of every level serve x < T = 9.1875, where erfc(x) >= 2^-125.8 is normal
# with a margin; x >= T (and NaN, +inf) go to the scalar routine, which also rounds the subnormal
# results. T is also the clamp: y = min(|x|, T), so that the lanes the routine finishes compute
# the normal erfc(T) in the vector and raise nothing there.
ERFC_T = mpf(147) / 16
assert mp.erfc(ERFC_T) > mpf(2) ** -125.9
# XHI: the smallest x whose erfc rounds to +0 (erfc(x) <= 2^-150, a tie going to the even zero).
ERFC_XHI = single_from_bits(first_pattern(single_bits(9.0), single_bits(11.0),
                                          lambda x: mp.erfc(x) <= mpf(2) ** -150))

# The tail T <= x < XHI, where erfc(x) falls from 2^-125.8 to 2^-150 and the results are
# subnormal from 9.1945 on, in double precision on four lanes: erfc(x) = 2^P(x - c), P fitted to
# log2 erfc on the tail, the power split as P = k + f with k the nearest integer and 2^f = E(f)
# on |f| <= 1/2; k goes into the exponent field. x - c is exact in single (c = 77/8 lies in x's
# binade). An absolute error D of P costs D ln2 relative, as does E's relative error; a
# subnormal's unit 2^-149 is 2^-23.2 of erfc(T), so relative errors of 2^-28 (accurate), 2^-23
# (balanced) and 2^-13 (fast, whose bound is relative to 2^-126) keep every level well inside its
# bound. The degrees of P and E are the smallest that meet those.
ERFC_TAIL_CENTER = mpf(77) / 8


def erfc_tail(block, p_degree, e_degree):
    lo, hi = ERFC_T - ERFC_TAIL_CENTER, mpf(ERFC_XHI) - ERFC_TAIL_CENTER
    p, p_error = fpminimax(f"log2(erfc(x + {ERFC_TAIL_CENTER}))", range(p_degree + 1), "D",
                           f"{lo}", f"{hi}", error="absolute")
    e, e_error = fpminimax("2^x", range(1, e_degree + 1), "D", "-0.5", "0.5", fixed="1")
    block.note(f"The tail T <= x < XHI: erfc(x) = 2^P(x - c), P = k + f, 2^f = E(f); relative "
               f"error {(p_error * math.log(2) + e_error):.1e}.")
    block.scalar("float", "XHI", single(ERFC_XHI), "the special-lane bound: lanes with !(x < XHI)")
    block.scalar("float", "tail_center", single(ERFC_TAIL_CENTER), "c")
    block.coefficients("double", "tail_p", p,
                       f"P(t) ~ log2 erfc(c + t) (absolute error {p_error:.1e})")
    block.coefficients("double", "tail_e", [1.0] + e, f"E(f) ~ 2^f (relative error {e_error:.1e})")
    block.scalar("double", "tail_shifter", double(mpf(3) * 2 ** 51), "1.5 * 2^52: k in the low bits")


def erfc_rows(step):
    return range(int(ERFC_T / step) + 1)


def erfc_plain_block(level, grid, shifter, degree, method):
    """Levels 2 and 0: rows (A, B) = (erfc(x_k) / K, erf'(x_k) / K) of singles, and the
    correction q = t (q[0] + ... + q[degree-1] t^(degree-1)) ~ phi0(t) - 1 over |t| <= T step/2,
    to which level 0 adds g d^2 ~ -d^2 phi1(t)."""
    step = mpf(1) / grid
    t_max = ERFC_T * step / 2
    q, q_error = absolute_fit(series(PHI0) + " - 1", range(1, degree + 1), f"{-t_max}",
                              f"{t_max}")
    block = Block(f"erfc_a{level}", *level_heading(
        "erfc", level, *method, "(q fitted to phi0(t) - 1 = (1 - e^(-2t))/(2t) - 1 on",
        f"|t| <= {float(t_max):.4f}: Sollya fpminimax, absolute error {q_error:.2e})."))
    block.scalar("int32_t", "clamp", single_bits(single(ERFC_T)), "the pattern of T")
    block.scalar("float", "S", shifter, f"y + S rounds y to a multiple of 1/{grid}")
    block.scalar("float", "K", ERFC_K, "scale of the table, and lower bound of y")
    block.coefficients("float", "q", q, "q(t)/t")
    block.scalar("float", "T", single(ERFC_T), "the start of the tail")
    block.note(f"Rows k = 0..{int(ERFC_T / step)}: (erfc(x_k) / K, erf'(x_k) / K), x_k = k/{grid}, "
               f"rounded to single.")
    block.array("float", "table",
                [single(f(k * step) / mpf(ERFC_K)) for k in erfc_rows(step)
                 for f in (mp.erfc, erf_derivative)], per_line=4, align=64)
    return block


# Levels 2 and 0: K = 2^-26 is small enough for erfc(K) to round to 1 (so raising y to K changes
# no result) and keeps every stored value and product of the formula in the normal range.
ERFC_K = 2.0 ** -26

# Level 2: y + 2^18 rounds to the grid k/32. Left out, the d^2 term of S costs at most
# (B d / A) d^2/3 < 2^-15 relative (B/A < 18.5 up to T).
erfc_a2 = erfc_plain_block(
    2, 32, 2.0 ** 18, 3,
    ["erfc(x_k + d) = K (A - B d (1 + q)),",
     "q = t (q[0] + q[1] t + q[2] t^2), t = x_k d, x_k = k/32, and 2 - that for x < 0"])
erfc_tail(erfc_a2, 3, 3)

# Level 0: the level-2 formula on the grid k/128 with the d^2 term g d^2, g a
# constant fitted to -phi1 (what a linear term in t would add is below 2^-26 relative). The table
# values carry their rounding errors (half a unit each), so the level stays within about 1.5
# units: between the fast level's 2^-11 and the accurate level's compensated evaluation.
erfc_a0 = erfc_plain_block(
    0, 128, 2.0 ** 16, 3,
    ["erfc(x_k + d) = K (A - B d (1 + q)),",
     "q = t (q[0] + q[1] t + q[2] t^2) + g d^2, t = x_k d, x_k = k/128, and 2 - that for x < 0"])
(erfc0_g,), erfc0_g_error = absolute_fit("-(" + series(PHI1) + ")", [0],
                                         f"{-ERFC_T / 256}", f"{ERFC_T / 256}")
erfc_a0.note(f"g ~ -phi1(t) = -(1/3 - t/2 + ...) (absolute error {erfc0_g_error:.1e}, times",
             "d^2 <= 2^-16)")
erfc_a0.scalar("float", "g", erfc0_g)
erfc_tail(erfc_a0, 4, 5)


# Level 1: erfc(x_k + d) = K1 (A + B cA - B d (1 - t + t^2 q1(t) + d^2 q2(t))), x_k = k/64,
# evaluated with the rounding error of A - B d carried. cA = f 2^-23 (f a 6-bit field, 0..63) is
# an abscissa correction chosen per row: of the 64 values A = erfc(x_k)/K1 - B cA rounded to
# single, the row keeps the one closest to its unrounded value, so that A + B cA carries some six
# bits beyond single precision. K1 = 2^-64 keeps the small products of the correction (B v down
# to B x_k d^2) in the normal range up to T; y is raised to LOW1 = 2^-26 instead (erfc rounds to
# 1 below it), so that d^3 stays normal.
ERFC1_STEP = mpf(1) / 64
ERFC1_K = mpf(2) ** -64
ERFC1_T_MAX = ERFC_T / 128
erfc1_c, erfc1_c_error = absolute_fit(series(PHI0) + " - 1 + x", [2, 3, 4, 5],
                                      f"{-ERFC1_T_MAX}", f"{ERFC1_T_MAX}")
erfc1_g, erfc1_g_error = absolute_fit("-(" + series(PHI1) + ")", [0, 1, 2],
                                      f"{-ERFC1_T_MAX}", f"{ERFC1_T_MAX}")
# B is rebuilt from W1's low 26 bits plus A's exponent field (MB0): its pattern less A's exponent
# field must lie in [0, 2^26), that is B's exponent 0 to 7 above A's (B/A = erf'/erfc lies
# between 1.1 and 18.5 up to T).
ERFC1_MB1, ERFC1_MB0 = (1 << 26) - 1, 0x7F800000


def erfc1_row(k):
    x = k * ERFC1_STEP
    b = single(erf_derivative(x) / ERFC1_K)
    value = mp.erfc(x) / ERFC1_K

    def candidate(f):
        target = value - mpf(b) * f * mpf(2) ** -23
        a = single(target)
        return abs(target - mpf(a)) / mpf(a), f, a

    _, f, a = min(candidate(f) for f in range(64))
    low = single_bits(b) - (single_bits(a) & ERFC1_MB0)
    assert 0 <= low <= ERFC1_MB1, (k, a, b)
    return [single_bits(a), f << 26 | low]


erfc_a1 = Block("erfc_a1", *level_heading(
    "erfc", 1, "erfc(x_k + d) = K1 (A + B cA - B d (1 - t + t^2 q1(t) + d^2 q2(t))),",
    "t = x_k d, x_k = k/64, A - B d formed with its exact rounding error, and 2 - that for x < 0;",
    f"q1 fitted to (phi0 - 1 + t)/t^2 (absolute error of t^2 q1 {erfc1_c_error:.2e}), q2 to -phi1",
    f"({erfc1_g_error:.2e}), on |t| <= T/128 (Sollya fpminimax)."))
erfc_a1.scalar("int32_t", "clamp", single_bits(single(ERFC_T)), "the pattern of T")
erfc_a1.scalar("float", "S", 2.0 ** 17, "y + S rounds y to a multiple of 2^-6")
erfc_a1.scalar("float", "LOW", 2.0 ** -26, "lower bound of y")
erfc_a1.scalar("float", "K", float(ERFC1_K), "scale of the table")
erfc_a1.coefficients("float", "c", erfc1_c, "q1(t)")
erfc_a1.coefficients("float", "g", erfc1_g, "q2(t)")
erfc_a1.scalar("int32_t", "MB1", ERFC1_MB1, "B's bits in word W1")
erfc_a1.scalar("int32_t", "MB0", ERFC1_MB0, "B's bits in word W0: A's exponent field")
erfc_a1.scalar("float", "one", 1.0, "ORed with the field: 1 + f 2^-23")
erfc_a1.scalar("float", "T", single(ERFC_T), "the start of the tail")
erfc_a1.note(f"Rows k = 0..{int(ERFC_T / ERFC1_STEP)}: W0 = bits(A), W1 = f << 26 | (bits(B) - "
             f"(bits(A) AND MB0)),", "B = erf'(x_k)/K1 rounded to single.")
erfc_a1.array("uint32_t", "table", [w for k in erfc_rows(ERFC1_STEP) for w in erfc1_row(k)],
              per_line=4, align=64)
erfc_tail(erfc_a1, 5, 6)


# ---- the scalar routine of erfc ------------------------------------------------------------------

# XLO: the negative bound at and below which erfc rounds to 2 (erfc(|x|) <= 2^-24, a tie going
# to the even 2).
ERFC_XLO = -single_from_bits(first_pattern(single_bits(3.0), single_bits(5.0),
                                           lambda x: mp.erfc(x) <= mpf(2) ** -24))

# Interval e = floor(4 log2(|x| + 1)) of b = |x|: [2^(e/4) - 1, 2^((e+1)/4) - 1), up to XHI's.
# The polynomial runs in w = b + g_e, g_e minus the interval's middle on the grid 2^-20: from
# e = 1 on b >= 2^(1/4) - 1 is a multiple of 2^-26, so b + g_e is exact in double; g_0 = 0. It
# approximates erfc(b) for e <= 5 and erfc(b) e^(b^2) for e >= 6 (b >= 1.83), degree 15 with the
# coefficients of degrees 0 to 5 as double-double pairs (Sollya fpminimax, relative error). The
# ends are widened by 2^-40 relative: the index comes from ((b + 1)^2)^2 rounded.
ERFC_INTERVALS = int(4 * mp.log(mpf(ERFC_XHI) + 1, 2)) + 1
DD_FORMATS = "[|" + ",".join(["DD"] * 6 + ["D"] * 10) + "|]"


def erfc_interval(e):
    lo = mpf(2) ** (mpf(e) / 4) - 1
    hi = mpf(2) ** (mpf(e + 1) / 4) - 1
    g = 0.0 if e == 0 else double(-mp.nint((lo + hi) / 2 * 2 ** 20) / 2 ** 20)
    lo, hi = lo * (1 - mpf(2) ** -40), hi * (1 + mpf(2) ** -40)
    b = f"(x - ({g.hex()}))"
    function = f"erfc{b}" if e <= 5 else f"erfc{b}*exp({b}^2)"
    coefficients = [f"round(coeff(p, {i}), D, RN)" for i in range(16)]
    tails = [f"round(coeff(p, {i}) - {coefficients[i]}, D, RN)" for i in range(6)]
    values = sollya(
        coefficients + tails + [f"dirtyinfnorm(p/({function}) - 1, [{lo + g}; {hi + g}])"],
        setup=[f"p = fpminimax({function}, 15, {DD_FORMATS}, [{lo + g}; {hi + g}], relative, "
               f"floating)"])
    heads, tail, error = values[:16], values[16:22], values[22]
    row = [g] + [v for i in range(6) for v in (heads[i], tail[i])] + heads[6:]
    assert len(row) == 23
    return row, error


erfc_intervals = [erfc_interval(e) for e in range(ERFC_INTERVALS)]
# e^Z - 1 - Z = Z^2 (a0 + a1 Z + ... + a4 Z^4) on |Z| <= ln2/128, widened for the tail of Z.
erfc_a, erfc_a_error = fpminimax("expm1(x) - x", range(2, 7), "D", f"{-mp.log(2) / 128 * 1.01}",
                                 f"{mp.log(2) / 128 * 1.01}")
LN2_64 = mp.log(2) / 64
# -x^2 64/ln2 stays above -2^14 up to XHI, so k C1 is exact with C1 of 53 - 14 bits.
erfc_c1 = double(mp.nint(LN2_64 * 2 ** 45) / 2 ** 45)
assert mpf(erfc_c1).man.bit_length() <= 39 and mpf(ERFC_XHI) ** 2 * 64 / mp.log(2) < 2 ** 14

erfc_routine = Block(
    "erfc_routine",
    "erfc's scalar routine, shared by its three levels: erfc(|x|) = P(|x| + g_e) for interval",
    "e <= 5, P(|x| + g_e) e^(-x^2) from e = 6 on, e = floor(4 log2(|x| + 1)), P of degree 15 in",
    "double-double (largest relative error of the fits "
    f"{max(error for _, error in erfc_intervals):.1e}), e^(-x^2) = 2^m 2^(j/64) (1 + E).")
erfc_routine.scalar("double", "XLO", float(ERFC_XLO), "erfc rounds to 2 at and below")
erfc_routine.scalar("double", "XHI", float(ERFC_XHI), "erfc rounds to +0 at and above")
erfc_routine.scalar("double", "TINY", 2.0 ** -600, "TINY*TINY underflows, 2 - TINY rounds to 2")
erfc_routine.scalar("double", "one", 1.0)
erfc_routine.scalar("double", "two", 2.0)
erfc_routine.scalar("double", "smallest_normal", 2.0 ** -126, "of single precision")
erfc_routine.scalar("int32_t", "tiny_exponent", -70, "below it |x| < 2^-70: erfc rounds to 1")
erfc_routine.scalar("int32_t", "intervals", ERFC_INTERVALS)
erfc_routine.note("Per interval: g_e; degrees 0 to 5 as (head, tail); degrees 6 to 15.")
erfc_routine.array("double", "coeffs", [v for row, _ in erfc_intervals for v in row],
                   per_line=2, align=64)
erfc_routine.note("e^(-x^2): k = nearest integer to -x^2 64/ln2, Z = -x^2 - k ln2/64 (C1 + C2).")
erfc_routine.scalar("double", "L64", double(64 / mp.log(2)), "64/ln2")
erfc_routine.scalar("double", "shifter", double(mpf(3) * 2 ** 51), "1.5 * 2^52: k in the low bits")
erfc_routine.scalar("double", "C1", erfc_c1, "ln2/64, head: k C1 exact for |k| < 2^14")
erfc_routine.scalar("double", "C2", double(LN2_64 - mpf(erfc_c1)))
erfc_routine.coefficients("double", "a", erfc_a,
                          f"(e^Z - 1 - Z)/Z^2 (Sollya fpminimax, relative error "
                          f"{erfc_a_error:.1e})")
erfc_routine.note("Rows j = 0..63 of (head, tail) of 2^(j/64).")
erfc_routine.array("double", "exp_table",
                   [v for j in range(64) for v in (double(mpf(2) ** (mpf(j) / 64)),
                                                  double(mpf(2) ** (mpf(j) / 64)
                                                         - mpf(double(mpf(2) ** (mpf(j) / 64)))))],
                   per_line=2, align=64)

write_header("src/tables/erf_tables.h", SCRIPT,
             [erf_a2, erf_a0, erf_a1, erfc_a2, erfc_a0, erfc_a1, erfc_routine])
