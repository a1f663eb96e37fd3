#!/usr/bin/python3
"""Computes the constants of the double-precision scalar cores that the special-value routines of
exp2, exp10, expm1, log2 and log1p share, and writes src/tables/scalar_core_tables.h.

  exp2_core   2^t = 2^m 2^(j/64) e^r, 64 t = 64 m + j + 64 r/ln2 rounded: the 64-row table of
              (hi, lo) with 2^(j/64) = hi (1 + lo), and e^r - 1 = r + r^2 (e[0] + ... + e[4] r^4)
              on |r| <= ln2/128 (Sollya fpminimax).
  log2_core   log2 m for sqrt(1/2) <= m <= sqrt(2): t = (m - 1)/(m + 1), log2 m = t P(t^2) with
              P of degree 7 (Sollya fpminimax on |t| <= 3 - 2 sqrt(2)).
  log1p_series  ln(1 + x) = x (1 + s[1] x + s[2] x^2 + s[3] x^3) for |x| < 2^-20: the Taylor
              coefficients rounded to double.

Run from anywhere: /usr/bin/python3 tools/gen/scalar_core_tables.py (needs sollya and mpmath).
Re-running it reproduces the committed file byte for byte.
"""
from mpmath import mp, mpf

from common import Block, double, fpminimax, powers_of_two_rows, write_header

SCRIPT = "tools/gen/scalar_core_tables.py"
LN2 = mp.log(2)

exp2 = Block("exp2_core",
             "The double-precision exponential of the special-value routines: 2^t for |t| < 2^9,",
             "relative error near 2^-52, exact at the integers.")
e, e_error = fpminimax("expm1(x)", [2, 3, 4, 5, 6], "D", "-log(2)/128", "log(2)/128", fixed="x")
exp2.scalar("double", "S64", double(mpf(3) * 2 ** 51), "1.5 * 2^52: 64 t + S64 holds k in its low bits")
exp2.scalar("double", "inv64", 2.0 ** -6)
exp2.scalar("double", "ln2", double(LN2))
exp2.coefficients("double", "e", e,
                  f"(e^r - 1 - r)/r^2 on |r| <= ln2/128 (Sollya fpminimax, relative error {e_error:.2e})")
exp2.note("Rows j = 0..63 of (hi, lo): hi = 2^(j/64) rounded to double, 2^(j/64) = hi (1 + lo).")
exp2.array("double", "table", powers_of_two_rows(64, double), per_line=2, align=64)

log2 = Block("log2_core",
             "The double-precision binary logarithm of the special-value routines, for positive",
             "normal doubles: relative error near 2^-50, exact at the powers of two.")
T_MAX = 3 - 2 * mp.sqrt(2)  # (sqrt 2 - 1)/(sqrt 2 + 1)
p, p_error = fpminimax("log2((1+x)/(1-x))", [1, 3, 5, 7, 9, 11, 13, 15], "D",
                       "-" + repr(float(T_MAX)), repr(float(T_MAX)))
log2.scalar("double", "sqrt2", double(mp.sqrt(2)))
log2.scalar("double", "one", 1.0)
log2.scalar("double", "half", 0.5)
log2.coefficients("double", "p", p,
                  f"log2((1+t)/(1-t))/t in powers of t^2 (Sollya fpminimax, relative error {p_error:.2e})")

series = Block("log1p_series", "ln(1 + x) = x (s[0] + s[1] x + s[2] x^2 + s[3] x^3) for |x| < 2^-20",
               "(relative error below 2^-80): the Taylor coefficients rounded to double.")
series.scalar("double", "bound", 2.0 ** -20)
series.coefficients("double", "s", [double(mpf((-1) ** n) / (n + 1)) for n in range(4)], "ln(1+x)/x")

write_header("src/tables/scalar_core_tables.h", SCRIPT, [exp2, log2, series])
