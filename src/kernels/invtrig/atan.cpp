// Arctangent, odd, computed on a = |x| and given the sign of x at the end.
//
//   levels 2 and 0   w = a for a <= 1, w = -1/a and C = pi/2 beyond: C + (w + w u Q1(u)) with
//                    u = w^2 (level 2, the reciprocal estimate and one Newton step, Q of degree 3)
//                    or C + (w + w u P1(u)) (level 0, a division, P of degree 8), where
//                    Q = 1 + u Q1 and P = 1 + u P1
//   level 1          five intervals by a's pattern: t = a in I1, t = (a - c)/(1 + c a) in I2..I4
//                    (centres c1, c2, c3), t = -1/a in I5; arctan(c) (pi/2 in I5) as AH + AL and
//                    arctan(t) = t + t^3 R(t^2)
//
// Level 1 forms t as N/D with the reciprocal estimate refined to r' = r (1 + eps + eps^2), the
// quotient q = N r' and its remainder N - q (D + Dl), where Dl is the rounding error of
// D = 1 + c a, so that q + remainder r' is t to some 2^-40; AH + q is summed with its rounding
// error, which joins the small terms inside the last fused multiply-add. In I1 (AH = 0) the
// result is a + a t^2 R(t^2), rounded once.
//
// Flags: |x| beyond 2^64 is replaced by 2^64 before any reciprocal (the result rounds to pi/2
// either way), so that 1/|x| stays normal and +-inf raises nothing, and levels 2 and 0 divide by
// at least 1, so that 1/0 in a small lane raises nothing either; the squares are floored at
// 2^-62, so that they stay normal for tiny and huge arguments whose results are normal. A NaN
// takes the small branch at levels 2 and 0 (w = a, a NaN); at level 1 it is special.
//
// Special lanes: level 2 +-inf, level 1 +-inf and NaNs, level 0 none. The routine of levels 2 and
// 1 is a complete arctangent in double precision and never reports.
#include <immintrin.h>

#include <cmath>
#include <cstdint>

#include "frame/traverse.h"
#include "kernels/common/kernel_level.h"
#include "kernels/common/polynomial.h"
#include "kernels/common/scalar.h"
#include "kernels/common/vector.h"
#include "kernels/invtrig/atan_intervals.h"
#include "kernels/kernels.h"
#include "tables/invtrig_tables.h"

namespace vecmath {
namespace {

// arctan(d) = arctan(b) + arctan(q), q = (d - b)/(1 + d b), for T_small <= d < T_big. The
// breakpoint b keeps d's exponent and leading significand bit and sets the next one, so
// |d - b| <= b/5 and |q| < 1/8; its pair (head, tail) starts at position 2k, where
// k = 2 (E - 1020) + m1 comes from the upper word of d's pattern plus 0xC0400000 (that is, minus
// the pattern of 2^-3), shifted right by 18 with bit 0 cleared.
template <class T>
float atan_by_table(double d) {
    const uint32_t hw = static_cast<uint32_t>(bits(d) >> 32);
    const int32_t position = (static_cast<int32_t>(hw + 0xC0400000u) >> 18) & ~1;
    const double AH = T::scalar_table[position];
    const double AL = T::scalar_table[position + 1];
    const double b = double_from_bits((bits(d) & 0xFFF8000000000000ull) | 0x0004000000000000ull);
    const double delta = d - b;  // exact
    const DoubleDouble delta_split = split(delta, T::SPL);
    const DoubleDouble d_split = split(d, T::SPL);
    // 1 + d b as DH + DT: b has three significant bits, so the heads' products are exact.
    const Sum db = fast_two_sum(d_split.hi * b, d_split.lo * b);
    const Sum one_db = two_sum(T::one, db.sum);
    const DoubleDouble DH = split(one_db.sum, T::SPL);
    const double DT = DH.lo + (one_db.error + db.error);
    // 1/D = y0 + c, y0 a head of 26 bits.
    const double y0 = split(T::one / DH.hi, T::SPL).hi;
    const double eps = (T::one - DH.hi * y0) - DT * y0;
    const double c = (eps + T::one) * eps * y0;
    // q = delta / D as q + qt.
    const double qh = y0 * delta_split.hi;  // exact
    const double ql = std::fma(delta_split.hi, c, std::fma(delta_split.lo, y0, c * delta_split.lo));
    const double q = qh + ql;
    const double qt = (qh - q) + ql;
    const double S = AH + q;
    const double eta = (AH - S) + q;
    const double q2 = q * q;
    return round_to_single(S, eta + (std::fma(q, q2 * horner(T::g, q2), qt) + AL));
}

template <class T>
int32_t arctangent_routine(const float* in, float* out) {
    const float x = *in;
    if (std::isnan(x)) {
        *out = x + x;
        return kStatusOk;
    }
    const double d = std::fabs(static_cast<double>(x));
    float r;
    if (is_non_finite(x) || d >= T::T_big) {
        r = static_cast<float>(T::P2H + T::P2L);
    } else if (d >= T::T_small) {
        r = atan_by_table<T>(d);
    } else if (d >= T::T_tiny) {
        const double d2 = d * d;
        r = round_to_single(d, d2 * horner(T::g, d2) * d);
    } else if ((bits(x) & kExponentField) != 0) {
        r = static_cast<float>((d + T::one) * d);  // d, inexact
    } else {
        // Zeros and subnormals: the square in single underflows (a subnormal result is tiny and
        // inexact), and is +0 for a zero.
        r = static_cast<float>(static_cast<double>(x * x) + d);
    }
    *out = std::signbit(x) ? -r : r;
    return kStatusOk;
}

// ---- levels 2 and 0 -------------------------------------------------------------------------

template <class K, Level L>
inline __m256 arctangent_by_reciprocal(__m256 x) {
    const __m256 a = magnitude(x);
    const __m256 sign = sign_of(x);
    const __m256 one = splat(K::one);
    const __m256 small = compare_quiet<_CMP_NGT_UQ>(a, one);  // a <= 1, or a NaN
    // The divisor only counts in the large lanes: elsewhere it is 1, so that 1/0 raises nothing.
    const __m256 clamped = as_float(_mm256_min_epi32(
        _mm256_max_epi32(as_int(a), as_int(one)), as_int(splat(K::clamp))));
    __m256 minus_reciprocal;
    if constexpr (L == Level::fast) {
        const __m256 r = _mm256_rcp_ps(clamped);
        minus_reciprocal = _mm256_mul_ps(r, _mm256_fmsub_ps(r, clamped, splat(K::two)));
    } else {
        minus_reciprocal = _mm256_div_ps(splat(K::minus_one), clamped);
    }
    const __m256 w = select(small, minus_reciprocal, a);
    const __m256 u = _mm256_fmadd_ps(w, w, splat(K::square_floor));
    // The polynomial is 1 + u (...): w + w u (...) in one rounding is inexact also for a subnormal
    // w, whose tiny result must raise underflow; w (1 + u (...)) would be exact there, 1 + u (...)
    // rounding to 1.
    __m256 factor;
    if constexpr (L == Level::fast) {
        factor = _mm256_mul_ps(u, horner<1>(K::d, u));
    } else {
        factor = _mm256_mul_ps(u, horner<1>(K::e, u));
    }
    const __m256 C = _mm256_andnot_ps(small, splat(K::P2));
    return _mm256_xor_ps(_mm256_add_ps(C, _mm256_fmadd_ps(w, factor, w)), sign);
}

struct AtanFast : KernelLevel<Function::atan, Level::fast> {
    static __m256 eval(__m256 x) { return arctangent_by_reciprocal<tables::atan_a2, Level::fast>(x); }
    static __m256 special(__m256 x) {
        return as_float(_mm256_cmpeq_epi32(as_int(magnitude(x)), splat(tables::atan_a2::infinity)));
    }
    static int32_t special_value(const float* in, float* out) {
        return arctangent_routine<tables::atan_a2_special>(in, out);
    }
};

// No special lanes, no routine, no reports.
struct AtanBalanced : KernelLevel<Function::atan, Level::balanced> {
    static __m256 eval(__m256 x) { return arctangent_by_reciprocal<tables::atan_a0, Level::balanced>(x); }
};

// ---- level 1 ----------------------------------------------------------------------------------

struct AtanAccurate : KernelLevel<Function::atan, Level::accurate> {
    using K = tables::atan_a1;

    // |x| = inf or NaN: the pattern of |x| at least that of inf.
    static __m256 special(__m256 x) {
        return as_float(_mm256_cmpgt_epi32(as_int(magnitude(x)), splat(K::infinity - 1)));
    }
    static int32_t special_value(const float* in, float* out) {
        return arctangent_routine<tables::atan_a1_special>(in, out);
    }

    static __m256 eval(__m256 x) {
        const __m256 sign = sign_of(x);
        const __m256i ia = _mm256_min_epi32(as_int(magnitude(x)), as_int(splat(K::clamp)));
        const __m256 a = as_float(ia);
        const AtanIntervals in = atan_intervals<K>(ia);
        // I1's value, then those of I2..I5 over it.
        const auto by_interval = [&](__m256 v2_over_v1, float v3, float v4, float v5) {
            __m256 v = select(in.from3, v2_over_v1, splat(v3));
            v = select(in.from4, v, splat(v4));
            return select(in.in5, v, splat(v5));
        };
        // N = alpha a + beta and D = alpha - beta a: (a, 1) in I1, (a - c, 1 + c a) in I2..I4,
        // (-1, a) in I5.
        const __m256 beta =
            by_interval(_mm256_and_ps(in.from2, splat(-K::c1)), -K::c2, -K::c3, K::minus_one);
        const __m256 alpha = _mm256_andnot_ps(in.in5, splat(K::one));
        const __m256 N = _mm256_fmadd_ps(alpha, a, beta);
        const __m256 D = _mm256_fnmadd_ps(beta, a, alpha);
        const __m256 Dl = _mm256_fnmadd_ps(beta, a, _mm256_sub_ps(alpha, D));  // exact error of D
        // r' = r (1 + eps + eps^2) ~ 1/D; in I1 (D = 1) it is exactly 1, so q = a there.
        const __m256 r = _mm256_rcp_ps(D);
        const __m256 eps = _mm256_fnmadd_ps(D, r, splat(K::one));
        const __m256 r1 = _mm256_fmadd_ps(_mm256_fmadd_ps(eps, eps, eps), r, r);
        const __m256 q = _mm256_mul_ps(N, r1);
        const __m256 remainder = _mm256_fnmadd_ps(q, Dl, _mm256_fnmadd_ps(q, D, N));
        const __m256 AH =
            by_interval(_mm256_and_ps(in.from2, splat(K::A1H)), K::A2H, K::A3H, K::A4H);
        // In I1 the low constant is a itself and q is left out of the head: the result is then
        // a + q^3 R(q^2) rounded once, and never the tiny q^3 R(q^2) alone.
        const __m256 AL = by_interval(select(in.from2, a, splat(K::A1L)), K::A2L, K::A3L, K::A4L);
        const __m256 q_head = _mm256_and_ps(in.from2, q);
        const __m256 S = _mm256_add_ps(AH, q_head);
        const __m256 S_error = _mm256_add_ps(_mm256_sub_ps(AH, S), q_head);
        const __m256 q2 = _mm256_fmadd_ps(q, q, splat(K::square_floor));
        const __m256 R = horner_in_pairs(K::p, q2, _mm256_mul_ps(q2, q2));
        const __m256 small_terms = _mm256_fmadd_ps(remainder, r1, _mm256_add_ps(AL, S_error));
        const __m256 s = _mm256_fmadd_ps(q, _mm256_mul_ps(q2, R), small_terms);
        return _mm256_or_ps(_mm256_add_ps(S, s), sign);
    }
};

}  // namespace
}  // namespace vecmath

VECMATH_DEFINE_KERNELS_AND_ROUTINE(atan_f32_a2, vecmath::AtanFast)
VECMATH_DEFINE_KERNELS(atan_f32_a0, vecmath::AtanBalanced)
VECMATH_DEFINE_KERNELS_AND_ROUTINE(atan_f32_a1, vecmath::AtanAccurate)
