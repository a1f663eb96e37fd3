#!/usr/bin/python3
"""Computes the constants of atan2 and writes src/tables/atan2_tables.h.

  atan2_a1     the accurate level, in double precision: the centres c_j = j (1/7) (as the kernel
               forms them, rounded) with arctan(c_j), j = 0..7, and arctan(t) = t + t^3 R(t^2) on
               |t| <= 0.0725 (Sollya fpminimax, 4 double coefficients)
  atan2_turns  pi/2 and pi as single heads and tails, for the single-precision levels (whose
               polynomials are the arctangent's own, tables::atan_a0 and atan_a2)
  atan2_lanes  the bound of the special-lane test

Run from anywhere: /usr/bin/python3 tools/gen/atan2_tables.py (needs sollya and mpmath).
Re-running it reproduces the committed file byte for byte.
"""
import math

from mpmath import mp, mpf

from common import Block, double, fpminimax, single, single_bits, write_header

SCRIPT = "tools/gen/atan2_tables.py"
T_MAX = "0.0725"  # (1/14 + the index estimate's error) / 1, with a margin

seventh = double(mpf(1) / 7)
centres = [float(j) * seventh for j in range(8)]  # the kernel's product, rounded to double

accurate = Block("atan2_a1", "atan2 level 1 (accurate), in double precision: a = min/max of |y| and |x|,",
                 "j = the nearest integer to 7a, c = j/7, t = (min - c max)/(max + c min),",
                 "arctan(a) = arctan(c) + t + t^3 R(t^2).")
r, r_error = fpminimax("atan(x)", [3, 5, 7, 9], "D", "-" + T_MAX, T_MAX, fixed="x")
accurate.scalar("float", "seven", 7.0)
accurate.scalar("double", "seventh", seventh, "1/7 rounded: c = j seventh")
accurate.array("double", "atan_c", [double(mp.atan(mpf(c))) for c in centres], per_line=2, align=32,
               comment="arctan(c_j) rounded to double, j = 0..7.")
accurate.coefficients("double", "r", r,
                      f"arctan(t) = t + t^3 R(t^2) on |t| <= {T_MAX} (relative error 2^{math.log2(r_error):.1f})")
accurate.scalar("double", "half_pi", double(mp.pi / 2))
accurate.scalar("double", "pi", double(mp.pi))
accurate.scalar("double", "quarter_pi", double(mp.pi / 4))
accurate.scalar("double", "three_quarter_pi", double(3 * mp.pi / 4))

turns = Block("atan2_turns", "pi/2 and pi as single heads and tails (head + tail to some 2^-48).")
for name, value in (("half_pi", mp.pi / 2), ("pi", mp.pi)):
    head = single(value)
    turns.scalar("float", f"{name}_hi", head)
    turns.scalar("float", f"{name}_lo", single(value - mpf(head)))

lanes = Block("atan2_lanes", "The lanes the vector formulas finish: finite x and y, not both zero or",
              "subnormal, and |y|/|x| at least 2^-125 (a result above the subnormal range).")
lanes.scalar("int32_t", "infinity", 0x7F800000)
lanes.scalar("int32_t", "smallest_normal", 0x00800000)
lanes.scalar("int32_t", "tiny_ratio", 124 << 23, "bits(|x|) - bits(|y|) at least this: |y/x| < 2^-123")
lanes.scalar("int32_t", "scale_bias", 0x7F000000, "254 << 23: 2^-e from the exponent field")
lanes.scalar("float", "one", 1.0)
lanes.scalar("float", "two", 2.0)
lanes.note("The scalar routine: below this ratio, arctan(a) rounds as a does.")
lanes.scalar("double", "small_ratio", 2.0 ** -120)
lanes.scalar("double", "smallest_normal_double", 2.0 ** -126)
lanes.scalar("double", "scale", 2.0 ** 64, "both arguments below 2^-60 are scaled by it")
lanes.scalar("double", "scale_below", 2.0 ** -60)
lanes.scalar("double", "eps", 2.0 ** -600, "eps*eps underflows to +0")

write_header("src/tables/atan2_tables.h", SCRIPT, [accurate, turns, lanes])
