#!/usr/bin/python3
"""Computes every constant and table of the natural and common logarithms and writes
src/tables/ln_tables.h and src/tables/log10_tables.h, one block per function and level.

Minimax polynomials come from Sollya's fpminimax (relative error); the tables, the splits of
ln 2 and log10 2 and the bounds from mpmath at 300 bits, each rounded once to its format.

  ln_a2, ln_a0, ln_a1     (ln(1+f) - f)/f^2 on [-1/3, 1/3] with 4, 7 and 9 single coefficients,
                          ln 2 whole (levels 2, 0) or as head + tail (level 1); the double
                          special routine: Q of degree 6 and the 65-row table.
  log10_a2, log10_a0      log10(1+f)/f on [-1/3, 1/3] with 5 and 9 single coefficients.
  log10_a1                the 112-row table addressed by the pattern of n, d1..d3 on the reduced
                          argument; the rows that serve arguments next to 1 are tuned (below).
  every log10 level       the single special routine: Q of degree 7 and the 65-row table.

Run from anywhere: /usr/bin/python3 tools/gen/log_tables.py (needs sollya on PATH and mpmath).
Re-running it reproduces the committed files byte for byte.
"""
import math
import pathlib
import struct
import subprocess
from fractions import Fraction

from mpmath import mp, mpf

mp.prec = 300
ROOT = pathlib.Path(__file__).resolve().parents[2]
SCRIPT = "tools/gen/log_tables.py"

LN2 = mp.log(2)
LN10 = mp.log(10)
LOG10_2 = LN2 / LN10


# ---- formats -----------------------------------------------------------------------------------

def rounded(x, bits):
    """x rounded to nearest with `bits` significant bits (used well inside the exponent range)."""
    with mp.workprec(bits):
        return +mpf(x)


def single(x):
    return float(rounded(x, 24))


def double(x):
    return float(rounded(x, 53))


def on_grid(x, step):
    """x rounded to the nearest multiple of step (a power of two)."""
    return float(mp.nint(mpf(x) / step) * step)


def single_bits(v):
    return struct.unpack("<I", struct.pack("<f", v))[0]


def exact(v):
    return Fraction(v)


def round_fraction(q, bits=24):
    """The exact rational q rounded to nearest even with `bits` significant bits."""
    if q == 0:
        return Fraction(0)
    a = abs(q)
    e = a.numerator.bit_length() - a.denominator.bit_length()
    if Fraction(2) ** e > a:
        e -= 1
    scale = Fraction(2) ** (bits - 1 - e)
    r = round(a * scale) / scale  # Fraction rounding is half to even
    return r if q > 0 else -r


def fma32(p, q, s):
    return round_fraction(exact(p) * exact(q) + exact(s))


def coefficients(type_name, name, values, literal, note=""):
    """A coefficient array, lowest power first."""
    head = f"    // {note}{name}[i] multiplies the i-th power\n"
    body = ",\n".join(f"        {literal(v)}" for v in values)
    return f"{head}    static constexpr {type_name} {name}[{len(values)}] = {{\n{body},\n    }};"


def hex_literal(v):
    if v == 0:
        return "-0x0p+0" if math.copysign(1, v) < 0 else "0x0p+0"
    mantissa, exponent = v.hex().split("p")
    mantissa = mantissa.rstrip("0").rstrip(".")
    return f"{mantissa}p{exponent}"


def f32(v):
    assert struct.unpack("<f", struct.pack("<f", v))[0] == v, v
    return hex_literal(v) + "f"


def f64(v):
    return hex_literal(v)


# ---- Sollya ------------------------------------------------------------------------------------

def sollya(expressions):
    script = ("prec = 300!;\ndisplay = hexadecimal!;\n" + "".join(f"{e};\n" for e in expressions)
              + "quit;\n")
    out = subprocess.run(["sollya", "--flush"], input=script, capture_output=True, text=True,
                         check=True).stdout.split()
    return [float.fromhex(v) if v.startswith(("0x", "-0x")) else float(v) for v in out]


def minimax(function, monomials, fmt, lo, hi, fixed):
    """fpminimax of `function` on [lo, hi] in relative error, as fixed + sum c_i x^i; returns
    the c_i (without the fixed part) and the relative error."""
    formats = ", ".join([fmt] * len(monomials))
    p = (f"fpminimax({function}, [|{', '.join(map(str, monomials))}|], [|{formats}|], "
         f"[{lo!r}; {hi!r}], relative, {fixed})")
    coefficients = sollya([f"p = {p}"] + [f"coeff(p - ({fixed}), {m})" for m in monomials])
    error = sollya([f"p = {p}", f"dirtyinfnorm(p/({function}) - 1, [{lo!r}; {hi!r}])"])[0]
    return coefficients, error


# ---- the natural logarithm ---------------------------------------------------------------------

SPLIT = 0x3F2AAAAB  # 2/3 rounded up: the split gives 2/3 <= m < 4/3
MANTISSA_MASK = 0x007FFFFF
THIRD = 1.0 / 3.0
# |x - 1| below which the special routines evaluate their polynomial directly (the reach of a
# table row, so one polynomial serves both paths).
T_NEAR = 2.0 ** -7
# The single-precision routine of log10 takes its direct polynomial further out (degree 8 in all
# is more than enough there, and the wider interval keeps the high coefficients meaningful).
LOG10_T_NEAR = 2.0 ** -4
LN_S1 = 2.0 ** 46 - 1  # l + S1 holds round(64 (l - 1)) in its low bits, l in [1, 2]
LN_S2_GRID = 28  # l_hi = l on the grid 2^-28: l_hi r - 1 is exact in a fused multiply-add
LN_S2 = 2.0 ** (52 - LN_S2_GRID)
LN_R_BITS = 24


def ln_special_rows():
    rows = []
    for j in range(65):
        r = single(1 / (1 + mpf(j) / 64))
        assert rounded(r, LN_R_BITS) == r
        a = double(-mp.log(r))
        b = double(-mp.log(r) - a)
        rows.append((r, a, b))
    return rows


def reach(rows, scale):
    """Largest |l r_j - scale| over l within 1/128 of 1 + j/64 (and inside [1, 2])."""
    worst = mpf(0)
    for j, (r, _, _) in enumerate(rows):
        for l in (max(1, 1 + mpf(j) / 64 - mpf(1) / 128), min(2, 1 + mpf(j) / 64 + mpf(1) / 128)):
            worst = max(worst, abs(l * r - scale))
    return worst


def ln_blocks():
    rows = ln_special_rows()
    half_width = float(max(reach(rows, 1), T_NEAR)) * (1 + 2.0 ** -10)
    q, q_error = minimax("log(1+x)", list(range(2, 9)), "D", -half_width, half_width, "x")
    ln2_hi = single(LN2)
    special = {
        "one": 1.0, "zero": 0.0, "T_near": T_NEAR, "S1": LN_S1, "S2": LN_S2,
        "ln2_hi": double(LN2), "ln2_lo": double(LN2 - double(LN2)),
    }
    blocks = []
    for level, terms in ((2, 4), (0, 7), (1, 9)):
        p, error = minimax("log(1+x)", list(range(2, 2 + terms)), "single", -THIRD, THIRD, "x")
        ln2 = ([("ln2_hi", ln2_hi), ("ln2_lo", single(LN2 - ln2_hi))] if level == 1
               else [("ln2", single(LN2))])
        blocks.append((level, terms, p, error, ln2))
    return blocks, special, q, q_error, half_width, rows


def write_ln():
    blocks, special, q, q_error, half_width, rows = ln_blocks()
    out = [f"// generated by {SCRIPT}; do not edit", "#pragma once", "", "#include <cstdint>", "",
           "namespace vecmath::tables {", "",
           "// A row of the special routine's table: r ~ 1/(1 + j/64), a + b = -ln r.",
           "struct LnSpecialRow {", "    double r, a, b;", "};", ""]
    names = {2: "fastest", 0: "balanced", 1: "accurate"}
    for level, terms, p, error, ln2 in blocks:
        out += [f"// Level {level} ({names[level]}): ln x = E ln2 + f + f^2 P(f), P of degree "
                f"{terms - 1} on [-1/3, 1/3]",
                f"// (Sollya fpminimax, relative error of ln(1+f) {error:.3g}).",
                f"struct ln_a{level} {{",
                "    // Special lanes: bits(x) + range_addend < range_bound (not a positive normal).",
                "    static constexpr int32_t range_addend = 0x00800000;",
                "    static constexpr int32_t range_bound = 0x01000000;",
                f"    static constexpr int32_t split = 0x{SPLIT:08X};  // 2/3 rounded up",
                f"    static constexpr int32_t mantissa_mask = 0x{MANTISSA_MASK:08X};",
                "    static constexpr float one = 0x1p+0f;"]
        out += [coefficients("float", "p", p, f32)]
        out += [f"    static constexpr float {name} = {f32(v)};" for name, v in ln2]
        out += ["    // Special routine (double): Q of degree 6 on |t| <= "
                f"{half_width:.6g} (relative error {q_error:.3g}).",
                f"    static constexpr double one_d = {f64(special['one'])};",
                f"    static constexpr double zero_d = {f64(special['zero'])};",
                f"    static constexpr double T_near = {f64(special['T_near'])};",
                f"    static constexpr double S1 = {f64(special['S1'])};  // 2^46 - 1",
                f"    static constexpr double S2 = {f64(special['S2'])};  // l + S2 - S2: l on the grid 2^-{LN_S2_GRID}",
                f"    static constexpr double ln2_hi_d = {f64(special['ln2_hi'])};",
                f"    static constexpr double ln2_lo_d = {f64(special['ln2_lo'])};"]
        out += [coefficients("double", "q", q, f64)]
        out += ["    static constexpr LnSpecialRow special_table[65] = {"]
        out += [f"        {{{f64(r)}, {f64(a)}, {f64(b)}}}," for r, a, b in rows]
        out += ["    };", "};", ""]
    out += ["}  // namespace vecmath::tables", ""]
    (ROOT / "src" / "tables" / "ln_tables.h").write_text("\n".join(out))


# ---- the common logarithm ----------------------------------------------------------------------

K = single(1 / LN10)  # 1/ln 10 rounded to single
# L_hi is log10 2 rounded to single: E L_hi is exact inside every fused multiply-add, and L_lo,
# at most 2^-26, keeps E (L_hi + L_lo) within 127 * 2^-51 of E log10 2.
L_HI = single(LOG10_2)
L_LO = single(LOG10_2 - L_HI)
# The special routine rounds E L_hi on its own: its L_hi keeps 16 bits (grid 2^-18) so that the
# product and the sum A = E L_hi + a stay exact for every exponent it sees.
SPECIAL_L_HI = on_grid(LOG10_2, 2.0 ** -18)
SPECIAL_L_LO = single(LOG10_2 - SPECIAL_L_HI)
LOG10_S1 = 2.0 ** 17 - 1
LOG10_S2_GRID = 10  # l_hi on the grid 2^-10 (11 bits) and r with 12 bits: l_hi r is exact
LOG10_S2 = 2.0 ** (23 - LOG10_S2_GRID)
LOG10_R_BITS = 12
REDUCED_BOUND = 0.0023  # |t| = |n m - K| <= 2^-8 (1/2 + 2^-9 K 1.5 2^-12) < 0.00228
TABLE_FIRST, TABLE_LAST = 111, 222


def log10_special_rows():
    rows = []
    for j in range(65):
        r = float(rounded(K / (1 + mpf(j) / 64), LOG10_R_BITS))
        exact_value = mp.log10(K / mpf(r))
        a = on_grid(exact_value, 2.0 ** -18)
        b = single(exact_value - a)
        rows.append((r, a, b))
    return rows


def row_value(n):
    """Y_n + y_n: log10(K/n) - 118 log10 2."""
    return mp.log10(K / mpf(n)) - 118 * LOG10_2


def level1_at(x, n, d, row):
    """The level-1 vector formula on x > 0 with the row (Y, y) of n, in exact single arithmetic."""
    b = single_bits(x)
    E = float(b >> 23)
    m = struct.unpack("<f", struct.pack("<I", (b & MANTISSA_MASK) | single_bits(2.0 ** -9)))[0]
    t = fma32(n, m, -K)
    Y, y = row
    A = fma32(L_HI, E, Y)
    s = round_fraction(t + A)
    e = round_fraction(t - round_fraction(s - A))
    B = fma32(L_LO, E, y)
    P = fma32(fma32(d[2], t, d[1]), t, d[0])
    v = fma32(t, P, B)
    return round_fraction(round_fraction(v + e) + s)


def tuned_row(n, E, d, x_next_to_1=None):
    """The row of n chosen for the arguments next to 1 that it serves, those of biased
    exponent E: Y puts A = E L_hi + Y (exact there) within half a step of Y of the exact
    constant E log10 2 + Y_n + y_n, and y makes B = E L_lo + y carry the rest as closely as a
    single allows. For the row that serves the single next to 1 (x_next_to_1), y is then moved
    by a few steps so that the formula there is as close as it gets to log10 x: this takes up
    the error of the polynomial at that reduced argument too, and for x = 1 gives exactly +0."""
    V = mpf(E) * LOG10_2 + row_value(n)
    Y = single(V - mpf(L_HI) * E)
    A = exact(L_HI) * E + exact(Y)
    y = single(V - mpf(A.numerator) / A.denominator - mpf(L_LO) * E)
    if x_next_to_1 is None:
        return Y, y
    step = 2.0 ** (math.frexp(y)[1] - 24)
    target = mp.log10(x_next_to_1)

    def error(c):
        r = level1_at(x_next_to_1, n, d, (Y, c))
        return abs(mpf(r.numerator) / r.denominator - target)

    best = min((y + k * step for k in range(-256, 257)), key=lambda c: (error(c), abs(c - y)))
    assert x_next_to_1 != 1.0 or level1_at(1.0, n, d, (Y, best)) == 0
    return Y, best


def log10_level1_table(d):
    # Rows next to 1: n = 222 and 221 serve 1 <= x < 1.008 (biased exponent 127), n = 111 and
    # 112 serve 0.988 < x < 1 (exponent 126); their sums are tuned for that exponent.
    below_1 = struct.unpack("<f", struct.pack("<I", single_bits(1.0) - 1))[0]
    tuned = {222: tuned_row(222, 127, d, 1.0), 221: tuned_row(221, 127, d),
             111: tuned_row(111, 126, d, below_1), 112: tuned_row(112, 126, d)}
    base = single_bits(float(TABLE_FIRST)) >> 13
    size = ((single_bits(float(TABLE_LAST)) >> 13) - base + 8) // 4
    table = [0.0] * size
    for n in range(TABLE_FIRST, TABLE_LAST + 1):
        if n in tuned:
            Y, y = tuned[n]
        else:
            Y = single(row_value(n))
            y = single(row_value(n) - Y)
        offset = ((single_bits(float(n)) >> 13) - base) // 4
        table[offset], table[offset + 1] = Y, y
    return table


def log10_blocks():
    rows = log10_special_rows()
    t_reach = float(max(reach(rows, K), K * mpf(LOG10_T_NEAR))) * (1 + 2.0 ** -10)
    q, q_error = minimax(f"log10(1+x/{K!r})", list(range(1, 9)), "single", -t_reach, t_reach, "x")
    p2, p2_error = minimax("log10(1+x)", list(range(1, 6)), "single", -THIRD, THIRD, "0")
    c0, c0_error = minimax("log10(1+x)", list(range(1, 10)), "single", -THIRD, THIRD, "0")
    d, d_error = minimax(f"log10(1+x/{K!r})", [1, 2, 3], "single", -REDUCED_BOUND, REDUCED_BOUND,
                         "x")
    return rows, q, q_error, t_reach, (p2, p2_error), (c0, c0_error), (d, d_error)


def write_log10():
    rows, q, q_error, t_reach, (p2, p2_error), (c0, c0_error), (d, d_error) = log10_blocks()
    table = log10_level1_table(d)
    min_normal = 2.0 ** -126
    max_single = (2 - 2.0 ** -23) * 2.0 ** 127
    common = [
        "    // Special lanes: x < T_lo or not x <= T_hi (zeros, subnormals, negatives, inf, NaN).",
        f"    static constexpr float T_lo = {f32(min_normal)};",
        f"    static constexpr float T_hi = {f32(max_single)};"]
    split = [f"    static constexpr int32_t split = 0x{SPLIT:08X};  // 2/3 rounded up",
             f"    static constexpr int32_t mantissa_mask = 0x{MANTISSA_MASK:08X};",
             "    static constexpr float one = 0x1p+0f;"]
    special = [
        f"    // Special routine (single): Q of degree 7 on |t| <= {t_reach:.6g} (relative "
        f"error {q_error:.3g}),",
        f"    // r_j with {LOG10_R_BITS} bits and l_hi on the grid 2^-{LOG10_S2_GRID}, so that "
        "l_hi r_j - K is exact.",
        "    static constexpr float s_one = 0x1p+0f;",
        "    static constexpr float s_minus_one = -0x1p+0f;",
        "    static constexpr float s_scale = 0x1p+40f;  // subnormals are scaled by 2^40",
        f"    static constexpr float s_T_near = {f32(LOG10_T_NEAR)};",
        f"    static constexpr float s_K = {f32(K)};",
        f"    static constexpr float s_S1 = {f32(LOG10_S1)};  // 2^17 - 1",
        f"    static constexpr float s_S2 = {f32(LOG10_S2)};",
        f"    static constexpr float s_L_hi = {f32(SPECIAL_L_HI)};  // E s_L_hi exact",
        f"    static constexpr float s_L_lo = {f32(SPECIAL_L_LO)};"]
    special += [coefficients("float", "q", q, f32)]
    special += ["    static constexpr Log10SpecialRow special_table[65] = {"]
    special += [f"        {{{f32(r)}, {f32(a)}, {f32(b)}}}," for r, a, b in rows]
    special += ["    };"]

    out = [f"// generated by {SCRIPT}; do not edit", "#pragma once", "", "#include <cstdint>", "",
           "namespace vecmath::tables {", "",
           "// A row of the special routine's table: r ~ K/(1 + j/64), a + b = log10(K/r).",
           "struct Log10SpecialRow {", "    float r, a, b;", "};", ""]
    out += ["// Level 2 (fastest): log10 x = E log10(2) + f P(f), P of degree 4 on [-1/3, 1/3]",
            f"// (Sollya fpminimax, relative error {p2_error:.3g}).",
            "struct log10_a2 {"] + common + split
    out += [coefficients("float", "p", p2, f32)]
    out += [f"    static constexpr float log10_2 = {f32(single(LOG10_2))};"] + special + ["};", ""]

    out += ["// Level 0 (balanced): log10 x = E (L_hi + L_lo) + f (c1 + c2 f + ... + c9 f^8) on "
            "[-1/3, 1/3]",
            f"// (Sollya fpminimax, relative error {c0_error:.3g}).",
            "struct log10_a0 {"] + common + split
    out += [coefficients("float", "c", [0.0] + c0, f32, "c[0] unused, ")]
    out += [f"    static constexpr float L_hi = {f32(L_HI)};",
            f"    static constexpr float L_lo = {f32(L_LO)};"] + special + ["};", ""]

    out += ["// Level 1 (accurate): log10 x = (E - 118) log10(2) + log10(K/n) + log10(1 + t/K), "
            "t = n m - K,",
            "// log10(1 + t/K) ~ t (1 + d1) + d2 t^2 + d3 t^3 on |t| <= "
            f"{REDUCED_BOUND} (Sollya fpminimax, relative error {d_error:.3g}).",
            "struct log10_a1 {"] + common + [
            f"    static constexpr int32_t mantissa_mask = 0x{MANTISSA_MASK:08X};",
            f"    static constexpr int32_t m_exponent = 0x{single_bits(2.0 ** -9):08X};  // 2^-9",
            f"    static constexpr float K = {f32(K)};  // 1/ln 10",
            f"    static constexpr float L_hi = {f32(L_HI)};",
            f"    static constexpr float L_lo = {f32(L_LO)};"]
    out += [coefficients("float", "d", [0.0] + d, f32, "d[0] unused, ")]
    out += ["    // Rows (Y_n, y_n), Y_n + y_n = log10(K/n) - 118 log10(2), n = 111 ... 222, at byte",
            "    // (bits(n) >> 13) - (bits(111) >> 13): 16 bytes apart below 128, 8 from there on.",
            "    // The rows of 221, 222 (exponent of 1) and 111, 112 (exponent of 1/2) are tuned for",
            "    // the arguments next to 1, the row of 222 so that log10(1) = +0.",
            f"    static constexpr float first_row = {f32(float(TABLE_FIRST))};",
            f"    alignas(64) static constexpr float vector_table[{len(table)}] = {{"]
    for i in range(0, len(table), 4):
        out.append("        " + " ".join(f"{f32(v)}," for v in table[i:i + 4]))
    out += ["    };"] + special + ["};", ""]
    out += ["}  // namespace vecmath::tables", ""]
    (ROOT / "src" / "tables" / "log10_tables.h").write_text("\n".join(out))


if __name__ == "__main__":
    write_ln()
    write_log10()
