#!/usr/bin/python3
"""Computes every constant and table of the exponential and writes src/tables/exp_tables.h.

Minimax polynomials come from Sollya's fpminimax; everything else (log2 e, the splits of ln 2,
the tables of 2^(j/4) and 2^(j/64), the range thresholds) from mpmath at 300 bits, each rounded
once to its format. One block per accuracy level:

  exp_a2   degree-3 vector polynomial on |r| <= ln2/2, and the single-precision special routine
  exp_a0   degree-5 vector polynomial on |r| <= ln2/2, and the single-precision special routine
  exp_a1   the 4-row (hi, lo) vector table with a2..a4 on |r| <= ln2/8, and the double-precision
           special routine with its 64-row table and e0..e4 on |r| <= ln2/128

Run from anywhere: /usr/bin/python3 tools/gen/exp_tables.py (needs sollya on PATH and mpmath).
Re-running it reproduces the committed file byte for byte.
"""
import pathlib
import struct
import subprocess

import mpmath
from mpmath import mp, mpf

mp.prec = 300
ROOT = pathlib.Path(__file__).resolve().parents[2]
OUT = ROOT / "src" / "tables" / "exp_tables.h"

LN2 = mp.log(2)
LOG2E = 1 / LN2


# ---- rounding to the two formats -------------------------------------------------------------

def rounded(x, bits):
    """x rounded to nearest with `bits` significant bits (no exponent limits: used in range)."""
    with mp.workprec(bits):
        return +mpf(x)


def single(x):
    v = float(rounded(x, 24))
    assert struct.unpack("<f", struct.pack("<f", v))[0] == v
    return v


def double(x):
    return float(rounded(x, 53))


def single_bits(f):
    return struct.unpack("<I", struct.pack("<f", f))[0]


def single_from_bits(b):
    return struct.unpack("<f", struct.pack("<I", b))[0]


def next_single(f, direction):
    """The neighbour of the single f toward +inf (direction 1) or -inf (direction -1)."""
    b = single_bits(f)
    if f == 0:
        return single_from_bits(1 if direction > 0 else 0x80000001)
    toward_larger_magnitude = (f > 0) == (direction > 0)
    return single_from_bits(b + 1 if toward_larger_magnitude else b - 1)


def largest_single_below(x):
    """The largest single f with f < x."""
    f = single(x)
    while mpf(f) >= x:
        f = next_single(f, -1)
    while mpf(next_single(f, 1)) < x:
        f = next_single(f, 1)
    return f


def largest_single_not_above(x):
    f = largest_single_below(x)
    return next_single(f, 1) if mpf(next_single(f, 1)) == x else f


def smallest_single_above(x):
    return next_single(largest_single_not_above(x), 1)


# ---- range thresholds of single-precision results ---------------------------------------------

FLT_MAX = (2 - mpf(2) ** -23) * mpf(2) ** 127
# e^x rounds to +inf at and beyond the midpoint between FLT_MAX and 2^128.
T_OVER = largest_single_below(mp.log(FLT_MAX + mpf(2) ** 103))
# e^x rounds to +0 at and below 2^-150, half the smallest subnormal (the tie goes to even, +0).
T_UNDER = smallest_single_above(mp.log(mpf(2) ** -150))
# e^x rounds to the smallest normal 2^-126 from the midpoint below it, 2^-126 - 2^-150, upward.
T_DEN = smallest_single_above(mp.log(mpf(2) ** -126 - mpf(2) ** -150))
# Largest single not above 126 ln 2: every non-special lane of the vector formulas has
# |k| <= 126 (4k <= 504 at level 1), so rebuilding 2^k never leaves the normal range.
VECTOR_BOUND = largest_single_not_above(126 * LN2)

assert mp.exp(T_OVER) < FLT_MAX + mpf(2) ** 103 <= mp.exp(next_single(T_OVER, 1))
assert mp.exp(next_single(T_UNDER, -1)) <= mpf(2) ** -150 < mp.exp(T_UNDER)


# ---- Sollya ------------------------------------------------------------------------------------

def sollya(expressions):
    """Evaluates Sollya expressions, one printed value per line, returned as Python floats."""
    script = "display = hexadecimal;\nprec = 300;\n" + "".join(
        f"print({e});\n" for e in expressions) + "quit;\n"
    out = subprocess.run(["sollya", "--flush"], input=script, capture_output=True, text=True,
                         check=True).stdout.split()
    values = [w for w in out if w.startswith(("0x", "-0x"))]
    assert len(values) == len(expressions), out
    return [float.fromhex(v) for v in values]


def minimax(function, monomials, fmt, half_width, fixed="0"):
    """fpminimax coefficients of `monomials` on [-half_width, half_width], relative error,
    with the fixed part `fixed` (a Sollya polynomial in x) kept exactly."""
    formats = ",".join([fmt] * len(monomials))
    mono = ",".join(str(m) for m in monomials)
    p = (f"fpminimax({function}, [|{mono}|], [|{formats}|], [-{half_width}; {half_width}], "
         f"relative, floating, {fixed})")
    return sollya([f"coeff({p}, {m})" for m in monomials])


def minimax_error(function, monomials, fmt, half_width, fixed="0"):
    formats = ",".join([fmt] * len(monomials))
    mono = ",".join(str(m) for m in monomials)
    p = (f"fpminimax({function}, [|{mono}|], [|{formats}|], [-{half_width}; {half_width}], "
         f"relative, floating, {fixed})")
    return sollya([f"dirtyinfnorm({p}/({function}) - 1, [-{half_width}; {half_width}])"])[0]


# ---- C++ formatting ----------------------------------------------------------------------------

def hex_literal(v):
    if v == 0:
        return "0.0"
    h = v.hex()  # e.g. 0x1.62e4300000000p-1
    mantissa, exponent = h.split("p")
    mantissa = mantissa.rstrip("0").rstrip(".")
    return f"{mantissa}p{exponent}"


def f32(v):
    return hex_literal(v) + "f"


def f64(v):
    return hex_literal(v)


def split(value, head_bits, fmt):
    """A head with head_bits significant bits and the tail value - head in format fmt."""
    head = fmt(rounded(value, head_bits))
    return head, fmt(value - mpf(head))


def head_bits_for(max_k, fmt_bits):
    """Significant bits a head C1 may have for k*C1 to be exact for every |k| <= max_k."""
    return fmt_bits - int(max_k).bit_length()


# ---- the blocks --------------------------------------------------------------------------------

lines = []


def emit(s=""):
    lines.append(s)


def scalar_routine_constants():
    """Constants shared by the special routines of levels 2 and 0 (one copy per level)."""
    # |k| stays below 2^8 in the routine (x from T_under to T_over, k up to 150).
    c1, c2 = split(LN2, head_bits_for(255, 24), single)
    b = minimax("exp(x)", [2, 3, 4, 5], "single", "log(2)/2", "1 + x")
    emit(f"    // Special routine: thresholds, x = k ln2 + r with k*C1 exact for |k| < 256,")
    emit(f"    // e^r = 1 + r + b2 r^2 + ... + b5 r^5 on |r| <= ln2/2 (Sollya fpminimax,")
    emit(f"    // relative error {minimax_error('exp(x)', [2, 3, 4, 5], 'single', 'log(2)/2', '1 + x'):.2e}).")
    emit(f"    static constexpr float T_over = {f32(T_OVER)};  // largest x with finite e^x")
    emit(f"    static constexpr float T_under = {f32(T_UNDER)};  // smallest x with e^x above +0")
    emit(f"    static constexpr float T_den = {f32(T_DEN)};  // smallest x with normal e^x")
    emit(f"    static constexpr float H = {f32(2.0 ** 100)};  // H*H overflows")
    emit(f"    static constexpr float eps = {f32(2.0 ** -100)};  // eps*eps underflows to +0")
    emit(f"    static constexpr float C1 = {f32(c1)};")
    emit(f"    static constexpr float C2 = {f32(c2)};")
    for i, v in enumerate(b):
        emit(f"    static constexpr float b{i + 2} = {f32(v)};")
    emit(f"    static constexpr float one = {f32(1.0)};")
    emit(f"    static constexpr float two = {f32(2.0)};")
    emit(f"    static constexpr float two_m60 = {f32(2.0 ** -60)};")


def quiet_range_constants():
    emit("    // Quiet range mode: beyond T_hi the result is V, below T_lo it is +0, exactly what")
    emit("    // the special routine gives there.")
    emit(f"    static constexpr float T_hi = {f32(T_OVER)};")
    emit(f"    static constexpr float T_lo = {f32(T_UNDER)};")
    emit("    static constexpr float V = std::numeric_limits<float>::infinity();")


def vector_bound(declaration):
    emit("    // Special lanes: |x| beyond 126 ln2 rounded down, infinities and NaNs.")
    emit(f"    static constexpr {declaration};")


shifter = single(mpf(3) * 2 ** 22)

emit("// generated by tools/gen/exp_tables.py; do not edit")
emit("#pragma once")
emit("")
emit("#include <cstdint>")
emit("#include <limits>")
emit("")
emit("namespace vecmath::tables {")
emit("")

# Level 2. c0 = 1 is kept exact so that e^0 = 1 exactly, for a relative error of 2^-13.3
# instead of the 2^-13.7 of a free c0, far inside the level's 2^-11.
c = [1.0] + minimax("exp(x)", [1, 2, 3], "single", "log(2)/2", "1")
emit("// Level 2: e^x = 2^k e^r, r = x - k C, e^r = c0 + c1 r + c2 r^2 + c3 r^3 on |r| <= ln2/2")
emit(f"// (Sollya fpminimax with c0 = 1 fixed, relative error "
     f"{minimax_error('exp(x)', [1, 2, 3], 'single', 'log(2)/2', '1'):.2e}).")
emit("struct exp_a2 {")
emit(f"    static constexpr float L = {f32(single(LOG2E))};  // log2 e")
emit(f"    static constexpr float S = {f32(shifter)};  // 1.5 * 2^23: x L + S holds k in its low bits")
emit(f"    static constexpr float C = {f32(single(LN2))};  // ln 2")
for i, v in enumerate(c):
    emit(f"    static constexpr float c{i} = {f32(v)};")
vector_bound(f"int32_t bound = {single_bits(VECTOR_BOUND):#010x}")
quiet_range_constants()
scalar_routine_constants()
emit("};")
emit("")

# Level 0.
# With c0 = 1 kept exact the relative error is smaller than with a free c0, which rounds to
# 1 + 2^-23 as a single, and e^0 is exactly 1.
c = [1.0] + minimax("exp(x)", [1, 2, 3, 4, 5], "single", "log(2)/2", "1")
emit("// Level 0: as level 2 with r = (x - k C1) - k C2 and e^r = c0 + c1 r + ... + c5 r^5 on")
emit(f"// |r| <= ln2/2 (Sollya fpminimax with c0 = 1 fixed, relative error "
     f"{minimax_error('exp(x)', [1, 2, 3, 4, 5], 'single', 'log(2)/2', '1'):.2e}).")
emit("struct exp_a0 {")
emit(f"    static constexpr float L = {f32(single(LOG2E))};  // log2 e")
emit(f"    static constexpr float S = {f32(shifter)};  // 1.5 * 2^23")
for i, v in enumerate(c):
    emit(f"    static constexpr float c{i} = {f32(v)};")
vector_bound(f"int32_t bound = {single_bits(VECTOR_BOUND):#010x}")
quiet_range_constants()
scalar_routine_constants()
emit("};")
emit("")

# Level 1, vector part.
a = minimax("exp(x)", [2, 3, 4], "single", "log(2)/8", "1 + x")
# 4x log2 e reaches 504 in magnitude on the vector path: 9 bits for k.
v1, v2 = split(LN2 / 4, head_bits_for(511, 24), single)
hi4 = [single(mpf(2) ** (mpf(j) / 4)) for j in range(4)]
lo4 = [single(mpf(2) ** (mpf(j) / 4) / mpf(h) - 1) for j, h in zip(range(4), hi4)]
emit("// Level 1: e^x = 2^m 2^(j/4) e^r with 4m + j = k, the nearest integer to 4x log2 e,")
emit("// r = (x - k C1) - k C2 and e^r = 1 + r + a2 r^2 + a3 r^3 + a4 r^4 on |r| <= ln2/8 (Sollya")
emit(f"// fpminimax with 1 + r fixed, relative error "
     f"{minimax_error('exp(x)', [2, 3, 4], 'single', 'log(2)/8', '1 + x'):.2e}).")
emit("struct exp_a1 {")
emit(f"    static constexpr float L4 = {f32(single(4 * LOG2E))};  // 4 log2 e")
emit(f"    // 1.5 * 2^23 + 4 * 127: the low bits of x L4 + S4 hold j in bits 0-1, 127 + m above.")
emit(f"    static constexpr float S4 = {f32(single(mpf(3) * 2 ** 22 + 508))};")
emit(f"    static constexpr float C1 = {f32(v1)};  // ln2/4, head: k C1 exact for |k| < 512")
emit(f"    static constexpr float C2 = {f32(v2)};")
for i, v in enumerate(a):
    emit(f"    static constexpr float a{i + 2} = {f32(v)};")
vector_bound(f"float T1 = {f32(VECTOR_BOUND)}")
emit("    // e^x rounds to 1 for |x| < 2^-25, half the spacing of the singles below 1: the formula")
emit("    // runs on 0 there (its r^2 would underflow for the smallest x).")
emit(f"    static constexpr float T_one = {f32(2.0 ** -25)};")
quiet_range_constants()
emit("")
# Level 1, special routine.
e = minimax("expm1(x)", [2, 3, 4, 5, 6], "D", "log(2)/128", "x")
# k = nearest integer to 64 x log2 e: |k| < 2^14 from T_under to T_over.
s1, s2 = split(LN2 / 64, head_bits_for(2 ** 14 - 1, 53), double)
emit("    // Special routine, in double: x = (64m + j) ln2/64 + r, e^r - 1 = r + r^2 (e0 + e1 r +")
emit("    // ... + e4 r^4) on |r| <= ln2/128 (Sollya fpminimax with r fixed, relative error")
emit(f"    // {minimax_error('expm1(x)', [2, 3, 4, 5, 6], 'D', 'log(2)/128', 'x'):.2e}), "
     "2^(j/64) from the 64-row table.")
emit(f"    static constexpr double T_over = {f64(T_OVER)};")
emit(f"    static constexpr double T_under = {f64(T_UNDER)};")
emit(f"    static constexpr double T_den = {f64(T_DEN)};")
emit(f"    static constexpr double H = {f64(2.0 ** 600)};  // H*H overflows")
emit(f"    static constexpr double eps = {f64(2.0 ** -600)};  // eps*eps underflows to +0")
emit(f"    static constexpr double L64 = {f64(double(64 * LOG2E))};  // 64 log2 e")
emit(f"    static constexpr double S64 = {f64(double(mpf(3) * 2 ** 51))};  // 1.5 * 2^52")
emit(f"    static constexpr double C1_64 = {f64(s1)};  // ln2/64, head: k C1 exact for |k| < 2^14")
emit(f"    static constexpr double C2_64 = {f64(s2)};")
for i, v in enumerate(e):
    emit(f"    static constexpr double e{i} = {f64(v)};")
emit(f"    static constexpr double one = {f64(1.0)};")
emit("    // Splits a sum into a head of 53 - 27 = 26 bits and the rest (Sigma + Sigma K - Sigma K).")
emit(f"    static constexpr double K = {f64(2.0 ** 27)};")
emit(f"    static constexpr double two_m60 = {f64(2.0 ** -60)};")
emit("};")
emit("")

emit("// Rows j = 0..3 of (2^(j/4) rounded to single, 2^(j/4) / hi - 1), as a vector of the hi")
emit("// values and a vector of the lo values, lanes 4-7 repeating lanes 0-3 for the in-lane")
emit("// permutation that looks them up.")
emit("alignas(32) inline constexpr float exp_a1_vector_table[2][8] = {")
emit("    {" + ", ".join(f32(v) for v in hi4 + hi4) + "},")
emit("    {" + ", ".join(f32(v) for v in lo4 + lo4) + "},")
emit("};")
emit("")
emit("// Rows j = 0..63 of (hi, lo): hi = 2^(j/64) rounded to double, 2^(j/64) = hi (1 + lo).")
emit("alignas(64) inline constexpr double exp_a1_scalar_table[128] = {")
for j in range(64):
    exact = mpf(2) ** (mpf(j) / 64)
    hi = double(exact)
    lo = double(exact / mpf(hi) - 1)
    emit(f"    {f64(hi)}, {f64(lo)},")
emit("};")
emit("")
emit("}  // namespace vecmath::tables")

OUT.parent.mkdir(parents=True, exist_ok=True)
OUT.write_text("\n".join(lines) + "\n")
