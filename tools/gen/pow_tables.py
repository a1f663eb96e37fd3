#!/usr/bin/python3
"""Computes every constant of pow and writes src/tables/pow_tables.h.

  pow_rows        what the accurate and balanced levels look up, in double precision:
                  128 rows (1/c, -log2(1/c)) for the cells of the significand, and the eight
                  powers 2^(j/8) with j << 49 taken off their patterns
  pow_a1, pow_a0  log2(1 + r)/r on |r| <= 2^-8 (5 and 4 double coefficients) and
                  (2^r - 1)/r on |r| <= 1/16 (6 and 4 double coefficients)
  pow_a2          log2(1 + f)/f on the same split (7 single coefficients) and 2^r on |r| <= 1/2
                  (4 single coefficients, c0 = 1 fixed)
  pow_estimate    the single-precision estimate of y log2 x that picks the special lanes, and
                  its bounds
  pow_special     the thresholds of the scalar routine

All polynomials from Sollya's fpminimax in relative error; rows and bounds from mpmath at 300
bits, each rounded once to its format.

Run from anywhere: /usr/bin/python3 tools/gen/pow_tables.py (needs sollya and mpmath).
Re-running it reproduces the committed file byte for byte.
"""
import math
import struct

from mpmath import mp, mpf

from common import Block, double, f32, fpminimax, single, single_bits, write_header

SCRIPT = "tools/gen/pow_tables.py"

# The significand split: x = 2^E m with m in [OFFSET, 2 OFFSET), OFFSET just below sqrt(1/2) and
# half a cell off the cell grid, so that 1 lies in the middle of cell ONE_CELL.
CELL_BITS = 7
CELL = 1 << (23 - CELL_BITS)
OFFSET = 0x3F350000 - CELL // 2
ONE_CELL = (0x3F800000 - OFFSET) // CELL
R_MAX = "0x1.1p-8"  # |r| over every cell, with a margin: 2^-8 in the cells at and above 1


def pattern_value(p):
    return mpf(struct.unpack("<f", struct.pack("<I", p))[0])


def log_rows():
    """Row i: 1/c rounded to double and -log2 of that rounded value, c the centre of cell i (1
    in the cell of 1, so that r = m - 1 there exactly and log2 x keeps its relative accuracy)."""
    rows = []
    for i in range(1 << CELL_BITS):
        lo, hi = pattern_value(OFFSET + i * CELL), pattern_value(OFFSET + (i + 1) * CELL)
        centre = mpf(1) if i == ONE_CELL else (lo + hi) / 2
        inverse = double(1 / centre)
        rows += [inverse, double(-mp.log(inverse, 2))]
    return rows


def exp_rows():
    """2^(j/8) rounded to double, its pattern less j << 49: adding k << 49 for k = 8m + j then
    gives 2^m 2^(j/8)."""
    rows = []
    for j in range(8):
        b = struct.unpack("<Q", struct.pack("<d", double(mpf(2) ** (mpf(j) / 8))))[0] - (j << 49)
        rows.append(struct.unpack("<d", struct.pack("<Q", b))[0])
    return rows


rows = Block("pow_rows", "The rows pow's accurate and balanced levels look up.")
rows.scalar("int32_t", "offset", OFFSET, "x = 2^E m, m in [offset, 2 offset) as patterns")
rows.scalar("int32_t", "mantissa_mask", 0x007FFFFF)
rows.scalar("int32_t", "cell_shift", 23 - CELL_BITS, "the cell: bits 16-22 of bits(x) - offset")
rows.scalar("int32_t", "cell_mask", (1 << CELL_BITS) - 1)
rows.array("double", "log", log_rows(), per_line=2, align=16,
           comment=f"Cell i: (1/c rounded, -log2 of it); c = 1 in cell {ONE_CELL}, the centre elsewhere.")
rows.scalar("double", "S8", double(mpf(3) * 2 ** 51), "1.5 * 2^52: 8 t + S8 holds k in its low bits")
rows.scalar("double", "eighth", 0.125)
rows.scalar("double", "t_min", -160.0, "t is held within [t_min, t_max]: 2^t then rounds to +0 or")
rows.scalar("double", "t_max", 136.0, "+inf in single, and stays within the table's reach")
rows.array("double", "exp", exp_rows(), per_line=2, align=32,
           comment="2^(j/8) with j << 49 taken off its pattern, j = 0..7.")


def double_level(level, log_terms, exp_terms):
    p, p_error = fpminimax("log2(1+x)/x", list(range(log_terms)), "D", "-" + R_MAX, R_MAX)
    q, q_error = fpminimax("(2^x-1)/x", list(range(exp_terms)), "D", "-1/16", "1/16")
    name = {1: "accurate", 0: "balanced"}[level]
    b = Block(f"pow_a{level}", f"pow level {level} ({name}): log2 x = E - log2(1/c) + r P(r),",
              "2^t = 2^m 2^(j/8) (1 + r Q(r)), in double precision.")
    b.coefficients("double", "p", p, f"log2(1+r)/r on |r| <= {R_MAX} (relative error 2^{math.log2(p_error):.1f})")
    b.coefficients("double", "q", q, f"(2^r-1)/r on |r| <= 1/16 (relative error 2^{math.log2(q_error):.1f})")
    return b


F_LO, F_HI = pattern_value(OFFSET) - 1, 2 * pattern_value(OFFSET) - 1  # 1 + f in [OFFSET, 2 OFFSET)
fast = Block("pow_a2", "pow level 2 (fast): log2 x = E + f P(f) on the split of pow_rows,",
             "x = 2^E (1 + f), 2^t = 2^k 2^r, in single precision.")
fp, fp_error = fpminimax("log2(1+x)/x", list(range(7)), "single", repr(float(F_LO)), repr(float(F_HI)))
fq, fq_error = fpminimax("2^x", [1, 2, 3], "single", "-1/2", "1/2", fixed="1")
fast.scalar("float", "one", 1.0)
fast.scalar("float", "S", single(mpf(3) * 2 ** 22), "1.5 * 2^23")
fast.scalar("float", "t_max", 125.0, "t is held within [-t_max, t_max]: k then too")
fast.coefficients("float", "p", fp, f"log2(1+f)/f on f in [{float(F_LO):.4f}, {float(F_HI):.4f}] (relative error 2^{math.log2(fp_error):.1f})")
fast.coefficients("float", "c", [1.0] + fq, f"2^r on |r| <= 1/2 (relative error 2^{math.log2(fq_error):.1f})")

# The estimate: log2 x ~ E + f P(f) on the accurate level's split (x = 2^E (1 + f), 1 + f in
# [OFFSET, 2 OFFSET)), so that the split is computed once for both; its relative error delta over
# all normal x is that of the polynomial times log2(1/OFFSET)/(1 - log2(1/OFFSET)) at most (E = 1
# with the smallest f: the f part against the sum), plus the roundings.
ep, ep_error = fpminimax("log2(1+x)/x", [0, 1, 2], "single", repr(float(F_LO)), repr(float(F_HI)))
part = -mp.log(1 + F_LO, 2)
delta = ep_error * float(part / (1 - part)) + 2.0 ** -20
estimate = Block("pow_estimate",
                 "The estimate t' = y log2 x that tells the lanes the vector formulas finish, those with",
                 "|t| < 125 (the result 2^t stays normal), from the others: log2 x ~ E + f P(f) on the",
                 f"split of pow_rows, within a relative 2^{math.log2(delta):.2f} of log2 x.")
estimate.scalar("float", "one", 1.0)
estimate.coefficients("float", "p", ep, "log2(1+f)/f, rounded")
estimate.note("|y| is held within [2^-60, 2^64] in the estimate, which then neither underflows",
              "nor overflows, and is unchanged for every lane the bound below lets through.")
estimate.scalar("int32_t", "y_low", single_bits(2.0 ** -60))
estimate.scalar("int32_t", "y_high", single_bits(2.0 ** 64))
estimate.scalar("int32_t", "infinity", 0x7F800000)
estimate.scalar("int32_t", "two_24", single_bits(2.0 ** 24))
estimate.scalar("float", "bound", single(mpf(125) * (1 - delta) - mpf(2) ** -10),
                "|t'| above it: |t| may be 125 or more")
estimate.note("Quiet range mode: t' above T_hi certainly overflows (t > 128), t' below T_lo",
              "certainly rounds to zero (t < -150).")
estimate.scalar("float", "T_hi", single(mpf(128) * (1 + 2 * delta)))
estimate.scalar("float", "T_lo", single(-mpf(150) * (1 + 2 * delta)))

special = Block("pow_special", "The scalar routine of every pow level: its range thresholds.")
special.scalar("double", "t_over", 129.0, "2^t beyond: +inf whatever the rounding")
special.scalar("double", "t_under", -151.0, "2^t below: +0 whatever the rounding")
special.scalar("double", "smallest_normal", 2.0 ** -126)
special.scalar("double", "two_24", 2.0 ** 24, "every float at least this large is an even integer")
special.scalar("double", "H", 2.0 ** 600, "H*H overflows")
special.scalar("double", "eps", 2.0 ** -600, "eps*eps underflows to +0")

write_header("src/tables/pow_tables.h", SCRIPT,
             [rows, double_level(1, 5, 6), double_level(0, 4, 4), fast, estimate, special])
