#!/usr/bin/python3
"""Computes every constant and table of the inverse trigonometric functions (asin, acos, atan)
and writes src/tables/invtrig_tables.h.

Minimax polynomials come from Sollya's fpminimax; constants, breakpoints and tables from mpmath
at 300 bits, each rounded once to its format. Every function and level has its own block, also
where two blocks hold the same values:

  asin_a2, acos_a2   v (1 + p(z)), p of degree 2, on z = v^2 in [0, 1/4]
  asin_a0, acos_a0   v + v z P(z), P of degree 4
  asin_a1, acos_a1   as level 0, with pi/2 and pi as head + tail
  atan_a2            w Q(w^2) on [-1, 1], Q of degree 3
  atan_a0            w P(w^2) on [-1, 1], P of degree 8
  atan_a1            five intervals with centres c1, c2, c3; t + t^3 R(t^2), R of degree 3

Each asin and acos block also carries the constants of its level's double-precision routine and
its table of seeds for 1/sqrt(m); atan_a2 and atan_a1 carry the constants of theirs and its
table of arctangents at the breakpoints.

Run from anywhere: /usr/bin/python3 tools/gen/invtrig_tables.py (needs sollya on PATH and
mpmath). Re-running it reproduces the committed file byte for byte.
"""
from mpmath import mp, mpf

from common import (Block, double, fpminimax, level_heading, rounded, single, single_bits,
                    single_from_bits, write_header)

SCRIPT = "tools/gen/invtrig_tables.py"
PI = mp.pi
HALF_PI = PI / 2


def head_and_tail(value, fmt):
    """value as a head (the nearest value of format fmt) and the remainder in the same format."""
    head = fmt(value)
    return head, fmt(value - mpf(head))


def short_head_and_tail(value, bits):
    """value as a double head of `bits` significant bits, so that its products with other short
    heads are exact, and a double tail."""
    head = double(rounded(value, bits))
    return head, double(value - mpf(head))


# Veltkamp's factor 2^27 + 1 splits a double into a head of 26 bits and an exact remainder:
# products of two heads have at most 52 bits and are exact.
VELTKAMP = 2.0 ** 27 + 1
SHORT = 26

# The square of the polynomial argument is floored at 2^-62 (its fourth power at 2^-124, still
# normal): a square x*x below the normal range would raise the underflow flag for a result that is
# normal. 2^-62 changes the polynomial's value by a part in 2^64 at most.
SQUARE_FLOOR = 2.0 ** -62


# ---- arcsine and arccosine: vector constants ---------------------------------------------------

# asin(v) = v (1 + p(v^2)) on v in [0, 1/2] (level 2), minimax in relative error with p(0) = 0:
# with a non-zero p(0) the subnormal v next to 2^-126 would give a normal result (and no underflow
# flag) where the arcsine is subnormal. The fit's error grows from 3.1e-5 to 3.8e-5.
ASIN_FAST, ASIN_FAST_ERROR = fpminimax("asin(x)/x", [2, 4], "single", "2^-30", "1/2", fixed="1")
ASIN_FAST = [0.0] + ASIN_FAST
# asin(v) = v + v z P(z), z = v^2 (levels 0 and 1).
ASIN_POLY, ASIN_POLY_ERROR = fpminimax("asin(x)", [3, 5, 7, 9, 11], "single", "2^-30", "1/2",
                                       fixed="x")
# The reciprocal square root r of y is replaced by 0 below T0: only y = 0 (|x| = 1) and the
# negative y of |x| > 1 are below it; the smallest y of an |x| < 1 is 2^-25.
T0 = 2.0 ** -25
# (1 + e/2)^(-1/2) = 1 - e/4 + 3 e^2/32 - ...: the first- and second-order root corrections.
K1, K2 = 0.25, -3.0 / 32


def pi_heads_and_tails(block, fn, kind, fmt):
    """pi/2 = P2H + P2L and (acos) pi = PIH + PIL in C++ type `kind`, rounded by `fmt`."""
    for name, value in (("P2", HALF_PI), ("PI", PI))[:1 if fn == "asin" else 2]:
        h, t = head_and_tail(value, fmt)
        block.scalar(kind, name + "H", h)
        block.scalar(kind, name + "L", t)


def asin_acos_vector(block, fn, level):
    block.note("Common reduction: y = (1 - |x|)/2, z = min(x^2, y) with x^2 floored at",
               "square_floor, r = rsqrt(y) replaced by 0 for y < T0 (|x| = 1).")
    block.scalar("float", "half", 0.5)
    block.scalar("float", "two", 2.0)
    bound = ("|x| > 1", 1.0) if fn == "asin" else ("-|x| < -1", -1.0)
    block.scalar("float", "bound", bound[1], f"domain bound: {bound[0]} is special")
    block.scalar("float", "square_floor", SQUARE_FLOOR)
    block.scalar("float", "T0", T0)
    if level == 2:
        block.scalar("float", "k1", K1, "first-order root correction")
        block.coefficients("float", "c", ASIN_FAST,
                           f"p(z), asin(v) = v (1 + p(v^2)) on v <= 1/2 (Sollya fpminimax, "
                           f"relative error {ASIN_FAST_ERROR:.2e})")
    else:
        block.scalar("float", "k1", K1, "root corrections: W = R0 - R0 e (k1 + k2 e)")
        block.scalar("float", "k2", K2)
        block.coefficients("float", "c", ASIN_POLY,
                           f"P(z), asin(v) = v + v z P(v^2) on v <= 1/2 (Sollya fpminimax, "
                           f"relative error {ASIN_POLY_ERROR:.2e})")
    if level == 1:
        block.note("pi/2 = P2H + P2L and pi = PIH + PIL, P2H and PIH the nearest singles.")
        pi_heads_and_tails(block, fn, "float", single)
    else:
        block.scalar("float", "P2", single(HALF_PI), "pi/2")
        if fn == "acos":
            block.scalar("float", "PI", single(PI), "pi")


# ---- arcsine and arccosine: the double-precision routine ---------------------------------------

# asin(d) = d + G d^3 + H d^5 + d^7 S(d^2) on d < 1/2: G and H the series' own coefficients,
# S of degree 11 by fpminimax with them fixed.
G_SERIES, H_SERIES = mpf(1) / 6, mpf(3) / 40
S_SERIES, S_ERROR = fpminimax("asin(x)", range(7, 31, 2), "D", "2^-20", "1/2",
                              fixed="x + 1/6*x^3 + 3/40*x^5")
# acos(d) = sqrt(f/2) Q(f), f = 1 - d in [0, 1/2]: Q(f) = 2 asin(t)/t with t^2 = f/2, so
# Q = q0 + q1 f + q2 f^2 + f^3 Psi(f) with q0 = 2, q1 = 1/6, q2 = 3/80 and Psi of degree 11.
Q_SERIES = (mpf(2), mpf(1) / 6, mpf(3) / 80)
PSI, PSI_ERROR = fpminimax("acos(1-x)/sqrt(x/2)", range(3, 15), "D", "2^-20", "1/2",
                           fixed="2 + x/6 + 3/80*x^2")
# (1 + b)^(-1/2) = 1 + b Phi(b), the binomial series to degree 6 (all its coefficients are
# doubles): with |b| <= 2^-9 the first term left out is below 2^-65.
PHI = [double(mp.binomial(-0.5, k + 1)) for k in range(7)]
# Below T1, asin(d) rounds to d and so does d + d^2 (d^2 < 2^-26 d); below the smallest normal
# the square is formed in single precision, whose underflow the subnormal result calls for.
T1 = 2.0 ** -26
T2 = 2.0 ** -126

# The table of seeds theta ~ 1/sqrt(m), m in [1, 4): l in [1, 2) is rounded to a multiple of
# 1/256 by adding SH = 2^44 - 1 (l + SH lies in [2^44, 2^44 + 1], spacing 2^-8, and the low nine
# bits of its pattern count the 256ths of l - 1, 0 to 256). Index i + 256 (h AND 1):
#   even h: m = l,  i = 0..256 serves m = 1 + i/256
#   odd h:  m = 2l, i = 0..256 serves m = 2 + i/128
# Index 256 is reached both ways, for m = 2 each time. The seeds have 26 bits, so theta^2 is exact.
RSQRT_SHIFTER = 2.0 ** 44 - 1


def rsqrt_table():
    def m_of(index):
        return 1 + mpf(index) / 256 if index <= 256 else 2 + mpf(index - 256) / 128
    return [double(rounded(1 / mp.sqrt(m_of(i)), SHORT)) for i in range(513)]


def asin_acos_routine(fn, level):
    block = Block(f"{fn}_a{level}_special",
                  f"The special-value routine of {fn} level {level}, in double: asin(d) = d +",
                  "G d^3 + H d^5 + d^7 S(d^2) for d < 1/2, acos(d) = sqrt(f/2) Q(f) with",
                  "f = 1 - d for d >= 1/2; heads of 26 bits, so that their products are exact.")
    block.scalar("double", "one", 1.0)
    block.scalar("double", "half", 0.5)
    block.scalar("double", "zero", 0.0)
    pi_heads_and_tails(block, fn, "double", double)
    block.scalar("double", "T1", T1, "below it the series is its first term")
    if fn == "asin":
        block.scalar("double", "T2", T2, "below it the square is formed in single")
    for name, value in (("G", G_SERIES), ("H", H_SERIES)):
        h, t = short_head_and_tail(value, SHORT)
        block.scalar("double", name + "H", h)
        block.scalar("double", name + "L", t)
    block.coefficients("double", "S", S_SERIES,
                       f"S(u), the rest of the series of asin (Sollya fpminimax, relative error "
                       f"{S_ERROR:.2e})")
    for k, value in enumerate(Q_SERIES):
        h, t = short_head_and_tail(value, SHORT)
        block.scalar("double", f"q{k}H", h)
        block.scalar("double", f"q{k}L", t)
    block.coefficients("double", "psi", PSI,
                       f"Psi(f), the rest of Q (Sollya fpminimax, relative error {PSI_ERROR:.2e})")
    block.coefficients("double", "phi", PHI, "Phi(b), (1 + b)^(-1/2) = 1 + b Phi(b)")
    block.scalar("double", "SPL", VELTKAMP, "Veltkamp: heads of 26 bits")
    block.scalar("double", "SPM", VELTKAMP, "the same, for m")
    block.scalar("double", "SH", RSQRT_SHIFTER, "l + SH rounds l to 1/256")
    block.note("Seeds theta[i + 256 (h AND 1)] ~ 1/sqrt(m) of 26 bits: m = 1 + i/256 for even h,",
               "m = 2 + i/128 for odd h (i = 0..256).")
    block.array("double", "rsqrt_table", rsqrt_table(), per_line=3, align=64)
    return block


def asin_acos_block(fn, level):
    method = {
        2: ("v (1 + p(z)), the root refined to first order;",),
        0: ("v + v z P(z), the root refined to second order;",),
        1: ("v + v z P(z), the root as a head and a tail, pi/2 and pi as head + tail;",),
    }[level]
    block = Block(f"{fn}_a{level}", *level_heading(
        fn, level, *method, "v = x below |x| = 1/2, v = 2 sqrt((1 - |x|)/2) from it on."))
    asin_acos_vector(block, fn, level)
    return [block, asin_acos_routine(fn, level)]


# ---- arctangent: vector constants ----------------------------------------------------------------

# Q(0) = 1 (level 2; level 0's fit gives it by itself): below 1 it would turn the smallest
# normal arguments into subnormal results, and the kernels add w + w (Q - 1), which needs it.
# Relative error 2.6e-4 instead of 2.1e-4.
ATAN_FAST, ATAN_FAST_ERROR = fpminimax("atan(x)", [3, 5, 7], "single", "2^-30", "1", fixed="x")
ATAN_FAST = [1.0] + ATAN_FAST
ATAN_BALANCED, ATAN_BALANCED_ERROR = fpminimax("atan(x)", range(1, 19, 2), "single", "2^-30", "1")
assert ATAN_BALANCED[0] == 1.0, ATAN_BALANCED
# Arguments beyond 2^64 are replaced by 2^64 before the reciprocal: arctan rounds to pi/2 for
# both, and 1/x stays a normal number (its square floored as above).
CLAMP = 2.0 ** 64

# Level 1. The centres are short binary fractions near tan(pi/8), tan(pi/4) and tan(3pi/8), so that
# a - c is exact and c a has at most 33 bits; each breakpoint lies halfway in angle between its
# neighbouring centres (0 and pi/2 at the ends), which keeps |t| below about tan(pi/16).
CENTRES = (mpf(53) / 128, mpf(1), mpf(309) / 128)


def breakpoints():
    angles = [mpf(0)] + [mp.atan(c) for c in CENTRES] + [HALF_PI]
    return [single(mp.tan((angles[k] + angles[k + 1]) / 2)) for k in range(4)]


def largest_reduced_argument(b):
    """The largest |t| over the five intervals, at their ends."""
    def t(a, c):
        return abs((mpf(a) - c) / (1 + c * mpf(a)))
    ends = [mpf(b[0])] + [t(b[k], CENTRES[k]) for k in range(3)]
    ends += [t(b[k + 1], CENTRES[k]) for k in range(3)] + [1 / mpf(b[3])]
    return max(ends)


ATAN_BREAKPOINTS = breakpoints()
T_MAX = largest_reduced_argument(ATAN_BREAKPOINTS)
ATAN_ACCURATE, ATAN_ACCURATE_ERROR = fpminimax("atan(x)", [3, 5, 7, 9], "single", "2^-30",
                                               repr(float(T_MAX) * (1 + 2.0 ** -20)), fixed="x")


def atan_level1_vector(block):
    b = [single_bits(v) for v in ATAN_BREAKPOINTS]
    block.note("Intervals by the pattern ia of |x|: I1 below B1, I2 from B1, I3 from B2, I4 from",
               "B3 to B4 inclusive, I5 above B4; t = (|x| - c)/(1 + c |x|) in I2..I4 with",
               "centres c1..c3, t = -1/|x| in I5, t = |x| in I1.")
    for k, v in enumerate(b):
        block.scalar("int32_t", f"B{k + 1}", v, f"{single_from_bits(v)!r}")
    for k, c in enumerate(CENTRES):
        block.scalar("float", f"c{k + 1}", single(c))
    block.note("arctan(c1), arctan(c2), arctan(c3) and pi/2 as a single head and a single tail.")
    for k, value in enumerate([mp.atan(c) for c in CENTRES] + [HALF_PI]):
        h, t = head_and_tail(value, single)
        block.scalar("float", f"A{k + 1}H", h)
        block.scalar("float", f"A{k + 1}L", t)
    block.scalar("float", "one", 1.0)
    block.scalar("float", "minus_one", -1.0)
    block.scalar("float", "square_floor", SQUARE_FLOOR)
    block.scalar("float", "clamp", CLAMP, "beyond it |x| is replaced by it")
    block.coefficients("float", "p", ATAN_ACCURATE,
                       f"R(t^2), atan(t) = t + t^3 R(t^2) on |t| <= {float(T_MAX):.4f} (Sollya "
                       f"fpminimax, relative error {ATAN_ACCURATE_ERROR:.2e})")
    block.scalar("int32_t", "infinity", 0x7F800000, "the special lanes: |x| = inf and NaNs")


# ---- arctangent: the double-precision routine ----------------------------------------------------

# T_big: from here on arctan(x) rounds to pi/2, which is pi/2 - 1/x rounded; the singles below
# pi/2 are 2^-23 apart, and the nearest one above pi/2 is where it rounds from both sides.
def rounds_to_half_pi_from():
    """The smallest single d whose arctangent rounds to pi/2 in single precision."""
    midpoint_below = mpf(single(HALF_PI)) - mpf(2) ** -24
    lo, hi = single_bits(1.0), single_bits(2.0 ** 40)  # arctan(lo) is below it, arctan(hi) above
    while hi - lo > 1:
        mid = (lo + hi) // 2
        if mp.atan(single_from_bits(mid)) > midpoint_below:
            hi = mid
        else:
            lo = mid
    return single_from_bits(hi)


T_TINY = 2.0 ** -26   # d + d^2 rounds to d, and so does arctan(d) = d - d^3/3 + ...
T_SMALL = 2.0 ** -3   # the smallest argument of the table
T_BIG = rounds_to_half_pi_from()
ATAN_G, ATAN_G_ERROR = fpminimax("atan(x)", range(3, 17, 2), "D", "2^-30", "1/8", fixed="x")


def atan_scalar_table():
    """Pairs (head, tail) = arctan(b) at b = 2^(k//2 - 3) (1.25 + (k mod 2)/2), k = 0, 1, ...,
    for every k that an argument below T_big produces."""
    pairs = []
    k = 0
    while mpf(2) ** (k // 2 - 3) * (1 + (k % 2) * mpf(1) / 2) < T_BIG:
        b = mpf(2) ** (k // 2 - 3) * (mpf(5) / 4 + (k % 2) * mpf(1) / 2)
        pairs += list(head_and_tail(mp.atan(b), double))
        k += 1
    return pairs


def atan_routine(level):
    block = Block(f"atan_a{level}_special",
                  f"The special-value routine of atan level {level}, in double: arctan(d) =",
                  "arctan(b) + arctan(q), q = (d - b)/(1 + d b), for T_small <= d < T_big, with b",
                  "the breakpoint of d and arctan(b) from the table; d + d^3 G(d^2) below T_small.")
    block.scalar("double", "one", 1.0)
    h, t = head_and_tail(HALF_PI, double)
    block.scalar("double", "P2H", h)
    block.scalar("double", "P2L", t)
    block.scalar("double", "T_tiny", T_TINY, "below it arctan(d) rounds to d, like d + d^2")
    block.scalar("double", "T_small", T_SMALL, "the smallest argument of the table")
    block.scalar("double", "T_big", T_BIG, "from it on arctan(d) rounds to pi/2")
    block.coefficients("double", "g", ATAN_G,
                       f"G(u), arctan(d) = d + d^3 G(d^2) on |d| <= 1/8 (Sollya fpminimax, "
                       f"relative error {ATAN_G_ERROR:.2e})")
    block.scalar("double", "SPL", VELTKAMP, "Veltkamp: heads of 26 bits")
    block.note("(head, tail) = arctan(b) at the breakpoints b = 2^(k/2 - 3) (1.25 + (k mod 2)/2),",
               "pair k from position 2k.")
    block.array("double", "scalar_table", atan_scalar_table(), per_line=2, align=64)
    return block


def atan_by_reciprocal(level, lines, name, letter, coefficients, error):
    """Levels 2 and 0: w P(w^2) + C with w = x or -1/x; `name` the array of P, `letter` P's."""
    block = Block(f"atan_a{level}", *level_heading("atan", level, *lines))
    block.scalar("float", "one", 1.0)
    block.scalar("float", "two" if level == 2 else "minus_one", 2.0 if level == 2 else -1.0)
    block.scalar("float", "P2", single(HALF_PI), "pi/2")
    block.scalar("float", "clamp", CLAMP, "beyond it |x| is replaced by it")
    block.scalar("float", "square_floor", SQUARE_FLOOR)
    block.coefficients("float", name, coefficients,
                       f"{letter}(u), atan(w) = w {letter}(w^2) on |w| <= 1 (Sollya fpminimax, "
                       f"relative error {error:.2e})")
    return block


def atan_blocks():
    a2 = atan_by_reciprocal(
        2, ("w Q(w^2) + C, w = x for |x| <= 1, w = -1/x (reciprocal estimate and one",
            "Newton step) and C = +-pi/2 otherwise."), "d", "Q", ATAN_FAST, ATAN_FAST_ERROR)
    a2.scalar("int32_t", "infinity", 0x7F800000, "the special lanes: |x| = inf")
    a0 = atan_by_reciprocal(
        0, ("w P(w^2) + C, w = x for |x| <= 1, w = -1/x (a division) and",
            "C = +-pi/2 otherwise; no special lanes."), "e", "P", ATAN_BALANCED,
        ATAN_BALANCED_ERROR)

    a1 = Block("atan_a1", *level_heading(
        "atan", 1, "arctan(c) + arctan(t) over five intervals, arctan(c) as head + tail, the",
        "quotient t by a refined reciprocal with its exact remainder."))
    atan_level1_vector(a1)
    return [a2, atan_routine(2), a0, a1, atan_routine(1)]


def main():
    blocks = [b for fn in ("asin", "acos") for level in (2, 0, 1)
              for b in asin_acos_block(fn, level)]
    write_header("src/tables/invtrig_tables.h", SCRIPT, blocks + atan_blocks())


main()
