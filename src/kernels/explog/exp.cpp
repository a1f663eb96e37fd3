// The exponential. Every level writes x = k ln2/N + r with k an integer and |r| <= ln2/(2N),
// so that e^x = 2^(k/N) e^r, and rebuilds the power of two from the bits of the rounded k:
//
//   level 2   N = 1   r = x - k C, e^r by a degree-3 polynomial, k added to its exponent field
//   level 0   N = 1   r = (x - k C1) - k C2, degree-5 polynomial, rebuilt as level 2
//   level 1   N = 4   k = 4m + j, 2^(j/4) = hi (1 + lo) from a 4-row table permuted in registers,
//                     e^r = 1 + r + a2 r^2 + a3 r^3 + a4 r^4, e^x = 2^m hi (1 + q) rounded once
//
// Level 1 runs its formula on 0 where e^x rounds to 1 (|x| < 2^-25): there r^2 would fall below
// the normal range for the smallest x and raise underflow with a result of 1.
//
// The vector formulas serve |x| <= 87.33654 (126 ln 2 rounded down), where the result stays
// between 2^-126 and 2^126. Larger magnitudes, infinities and NaNs go to a scalar routine that is
// a complete exponential of its own: single precision for levels 2 and 0, double precision with a
// 64-row table for level 1, which rounds subnormal results only once. Under quiet range mode the
// lanes beyond the overflow and underflow thresholds are settled in the vector instead.
#include <immintrin.h>

#include <cmath>

#include "frame/bits.h"
#include "frame/platform.h"
#include "frame/traverse.h"
#include "kernels/kernels.h"
#include "tables/exp_tables.h"
#include "vecmath.h"

namespace vecmath {
namespace {

using tables::exp_a0;
using tables::exp_a1;
using tables::exp_a2;

constexpr int32_t kStatusOk = 0, kStatusOverflow = 3, kStatusUnderflow = 4;
constexpr int32_t kMagnitudeMask = 0x7FFFFFFF;
constexpr int32_t kExponentField = 0x7F800000;

inline __m256 splat(float v) { return _mm256_set1_ps(v); }

inline __m256 fused(__m256 a, __m256 b, __m256 c) { return _mm256_fmadd_ps(a, b, c); }
inline float fused(float a, float b, float c) { return std::fma(a, b, c); }
inline double fused(double a, double b, double c) { return std::fma(a, b, c); }

// c_n r^n + ... + c_0 from (c_n, ..., c_0), by Horner's rule with fused multiply-adds.
template <class V>
inline V horner(V, V c0) {
    return c0;
}
template <class V, class... Lower>
inline V horner(V r, V c, V next, Lower... lower) {
    return horner(r, fused(c, r, next), lower...);
}

// 2^e for a single, from its biased exponent field e + 127 (taken mod 256).
inline float single_power_of_two(int32_t biased) {
    return float_from_bits((static_cast<uint32_t>(biased) & 0xFF) << 23);
}
// 2^e for a double, from its biased exponent field e + 1023 (taken mod 2048).
inline double double_power_of_two(uint32_t biased) {
    return double_from_bits(static_cast<uint64_t>(biased & 0x7FF) << 52);
}

// e^(-inf) = +0 exactly; a NaN comes out quiet (x*x raises invalid for a signalling one) and
// +inf stays +inf, all without a status. -inf is told by its pattern: an ordered comparison
// would raise invalid on a quiet NaN.
constexpr uint32_t kMinusInfinity = 0xFF800000;
inline float non_finite_exp(float x) { return bits(x) == kMinusInfinity ? 0.0f : x * x; }
inline bool is_non_finite(float x) { return (bits(x) & kExponentField) == kExponentField; }

// Quiet range mode: lanes above T_hi get V and lanes below T_lo get +0 in the vector, without
// any status; NaNs (in neither comparison) and the lanes between the vector bound and the
// thresholds stay for the scalar routine. Returns the special lanes left.
template <class K>
inline uint32_t settle_quiet_range(uint32_t mode, __m256 x, __m256& y, uint32_t lanes) {
    if ((mode & VECMATH_MODE_ERRMODE_MASK) != VECMATH_MODE_QUIET_RANGE) return lanes;
    const __m256 above = _mm256_cmp_ps(x, splat(K::T_hi), _CMP_GT_OQ);
    const __m256 below = _mm256_cmp_ps(x, splat(K::T_lo), _CMP_LT_OQ);
    y = _mm256_andnot_ps(below, _mm256_blendv_ps(y, splat(K::V), above));
    return lanes & ~static_cast<uint32_t>(_mm256_movemask_ps(_mm256_or_ps(above, below)));
}

// The vector formula computes e^0 in the special lanes, whose results come from the scalar
// routine or the quiet range settlement. On the arguments themselves it would raise flags that
// their exact results do not have: invalid from inf - inf for e^+inf and e^-inf, overflow from
// x log2 e for e^-huge. The test that selects them is the one the frame makes, computed once.
inline __m256 ordinary_lanes_only(__m256 x, __m256 special) { return _mm256_andnot_ps(special, x); }

// ---- levels 2 and 0 ------------------------------------------------------------------------

// |x| > 87.33654, on the bit pattern: infinities and NaNs have larger patterns than the bound.
template <class K>
inline __m256 beyond_vector_bound(__m256 x) {
    const __m256i magnitude =
        _mm256_and_si256(_mm256_castps_si256(x), _mm256_set1_epi32(kMagnitudeMask));
    return _mm256_castsi256_ps(_mm256_cmpgt_epi32(magnitude, _mm256_set1_epi32(K::bound)));
}

// p 2^k: bits(u) holds k in its low bits and the shifter's zero bits above them, so bits(u)
// shifted left by 23 is k in the exponent field, added to p's exponent with wrap-around.
inline __m256 scale_by_two_to_k(__m256 p, __m256 u) {
    return _mm256_castsi256_ps(
        _mm256_add_epi32(_mm256_castps_si256(p), _mm256_slli_epi32(_mm256_castps_si256(u), 23)));
}

// The scalar routine of levels 2 and 0, each with its own constants: a complete single-precision
// exponential. Near T_over k reaches 128, whose power of two does not exist as a single, so the
// result is scaled by 2^127 and then by 2. Below T_den the result is subnormal: p is scaled by
// 2^(k+60), exactly, and the last multiplication by 2^-60 rounds into the subnormal range.
template <class K>
int32_t single_precision_exp(const float* in, float* out) {
    const float x = *in;
    if (is_non_finite(x)) {
        *out = non_finite_exp(x);
        return kStatusOk;
    }
    if (x > K::T_over) {
        *out = platform::opaque(K::H) * platform::opaque(K::H);
        return kStatusOverflow;
    }
    if (x < K::T_under) {
        *out = platform::opaque(K::eps) * platform::opaque(K::eps);
        return kStatusUnderflow;
    }
    const float t = x * K::L;
    const float u = t + K::S;
    const int32_t k = static_cast<int16_t>(bits(u) & 0xFFFF);
    const float kf = u - K::S;
    const float r = (x - kf * K::C1) - kf * K::C2;
    const float p = horner(r, K::b5, K::b4, K::b3, K::b2, K::one, K::one);
    if (x >= K::T_den) {
        *out = k < 128 ? p * single_power_of_two(k + 127)
                       : (p * single_power_of_two(k - 1 + 127)) * K::two;
        return kStatusOk;
    }
    *out = (p * single_power_of_two(k + 60 + 127)) * K::two_m60;
    // e^x is never a float here, so the subnormal result is an inexact tiny one; the last
    // scaling happens to be exact for some x and would then raise no underflow flag.
    platform::opaque(platform::opaque(K::eps) * K::eps);
    return kStatusUnderflow;
}

// What levels 2 and 0 share: blocking, special-lane test and quiet range mode.
template <class K, uint32_t Level, int32_t StridedBlock>
struct SinglePrecisionLevel {
    static constexpr uint32_t record = 13, level = Level;
    static constexpr uint32_t unit_block = 32;
    static constexpr int32_t strided_block = StridedBlock;
    static __m256 special(__m256 x) { return beyond_vector_bound<K>(x); }
    static uint32_t settle_in_vector(uint32_t mode, __m256 x, __m256& y, uint32_t lanes) {
        return settle_quiet_range<K>(mode, x, y, lanes);
    }
};

struct ExpLevel2 : SinglePrecisionLevel<exp_a2, 2, 8> {
    static inline char name[] = "vecmath_exp_a2";
    static __m256 eval(__m256 x) {
        using K = exp_a2;
        x = ordinary_lanes_only(x, special(x));
        const __m256 u = _mm256_fmadd_ps(x, splat(K::L), splat(K::S));
        const __m256 k = _mm256_sub_ps(u, splat(K::S));
        const __m256 r = _mm256_fnmadd_ps(k, splat(K::C), x);
        const __m256 p = horner(r, splat(K::c3), splat(K::c2), splat(K::c1), splat(K::c0));
        return scale_by_two_to_k(p, u);
    }
    static int32_t special_value(const float* in, float* out) { return exp_f32_a2_special(in, out); }
};

struct ExpLevel0 : SinglePrecisionLevel<exp_a0, 0, 32> {
    static inline char name[] = "vecmath_exp_a0";
    static __m256 eval(__m256 x) {
        using K = exp_a0;
        x = ordinary_lanes_only(x, special(x));
        const __m256 u = _mm256_fmadd_ps(x, splat(K::L), splat(K::S));
        const __m256 k = _mm256_sub_ps(u, splat(K::S));
        const __m256 r = _mm256_fnmadd_ps(k, splat(K::C2), _mm256_fnmadd_ps(k, splat(K::C1), x));
        const __m256 p = horner(r, splat(K::c5), splat(K::c4), splat(K::c3), splat(K::c2),
                                splat(K::c1), splat(K::c0));
        return scale_by_two_to_k(p, u);
    }
    static int32_t special_value(const float* in, float* out) { return exp_f32_a0_special(in, out); }
};

// ---- level 1 -------------------------------------------------------------------------------

struct ExpLevel1 {
    static constexpr uint32_t record = 13, level = 1;
    static constexpr uint32_t unit_block = 32;
    static constexpr int32_t strided_block = 8;
    static inline char name[] = "vecmath_exp_a1";

    // bits(u) = bits(S4) + k: j = k mod 4 in bits 0-1, which is all the in-lane permutation
    // reads of its index, and 127 + m in bits 2-10, which the shift by 21 moves into the
    // exponent field. t = 2^m hi is exact; hi (1 + lo) (1 + r + ...) = t (1 + q) to about 2^-28
    // before the one rounding of the last fused multiply-add.
    static __m256 eval(__m256 x) {
        using K = exp_a1;
        const __m256 rounds_to_one = _mm256_cmp_ps(magnitude(x), splat(K::T_one), _CMP_LT_OQ);
        x = ordinary_lanes_only(x, _mm256_or_ps(special(x), rounds_to_one));
        const __m256 u = _mm256_fmadd_ps(x, splat(K::L4), splat(K::S4));
        const __m256 k = _mm256_sub_ps(u, splat(K::S4));
        const __m256 r = _mm256_fnmadd_ps(k, splat(K::C2), _mm256_fnmadd_ps(k, splat(K::C1), x));
        const __m256i index = _mm256_castps_si256(u);
        const __m256 hi = _mm256_permutevar_ps(_mm256_load_ps(tables::exp_a1_vector_table[0]), index);
        const __m256 lo = _mm256_permutevar_ps(_mm256_load_ps(tables::exp_a1_vector_table[1]), index);
        const __m256 two_to_m = _mm256_castsi256_ps(
            _mm256_and_si256(_mm256_slli_epi32(index, 21), _mm256_set1_epi32(kExponentField)));
        const __m256 r2 = _mm256_mul_ps(r, r);
        const __m256 w = _mm256_fmadd_ps(horner(r, splat(K::a4), splat(K::a3), splat(K::a2)), r2, lo);
        const __m256 q = _mm256_add_ps(r, w);
        const __m256 t = _mm256_mul_ps(two_to_m, hi);
        return _mm256_fmadd_ps(q, t, t);
    }
    static __m256 magnitude(__m256 x) {
        return _mm256_and_ps(x, _mm256_castsi256_ps(_mm256_set1_epi32(kMagnitudeMask)));
    }
    // |x| > T1 or NaN: the unordered comparison is true unless |x| <= T1.
    static __m256 special(__m256 x) {
        return _mm256_cmp_ps(magnitude(x), splat(exp_a1::T1), _CMP_NLE_UQ);
    }
    static uint32_t settle_in_vector(uint32_t mode, __m256 x, __m256& y, uint32_t lanes) {
        return settle_quiet_range<exp_a1>(mode, x, y, lanes);
    }
    static int32_t special_value(const float* in, float* out) { return exp_f32_a1_special(in, out); }
};

}  // namespace
}  // namespace vecmath

VECMATH_DEFINE_KERNELS(exp_f32_a2, vecmath::ExpLevel2)
VECMATH_DEFINE_KERNELS(exp_f32_a0, vecmath::ExpLevel0)
VECMATH_DEFINE_KERNELS(exp_f32_a1, vecmath::ExpLevel1)

extern "C" int32_t exp_f32_a2_special(const float* in, float* out) {
    return vecmath::single_precision_exp<vecmath::tables::exp_a2>(in, out);
}

extern "C" int32_t exp_f32_a0_special(const float* in, float* out) {
    return vecmath::single_precision_exp<vecmath::tables::exp_a0>(in, out);
}

// The scalar routine of level 1, a complete exponential in double precision:
// x = (64m + j) ln2/64 + r, e^x = 2^m hi_j (1 + lo_j) (1 + q) with q = e^r - 1 to about 2^-60,
// so the double result carries some 30 bits beyond the single's and rounds once to single.
// A subnormal result would be rounded twice by forming 2^m (...) in double and then converting;
// instead the sum is formed 2^60 higher as a head v, short enough to be exact, and a tail, and
// only their scaled sum is rounded into the subnormal range.
extern "C" int32_t exp_f32_a1_special(const float* in, float* out) {
    using vecmath::fused;
    using vecmath::horner;
    using K = vecmath::tables::exp_a1;
    namespace platform = vecmath::platform;
    const float x = *in;
    if (vecmath::is_non_finite(x)) {
        *out = vecmath::non_finite_exp(x);
        return vecmath::kStatusOk;
    }
    const double d = x;
    if (((vecmath::bits(x) >> 23) & 0xFF) <= 74) {  // |x| < 2^-52, zeros and subnormals
        *out = static_cast<float>(d + K::one);
        return vecmath::kStatusOk;
    }
    if (d > K::T_over) {
        *out = static_cast<float>(platform::opaque(K::H) * platform::opaque(K::H));
        return vecmath::kStatusOverflow;
    }
    if (d < K::T_under) {
        *out = static_cast<float>(platform::opaque(K::eps) * platform::opaque(K::eps));
        return vecmath::kStatusUnderflow;
    }
    const double g = d * K::L64 + K::S64;
    const uint32_t k = static_cast<uint32_t>(vecmath::bits(g));
    const uint32_t j = k & 63;
    const uint32_t m = k >> 6;  // only m mod 2048 is used
    const double kf = g - K::S64;
    const double r = fused(-kf, K::C2_64, fused(-kf, K::C1_64, d));
    const double p = horner(r, K::e4, K::e3, K::e2, K::e1, K::e0);
    const double q = fused(p * r, r, r);
    const double hi = vecmath::tables::exp_a1_scalar_table[2 * j];
    const double lo = vecmath::tables::exp_a1_scalar_table[2 * j + 1];
    const double w = (q + lo) * hi;
    if (d >= K::T_den) {
        *out = static_cast<float>((w + hi) * vecmath::double_power_of_two(m + 1023));
        return vecmath::kStatusOk;
    }
    const double s = vecmath::double_power_of_two(m + 60 + 1023);
    const double b = w * s;
    const double a = s * hi;
    const double sum = b + a;
    const double err = (a - sum) + b;
    const double v = (sum + sum * K::K) - sum * K::K;
    const double tail = (sum - v) + err;
    *out = static_cast<float>(v * K::two_m60 + tail * K::two_m60);
    return vecmath::kStatusUnderflow;
}
