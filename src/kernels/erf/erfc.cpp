// The complementary error function erfc(x) = 1 - erf(x). The table formulas serve x < T = 9.1875
// (erfc(T) is about 2^-125.8, still normal) from a table of erfc and erf' on a grid of y = |x|,
// clamped to T, and give erfc(x) = 2 - erfc(|x|) for negative x:
//
//   level 2   grid k/32:  erfc(x_k + d) = K (A - B d (1 + q(t))), t = x_k d, q cubic
//   level 0   grid k/128: the same with q extended by a d^2 term
//   level 1   grid k/64:  K1 (A + B cA - B d (1 - t + t^2 q1(t) + d^2 q2(t))), the row carrying an
//             abscissa correction cA, A - B d formed with its exact rounding error
//
// These are Taylor expansions around x_k: erfc(x_k + d) = erfc(x_k) - erf'(x_k) d S with
// S = integral of e^(-2tv - d^2 v^2) over v in [0, 1] = phi0(t) - d^2 phi1(t) + ..., the table
// holding erfc and erf' divided by K so that they stay normal where erfc is tiny.
//
// The tail T <= x < XHI (results from 2^-125.8 down to the smallest subnormal) is computed in
// double precision, four lanes at a time: erfc(x) = 2^P(x - c), P a polynomial fitted to log2 erfc
// there, rounded once to single. Only a group of eight that holds such an argument pays for it.
//
// The arguments x >= XHI (erfc rounds to +0), +inf and NaN are special lanes (x < XHI fails for
// them); their routine is a complete erfc in double-double arithmetic, which reports x >= XHI with
// status 4. Every negative x stays in the vector formula: from x = -T on the clamp gives
// 2 - erfc(T), which rounds to 2.
#include <immintrin.h>

#include <bit>
#include <cmath>

#include "frame/platform.h"
#include "frame/traverse.h"
#include "kernels/common/kernel_level.h"
#include "kernels/common/polynomial.h"
#include "kernels/common/scalar.h"
#include "kernels/common/vector.h"
#include "kernels/erf/grid.h"
#include "kernels/kernels.h"
#include "tables/erf_tables.h"

namespace vecmath {
namespace {

using tables::erfc_routine;

// ---- the scalar routine ------------------------------------------------------------------------

// e^(-b^2) for 1.8 < b < XHI, as 2^m (hi + lo): -b^2 (exact in double: b is a single) =
// (64m + j) ln2/64 + Z, |Z| <= ln2/128, and e^Z = 1 + Z + Z^2 (a0 + ... + a4 Z^4). k C1 is exact
// and so is -b^2 - k C1 (a multiple of 2^-46 below 2^-6), so Z = that - k C2 is a double-double.
struct Scaled {
    DoubleDouble value;
    int32_t exponent;
};
inline Scaled exp_of_minus_square(double b) {
    using R = erfc_routine;
    const double minus_square = -(b * b);
    const double g = std::fma(minus_square, R::L64, R::shifter);
    const int32_t k = static_cast<int32_t>(static_cast<uint32_t>(bits(g)));
    const double kf = g - R::shifter;
    const Sum z = two_sum(std::fma(-kf, R::C1, minus_square), -kf * R::C2);
    // e^Z - 1 = E_hi + E_lo with E_hi = Z's head.
    const double e_lo = z.error + z.sum * z.sum * horner(R::a, z.sum);
    const DoubleDouble t = {R::exp_table[2 * (k & 63)], R::exp_table[2 * (k & 63) + 1]};
    // t (1 + E) = t + t E, the product t E rounded (it is below 2^-7 t).
    const Sum r = fast_two_sum(t.hi, t.lo + t.hi * e_lo + (t.hi + t.lo) * z.sum);
    return {{r.sum, r.error}, k >> 6};
}

// erfc(|x|) as a double-double polynomial: degrees 15 to 6 by Horner's rule in double, degrees 5
// to 0 in double-double. w = |x| + g_e is exact (g_e on the grid 2^-20, |x| >= 2^(1/4) - 1 from
// e = 1 on, and g_0 = 0).
inline DoubleDouble interval_polynomial(const double* block, double b) {
    const double w = b + block[0];
    double high = block[22];
    for (int i = 21; i >= 13; --i) high = std::fma(high, w, block[i]);
    DoubleDouble p = {high, 0.0};
    for (int degree = 5; degree >= 0; --degree)
        p = multiply_add(p, w, block[1 + 2 * degree], block[2 + 2 * degree]);
    return p;
}

// The routine of every level, a complete erfc: NaN, infinities and the tails first, then
// erfc(|x|) = P(|x| + g_e) on interval e = floor(4 log2(|x| + 1)) (from the exponent of
// ((|x| + 1)^2)^2), times e^(-x^2) from e = 6 on, and 2 - that for x < 0, rounded once to single.
// erfc(x) is never a float for finite x != 0, so a subnormal result is always an inexact tiny one:
// the underflow flag is raised for it also where the conversion happens to be exact.
int32_t erfc_special(const float* in, float* out) {
    using R = erfc_routine;
    const float x = *in;
    if (is_non_finite(x)) {
        *out = bits(x) == kPlusInfinity ? 0.0f : bits(x) == kMinusInfinity ? 2.0f : x * x;
        return kStatusOk;
    }
    const double xd = x;
    if (exponent_of(xd) < R::tiny_exponent) {  // |x| < 2^-70, zeros and subnormals
        *out = static_cast<float>(xd + R::one);
        return kStatusOk;
    }
    if (xd <= R::XLO) {
        *out = static_cast<float>(R::two - platform::opaque(R::TINY));
        return kStatusOk;
    }
    if (xd >= R::XHI) {
        *out = static_cast<float>(platform::opaque(R::TINY) * R::TINY);
        return kStatusUnderflow;
    }
    const double b = std::fabs(xd);
    const double b1 = b + R::one;
    const double b2 = b1 * b1;
    const int32_t e = exponent_of(b2 * b2);
    DoubleDouble p = interval_polynomial(R::coeffs + 23 * e, b);
    double scale = R::one;
    if (e >= 6) {
        const Scaled t = exp_of_minus_square(b);
        p = multiply(p, t.value);
        scale = double_power_of_two(t.exponent);
    }
    double result;
    if (x < 0.0f) {
        const Sum s = two_sum(R::two, -p.hi * scale);
        result = s.sum + (s.error - p.lo * scale);
    } else {
        result = (p.hi + p.lo) * scale;
    }
    if (result < R::smallest_normal) platform::opaque(platform::opaque(R::TINY) * R::TINY);
    *out = static_cast<float>(result);
    return kStatusOk;
}

// ---- the vector formulas -----------------------------------------------------------------------

// K g for x >= 0 and 2 - K g for x < 0, rounded once: fma(K with the sign of x, g, c), where c,
// 0 or 2, is the sign bit shifted right by one (0x40000000 is the pattern of 2).
inline __m256 reflected(__m256 x, __m256 g, float scale) {
    const __m256 sign = sign_of(x);
    return _mm256_fmadd_ps(_mm256_or_ps(splat(scale), sign), g,
                           as_float(_mm256_srli_epi32(as_int(sign), 1)));
}

// The tail on four lanes, t = x - c: P(t) = k + f, k the nearest integer (the shifter's sum h
// holds it in its low bits) and 2^f = E(f) in [0.7, 1.42], to which k << 52 adds k to the
// exponent (the shifter's own bits are shifted out). The sum is a normal double; setting its
// lowest bit keeps it off every single, so that its conversion, the one rounding of the result,
// raises inexact always and underflow for every subnormal result, as erfc's value calls for
// (a value that happened to be a single would raise neither).
template <class K>
inline __m128 erfc_tail_half(__m128 t) {
    const __m256d p = horner(K::tail_p, _mm256_cvtps_pd(t));
    const __m256d shifter = _mm256_set1_pd(K::tail_shifter);
    const __m256d h = _mm256_add_pd(p, shifter);
    const __m256d f = _mm256_sub_pd(p, _mm256_sub_pd(h, shifter));
    const __m256i power = _mm256_add_epi64(_mm256_castpd_si256(horner(K::tail_e, f)),
                                           _mm256_slli_epi64(_mm256_castpd_si256(h), 52));
    return _mm256_cvtpd_ps(_mm256_castsi256_pd(_mm256_or_si256(power, _mm256_set1_epi64x(1))));
}

// The lanes T <= x < XHI of a group that holds some: the tail's results there and the table
// formula's (a callable on x) in the other lanes, which compute the tail at T, whose normal
// result raises no underflow; a group of tail arguments alone skips the table. Out of line: the
// loop over the groups without tail arguments then keeps the table formula's constants in
// registers instead of reloading them.
template <class K, class Table>
[[gnu::noinline]] __m256 tail_lanes(__m256 x, __m256 tail, Table table) {
    const __m256 t = _mm256_sub_ps(select(tail, splat(K::T), x), splat(K::tail_center));
    const __m256 z = _mm256_set_m128(erfc_tail_half<K>(_mm256_extractf128_ps(t, 1)),
                                     erfc_tail_half<K>(_mm256_castps256_ps128(t)));
    if (_mm256_testc_ps(tail, _mm256_castsi256_ps(_mm256_set1_epi32(-1)))) return z;
    return select(tail, table(x), z);
}

// The table formula, or the tail's results in the lanes T <= x < XHI (compared as patterns: no
// negative number or NaN lies in the range). The tail is a branch of the formula rather than
// special lanes settled in the vector: the special-lane step's way out of the loop and back
// costs as much again as the tail itself (erfc on [9.2, 10] 0.9 against 1.7 ns per element),
// the test about 10 % on arguments below T.
template <class K, class Table>
inline __m256 with_tail(__m256 x, Table table) {
    const __m256 tail =
        pattern_in_range(x, std::bit_cast<int32_t>(K::T), std::bit_cast<int32_t>(K::XHI) - 1);
    if (_mm256_testz_ps(tail, tail)) [[likely]] return table(x);
    return tail_lanes<K>(x, tail, table);
}

template <class K, Level L>
struct ErfcLevel : KernelLevel<Function::erfc, L> {
    // Ordered: false for x >= XHI, +inf and NaN.
    static __m256 special(__m256 x) { return compare_quiet<_CMP_NLT_UQ>(x, splat(K::XHI)); }
    static int32_t special_value(const float* in, float* out) { return erfc_special(in, out); }
};

// Levels 2 and 0: K (A - B d (1 + q)), q = t (q[0] + q[1] t + q[2] t^2) (+ g d^2 at level 0).
// y is raised to K before d is formed: erfc(K) rounds to 1 like erfc of anything below it.
template <class K>
inline __m256 erfc_from_plain_rows(__m256 x) {
    const __m256 y = clamped_magnitude(x, K::clamp);
    const ErfGridPoint grid = nearest_grid_point(y, K::S);
    const __m256 d = _mm256_sub_ps(_mm256_max_ps(y, splat(K::K)), grid.xk);
    const __m256 t = _mm256_mul_ps(grid.xk, d);
    __m256 q = _mm256_mul_ps(t, horner(K::q, t));
    if constexpr (requires { K::g; }) q = _mm256_fmadd_ps(_mm256_mul_ps(d, d), splat(K::g), q);
    const WordPair row = table_rows(K::table, K::S, grid.u);
    const __m256 b = _mm256_fmadd_ps(row.second, q, row.second);
    return reflected(x, _mm256_fnmadd_ps(b, d, row.first), K::K);
}

struct ErfcFast : ErfcLevel<tables::erfc_a2, Level::fast> {
    static __m256 eval(__m256 x) {
        return with_tail<tables::erfc_a2>(x, erfc_from_plain_rows<tables::erfc_a2>);
    }
};

struct ErfcBalanced : ErfcLevel<tables::erfc_a0, Level::balanced> {
    static __m256 eval(__m256 x) {
        return with_tail<tables::erfc_a0>(x, erfc_from_plain_rows<tables::erfc_a0>);
    }
};

// Level 1. Row k: W0 = A, W1 = f << 26 | (bits(B) - (bits(A) AND MB0)), cA = f 2^-23, chosen so
// that K1 (A + B cA) = erfc(x_k) to some 30 bits. With v = d (t^2 q1 - t) + d^3 q2 - cA:
// g = A - B d - B v, where h = A - B d is rounded and its error herr = B d - (A - h) is exact
// (A - h is, by Sterbenz's lemma), so g = h - (B v + herr) is rounded essentially once. y is raised
// to LOW = 2^-26 (erfc rounds to 1 below it), which keeps d^3 normal.
inline __m256 erfc_from_packed_rows(__m256 x) {
    using K = tables::erfc_a1;
    const __m256 y = clamped_magnitude(x, K::clamp);
    const ErfGridPoint grid = nearest_grid_point(y, K::S);
    const __m256 d = _mm256_sub_ps(_mm256_max_ps(y, splat(K::LOW)), grid.xk);
    const __m256 t = _mm256_mul_ps(grid.xk, d);
    const __m256 q1 = horner(K::c, t);
    const __m256 q2 = horner(K::g, t);
    const WordPair row = table_rows(K::table, K::S, grid.u);
    const __m256 a = row.first;
    const __m256i w1 = as_int(row.second);
    const __m256 ca = _mm256_sub_ps(
        as_float(_mm256_or_si256(_mm256_srli_epi32(w1, 26), as_int(splat(K::one)))),
        splat(K::one));
    const __m256 b = as_float(_mm256_add_epi32(_mm256_and_si256(w1, splat(K::MB1)),
                                               _mm256_and_si256(as_int(a), splat(K::MB0))));
    const __m256 m3 = _mm256_fmsub_ps(d, _mm256_mul_ps(d, _mm256_mul_ps(d, q2)), ca);
    const __m256 m2 = _mm256_fmsub_ps(_mm256_mul_ps(t, t), q1, t);
    const __m256 v = _mm256_fmadd_ps(d, m2, m3);
    const __m256 h = _mm256_fnmadd_ps(b, d, a);
    const __m256 h_error = _mm256_fmsub_ps(b, d, _mm256_sub_ps(a, h));
    const __m256 g = _mm256_sub_ps(h, _mm256_fmadd_ps(b, v, h_error));
    return reflected(x, g, K::K);
}

struct ErfcAccurate : ErfcLevel<tables::erfc_a1, Level::accurate> {
    static __m256 eval(__m256 x) { return with_tail<tables::erfc_a1>(x, erfc_from_packed_rows); }
};

}  // namespace
}  // namespace vecmath

VECMATH_DEFINE_KERNELS_AND_ROUTINE(erfc_f32_a2, vecmath::ErfcFast)
VECMATH_DEFINE_KERNELS_AND_ROUTINE(erfc_f32_a0, vecmath::ErfcBalanced)
VECMATH_DEFINE_KERNELS_AND_ROUTINE(erfc_f32_a1, vecmath::ErfcAccurate)
