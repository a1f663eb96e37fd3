// The exponential. Every level writes x = k ln2/N + r with k an integer and |r| <= ln2/(2N),
// so that e^x = 2^(k/N) e^r, and rebuilds the power of two from the bits of the rounded k:
//
//   level 2   N = 1   r = x - k C, e^r by a degree-3 polynomial, k added to its exponent field
//   level 0   N = 1   r = (x - k C1) - k C2, degree-5 polynomial, rebuilt as level 2
//   level 1   N = 4   k = 4m + j, 2^(j/4) = hi (1 + lo) from a 4-row table permuted in registers,
//                     e^r = 1 + r + a2 r^2 + a3 r^3 + a4 r^4, e^x = 2^m hi (1 + q) rounded once
//
// The vector formulas serve |x| <= 87.33654 (126 ln 2 rounded down), where the result stays
// between 2^-126 and 2^126. Larger magnitudes, infinities and NaNs go to a scalar routine that is
// a complete exponential of its own: single precision for levels 2 and 0, double precision with a
// 64-row table for level 1, which rounds subnormal results only once. Under quiet range mode the
// lanes beyond the overflow and underflow thresholds are settled in the vector instead.
#include <immintrin.h>

#include <cmath>

#include "frame/platform.h"
#include "frame/traverse.h"
#include "kernels/common/exp_reduction.h"
#include "kernels/common/kernel_level.h"
#include "kernels/common/polynomial.h"
#include "kernels/common/quiet_range.h"
#include "kernels/common/scalar.h"
#include "kernels/common/vector.h"
#include "kernels/kernels.h"
#include "tables/exp_tables.h"

namespace vecmath {
namespace {

using tables::exp_a0;
using tables::exp_a1;
using tables::exp_a2;

// e^(-inf) = +0 exactly; a NaN comes out quiet (x*x raises invalid for a signalling one) and
// +inf stays +inf, all without a status. -inf is told by its pattern: an ordered comparison
// would raise invalid on a quiet NaN.
inline float non_finite_exp(float x) { return bits(x) == kMinusInfinity ? 0.0f : x * x; }

// ---- levels 2 and 0 ------------------------------------------------------------------------

// |x| > 87.33654, on the bit pattern: infinities and NaNs have larger patterns than the bound.
template <class K>
inline __m256 beyond_vector_bound(__m256 x) {
    return as_float(_mm256_cmpgt_epi32(as_int(magnitude(x)), splat(K::bound)));
}

// The scalar routine of levels 2 and 0, each with its own constants: a complete single-precision
// exponential. Near T_over k reaches 128, whose power of two does not exist as a single, so the
// result is scaled by 2^127 and then by 2. Below T_den the result is subnormal: p is scaled by
// 2^(k+60), exactly, and the last multiplication by 2^-60 rounds into the subnormal range (that
// product, exact in double, rounded by below_normal unless the mode flushes).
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
    const float p = horner(K::b, r);
    if (x >= K::T_den) {
        *out = k < 128 ? p * single_power_of_two(k) : (p * single_power_of_two(k - 1)) * K::two;
        return kStatusOk;
    }
    const float q = p * single_power_of_two(k + 60);
    *out = flushing_to_zero() ? q * K::two_m60
                              : below_normal(static_cast<double>(q) * K::two_m60).value;
    // e^x is never a float here, so the subnormal result is an inexact tiny one; the last
    // scaling happens to be exact for some x and would then raise no underflow flag.
    platform::opaque(platform::opaque(K::eps) * K::eps);
    return kStatusUnderflow;
}

// What levels 2 and 0 share: blocking, special-lane test, quiet range mode and the routine.
template <class K, Level L>
struct SinglePrecisionLevel : KernelLevel<Function::exp, L> {
    static __m256 special(__m256 x) { return beyond_vector_bound<K>(x); }
    static uint32_t settle_in_vector(uint32_t mode, __m256 x, __m256& y, uint32_t lanes) {
        return settle_quiet_range<K>(mode, x, y, lanes);
    }
    static int32_t special_value(const float* in, float* out) {
        return single_precision_exp<K>(in, out);
    }
};

struct ExpLevel2 : SinglePrecisionLevel<exp_a2, Level::fast> {
    static __m256 eval(__m256 x) {
        using K = exp_a2;
        const ExpReduction e = reduce_exp(ordinary_lanes_only(x, special(x)), K::L, K::S, K::C);
        return scale_by_two_to_k(horner(K::c, e.r), e.u);
    }
};

struct ExpLevel0 : SinglePrecisionLevel<exp_a0, Level::balanced> {
    static __m256 eval(__m256 x) {
        using K = exp_a0;
        const ExpReduction e =
            reduce_exp(ordinary_lanes_only(x, special(x)), K::L, K::S, K::C1, K::C2);
        return scale_by_two_to_k(horner(K::c, e.r), e.u);
    }
};

// ---- level 1 -------------------------------------------------------------------------------

struct ExpLevel1 : KernelLevel<Function::exp, Level::accurate> {
    static __m256 eval(__m256 x) {
        using K = exp_a1;
        const ExpReduction e =
            reduce_exp(ordinary_lanes_only(x, special(x)), K::L4, K::S4, K::C1, K::C2);
        // 1 + r P(r) is formed before it meets r, so no intermediate falls below the normal
        // range for a tiny r (r^2 would, for |r| < 2^-63).
        const __m256 g = _mm256_fmadd_ps(horner<2>(K::a, e.r), e.r, splat(1.0f));
        return scale_by_quarter_table(K::vector_table, e.u, e.r, g);
    }
    // |x| > T1 or NaN: the unordered comparison is true unless |x| <= T1.
    static __m256 special(__m256 x) {
        return compare_quiet<_CMP_NLE_UQ>(magnitude(x), splat(exp_a1::T1));
    }
    static uint32_t settle_in_vector(uint32_t mode, __m256 x, __m256& y, uint32_t lanes) {
        return settle_quiet_range<exp_a1>(mode, x, y, lanes);
    }
    static int32_t special_value(const float* in, float* out);
};

// The scalar routine of level 1, a complete exponential in double precision:
// x = (64m + j) ln2/64 + r, e^x = 2^m hi_j (1 + lo_j) (1 + q) with q = e^r - 1 to about 2^-60,
// so the double result carries some 30 bits beyond the single's and rounds once to single.
// A subnormal result would be rounded twice by forming 2^m (...) in double and then converting;
// instead the sum is formed 2^60 higher as a head v, short enough to be exact, and a tail, and
// only their scaled sum is rounded into the subnormal range.
int32_t ExpLevel1::special_value(const float* in, float* out) {
    using K = exp_a1;
    const float x = *in;
    if (is_non_finite(x)) {
        *out = non_finite_exp(x);
        return kStatusOk;
    }
    const double d = x;
    if (((bits(x) >> 23) & 0xFF) <= 74) {  // |x| < 2^-52, zeros and subnormals
        *out = static_cast<float>(d + K::one);
        return kStatusOk;
    }
    if (d > K::T_over) {
        *out = static_cast<float>(platform::opaque(K::H) * platform::opaque(K::H));
        return kStatusOverflow;
    }
    if (d < K::T_under) {
        *out = static_cast<float>(platform::opaque(K::eps) * platform::opaque(K::eps));
        return kStatusUnderflow;
    }
    const double g = d * K::L64 + K::S64;
    const uint32_t k = static_cast<uint32_t>(bits(g));
    const uint32_t j = k & 63;
    const int32_t m = static_cast<int32_t>(k >> 6);  // only m mod 2048 is used
    const double kf = g - K::S64;
    const double r = std::fma(-kf, K::C2_64, std::fma(-kf, K::C1_64, d));
    const double q = std::fma(horner(K::e, r) * r, r, r);
    const double hi = K::scalar_table[2 * j];
    const double lo = K::scalar_table[2 * j + 1];
    const double w = (q + lo) * hi;
    if (d >= K::T_den) {
        *out = static_cast<float>((w + hi) * double_power_of_two(m));
        return kStatusOk;
    }
    const double s = double_power_of_two(m + 60);
    const Sum sum = fast_two_sum(s * hi, w * s);
    const double v = (sum.sum + sum.sum * K::K) - sum.sum * K::K;
    const double tail = (sum.sum - v) + sum.error;
    const double result = v * K::two_m60 + tail * K::two_m60;
    if (flushing_to_zero()) {
        *out = static_cast<float>(result);
        return kStatusUnderflow;
    }
    const BelowNormal rounded = below_normal(result);
    if (rounded.inexact) platform::opaque(platform::opaque(K::eps) * K::eps);
    *out = rounded.value;
    return kStatusUnderflow;
}

}  // namespace
}  // namespace vecmath

VECMATH_DEFINE_KERNELS_AND_ROUTINE(exp_f32_a2, vecmath::ExpLevel2)
VECMATH_DEFINE_KERNELS_AND_ROUTINE(exp_f32_a0, vecmath::ExpLevel0)
VECMATH_DEFINE_KERNELS_AND_ROUTINE(exp_f32_a1, vecmath::ExpLevel1)
