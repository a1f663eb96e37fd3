#!/usr/bin/python3
"""Computes every constant of log2 and log1p and writes src/tables/log2_tables.h and
src/tables/log1p_tables.h, one block per function and level. Both split an argument g = 2^E m
with 2/3 <= m < 4/3 and f = m - 1 (exact) as the natural logarithm does; the special-value
routines use the double core of scalar_core_tables.py.

  log2_a2, log2_a0   log2(1+f)/f on [-1/3, 1/3] with 5 and 9 single coefficients
  log2_a1            1/ln2 as head + tail and (log2(1+f) - f/ln2)/f^2 with 9 coefficients
  log1p_a2, log1p_a0 (ln(1+f) - f)/f^2 with 4 and 8 coefficients, for the sum 1 + x carried with
                     its rounding error (the stage of the inverse hyperbolic functions)
  log1p_a1           (ln(1+f) - f)/f^2 with 9 coefficients, ln 2 as a short head + tail

Polynomials from Sollya's fpminimax in relative error; ln 2 and 1/ln 2 from mpmath at 300 bits.

Run from anywhere: /usr/bin/python3 tools/gen/log_variants_tables.py (needs sollya and mpmath).
Re-running it reproduces the committed files byte for byte.
"""
from mpmath import mp

from common import Block, fpminimax, level_heading, single, single_bits, split, write_header

SCRIPT = "tools/gen/log_variants_tables.py"
LN2 = mp.log(2)
SPLIT = 0x3F2AAAAB  # 2/3 rounded up: the split gives 2/3 <= m < 4/3
THIRD = ("-1/3", "1/3")


def split_constants(block):
    block.scalar("int32_t", "split", SPLIT, "2/3 rounded up")
    block.scalar("int32_t", "mantissa_mask", 0x007FFFFF)
    block.scalar("float", "one", 1.0)


def write_log2():
    blocks = []
    for level, terms in ((2, 5), (0, 9)):
        c, error = fpminimax("log2(1+x)/x", list(range(terms)), "single", *THIRD)
        b = Block(f"log2_a{level}", *level_heading(
            "log2", level, f"log2 x = E + f (c[0] + c[1] f + ... + c[{terms - 1}] f^{terms - 1}) on |f| <= 1/3",
            f"(Sollya fpminimax, relative error {error:.2e})."))
        split_constants(b)
        b.coefficients("float", "c", c, "log2(1+f)/f")
        blocks.append(b)
    q, error = fpminimax("log2(1+x)", list(range(2, 11)), "single", *THIRD, fixed="x/log(2)")
    lh, ll = split(1 / LN2, 24, single)
    b = Block("log2_a1", *level_heading(
        "log2", 1, "log2 x = E + f (Lh + Ll) + f^2 (q[0] + ... + q[8] f^8) on |f| <= 1/3 (Sollya",
        f"fpminimax with f/ln2 fixed, relative error {error:.2e}); E + f Lh is carried exactly."))
    split_constants(b)
    b.scalar("float", "Lh", lh, "1/ln2")
    b.scalar("float", "Ll", ll)
    b.coefficients("float", "q", q, "(log2(1+f) - f/ln2)/f^2")
    blocks.append(b)
    write_header("src/tables/log2_tables.h", SCRIPT, blocks)


def write_log1p():
    blocks = []
    for level, terms in ((2, 4), (0, 8)):
        p, error = fpminimax("log(1+x)", list(range(2, 2 + terms)), "single", *THIRD, fixed="x")
        b = Block(f"log1p_a{level}", *level_heading(
            "log1p", level, "S + Sl = 1 + x exactly, S = 2^E m, f' = f + Sl 2^-E,",
            f"ln(1 + x) = E ln2 + f' + f'^2 (p[0] + ... + p[{terms - 1}] f'^{terms - 1}) on |f| <= 1/3",
            f"(Sollya fpminimax, relative error {error:.2e})."))
        split_constants(b)
        b.coefficients("float", "p", p, "(ln(1+f) - f)/f^2")
        b.scalar("float", "ln2", single(LN2))
        blocks.append(b)
    p, error = fpminimax("log(1+x)", list(range(2, 11)), "single", *THIRD, fixed="x")
    # E runs from -25 to 65: 8 bits, so E ln2_hi is exact with a head of 16 bits.
    h, t = split(LN2, 16, single)
    b = Block("log1p_a1", *level_heading(
        "log1p", 1, "S + Sl = 1 + x exactly, S = 2^E m, d = Sl 2^-E;",
        "ln(1 + x) = E ln2 + f + [f^2 P(f) + d/(1 + f)], P = p[0] + ... + p[8] f^8 on |f| <= 1/3",
        f"(Sollya fpminimax, relative error {error:.2e}); E ln2_hi + f is carried exactly."))
    split_constants(b)
    b.coefficients("float", "p", p, "(ln(1+f) - f)/f^2")
    b.scalar("float", "ln2_hi", h, "16 bits: E ln2_hi is exact")
    b.scalar("float", "ln2_lo", t)
    blocks.append(b)
    for b in blocks:
        b.note("Vector lanes: -1 < x <= 2^64 with |x| >= 2^-25 (below, ln(1 + x) is x itself and",
               "zeros keep their sign; above, the products of the tail Sl 2^-E would leave the",
               "normal range).")
        b.scalar("float", "minus_one", -1.0)
        b.scalar("int32_t", "big", single_bits(2.0 ** 64))
        b.scalar("int32_t", "tiny", single_bits(2.0 ** -25))
    write_header("src/tables/log1p_tables.h", SCRIPT, blocks)


write_log2()
write_log1p()
