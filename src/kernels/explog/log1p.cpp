// ln(1 + x) without losing x to the sum. The sum is formed with its rounding error,
// S + Sl = 1 + x exactly (S = max(1, x) + min(1, x), Sl what S lost), and S = 2^E m split as
// the natural logarithm does (2/3 <= m < 4/3, f = m - 1 exact):
//
//   levels 2, 0   the logarithm stage of the inverse hyperbolic functions (log1p_pair_poly):
//                 f' = f + Sl 2^-E, ln(1 + x) = E ln2 + f' + f'^2 P(f'), P of degree 3 and 7
//   level 1       with d = Sl 2^-E (|d| <= 2^-24), ln(1 + x) = E ln2 + ln(1 + f) + d/(1 + f):
//                 E ln2_hi + f is carried exactly, and ln2_lo E + f^2 P(f) + d (1 - f + f^2)
//                 (which misses d/(1 + f) by less than 2^-24 |f|^3 / (2/3)) are added to its
//                 rounding error
//
// The vector formulas serve -1 < x <= 2^64 with |x| >= 2^-25: below, ln(1 + x) rounds to x
// itself (and zeros keep their sign); beyond 2^64, the products of d would leave the normal range
// (and raise underflow or denormal flags that the result does not call for). The other
// lanes go to one double-precision routine for every level: a pole at -1 and a domain error below.
#include <immintrin.h>

#include <cmath>

#include "frame/platform.h"
#include "frame/traverse.h"
#include "kernels/common/kernel_level.h"
#include "kernels/common/polynomial.h"
#include "kernels/common/scalar.h"
#include "kernels/common/scalar_core.h"
#include "kernels/common/vector.h"
#include "kernels/explog/log_reduction.h"
#include "kernels/invhyp/log1p_pair.h"
#include "kernels/kernels.h"
#include "tables/log1p_tables.h"

namespace vecmath {
namespace {

int32_t log1p_special(const float* in, float* out) {
    const float x = *in;
    if (is_non_finite(x)) return non_finite_logarithm(x, out);
    const double d = x;  // with denormals-are-zero a subnormal arrives as zero
    if (d == 0.0) {
        *out = std::copysign(0.0f, x);  // the zero (or the flushed subnormal) with its sign
        return kStatusOk;
    }
    if (d > -1.0) {
        *out = static_cast<float>(log1p_double(d));
        // A subnormal x is its own result to double precision: the conversion is exact, but
        // ln(1 + x) is not a float and the result is tiny.
        if ((bits(x) & 0x7F800000u) == 0) platform::opaque(platform::opaque(1e-30f) * 1e-30f);
        return kStatusOk;
    }
    if (d == -1.0) {
        *out = pole(-1.0, 0.0);  // -inf, raising divide-by-zero
        return kStatusSingularity;
    }
    *out = invalid_nan();
    return kStatusDomain;
}

template <class T, Level L>
struct Log1pFrame : KernelLevel<Function::log1p, L> {
    // x <= -1, or |x| outside [2^-25, 2^64] on its pattern (NaNs and infinities above).
    static __m256 special(__m256 x) {
        return _mm256_or_ps(compare_quiet<_CMP_LE_OQ>(x, splat(T::minus_one)),
                            pattern_outside(magnitude(x), T::tiny, T::big));
    }
    static int32_t special_value(const float* in, float* out) { return log1p_special(in, out); }
};

// The special lanes get the formula on +0: on their own arguments it would raise flags their
// results do not have (invalid from inf - inf, for one).
template <class F>
inline __m256 ordinary_lanes_only(__m256 x) { return _mm256_andnot_ps(F::special(x), x); }

template <class T, Level L>
struct Log1pPoly : Log1pFrame<T, L> {
    static __m256 eval(__m256 x) {
        return log1p_pair<T>(ordinary_lanes_only<Log1pPoly>(x), _mm256_setzero_ps());
    }
};

using Log1pFast = Log1pPoly<tables::log1p_a2, Level::fast>;
using Log1pBalanced = Log1pPoly<tables::log1p_a0, Level::balanced>;

struct Log1pAccurate : Log1pFrame<tables::log1p_a1, Level::accurate> {
    using T = tables::log1p_a1;
    static __m256 eval(__m256 x) {
        const SumWithOne sum = sum_with_one<T>(ordinary_lanes_only<Log1pAccurate>(x));
        const __m256 sl = _mm256_add_ps(sum.lo, _mm256_sub_ps(sum.hi, sum.s));
        const ExponentMantissa s = split_exponent_mantissa(sum.s, T::split, T::mantissa_mask, T::one);
        const __m256 f = s.f;
        // d = Sl 2^-E, the power of two built in the exponent field.
        const __m256 scale = as_float(_mm256_sub_epi32(splat(std::bit_cast<int32_t>(T::one)),
                                                       _mm256_slli_epi32(s.exponent, 23)));
        const __m256 d = _mm256_mul_ps(sl, scale);
        const __m256 d_over_m = _mm256_fnmadd_ps(_mm256_mul_ps(d, f),
                                                 _mm256_sub_ps(splat(T::one), f), d);
        const __m256 small = _mm256_fmadd_ps(_mm256_mul_ps(f, horner(T::p, f)), f, d_over_m);
        const __m256 e = _mm256_cvtepi32_ps(s.exponent);
        const __m256 a = _mm256_mul_ps(e, splat(T::ln2_hi));
        const __m256 head = _mm256_add_ps(a, f);
        const __m256 head_error = _mm256_add_ps(_mm256_sub_ps(a, head), f);
        const __m256 b = _mm256_fmadd_ps(e, splat(T::ln2_lo), small);
        return _mm256_add_ps(head, _mm256_add_ps(head_error, b));
    }
};

}  // namespace
}  // namespace vecmath

VECMATH_DEFINE_KERNELS_AND_ROUTINE(log1p_f32_a2, vecmath::Log1pFast)
VECMATH_DEFINE_KERNELS_AND_ROUTINE(log1p_f32_a0, vecmath::Log1pBalanced)
VECMATH_DEFINE_KERNELS_AND_ROUTINE(log1p_f32_a1, vecmath::Log1pAccurate)
