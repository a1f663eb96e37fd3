// e^x - 1 without cancellation. With x = k ln2 + r, k the nearest integer to x log2 e and
// |r| <= ln2/2,
//
//     e^x - 1 = 2^k (e^r - 1) + (2^k - 1),
//
// where e^r - 1 is a polynomial with r as a factor (no 1 to cancel: at k = 0 the result is the
// polynomial itself, with the full relative accuracy of r) and 2^k - 1 is exact for |k| <= 24
// (beyond, the result is dominated by 2^k or by -1 and the rounding of 2^k - 1 is harmless).
//
//   level 2   single, r = x - k C, e^r - 1 = r (1 + c1 r + c2 r^2 + c3 r^3)
//   level 0   single, r = (x - k C1) - k C2, a polynomial of degree 6
//   level 1   double, four lanes at a time: r = x - k ln2, e^r - 1 = r + r^2 P(r) with P of
//             degree 5, both terms combined in one fused multiply-add and rounded once to single
//
// The vector formulas serve 2^-25 <= |x| <= 126 ln2. Below, e^x - 1 rounds to x itself (zeros
// keep their sign); beyond, the result overflows or is -1 to single precision. Those lanes go to
// one double-precision routine for every level. Under quiet range mode the lanes beyond T_hi are
// settled in the vector instead (nothing underflows: the result tends to -1).
#include <immintrin.h>

#include <cmath>

#include "frame/platform.h"
#include "frame/traverse.h"
#include "kernels/common/exp_reduction.h"
#include "kernels/common/kernel_level.h"
#include "kernels/common/polynomial.h"
#include "kernels/common/quiet_range.h"
#include "kernels/common/scalar.h"
#include "kernels/common/scalar_core.h"
#include "kernels/common/vector.h"
#include "kernels/kernels.h"
#include "tables/expm1_tables.h"

namespace vecmath {
namespace {

// e^x - 1 for any single x. From |x| >= 2^-8 on, e^x by the double core minus 1 loses at most
// 8 of its some 50 bits; below, the core's own series of e^r - 1 on r = x.
int32_t expm1_special(const float* in, float* out) {
    using K = tables::expm1_special;
    const float x = *in;
    if (is_non_finite(x)) {
        *out = bits(x) == kMinusInfinity ? -1.0f : x * x;  // -1 exactly, +inf, or the NaN quieted
        return kStatusOk;
    }
    const double d = x;  // with denormals-are-zero a subnormal arrives as zero
    if (d == 0.0) {
        *out = std::copysign(0.0f, x);  // the zero (or the flushed subnormal) with its sign
        return kStatusOk;
    }
    if (d > K::T_over) {
        *out = static_cast<float>(platform::opaque(K::H) * platform::opaque(K::H));
        return kStatusOverflow;
    }
    if (d < K::T_far) {
        *out = static_cast<float>(platform::opaque(K::eps) - K::one);  // -1, inexact
        return kStatusOk;
    }
    if (std::fabs(d) < K::small) {
        *out = static_cast<float>(expm1_near_zero(d));
        // A subnormal x is its own result to double precision: the conversion is exact, but
        // e^x - 1 is not a float and the result is tiny.
        if ((bits(x) & 0x7F800000u) == 0) platform::opaque(platform::opaque(K::eps) * K::eps);
        return kStatusOk;
    }
    *out = static_cast<float>(exp2_double(d * K::log2_e) - K::one);
    return kStatusOk;
}

template <class K, Level L>
struct Expm1Frame : KernelLevel<Function::expm1, L> {
    // |x| outside [2^-25, 126 ln2] (zeros, infinities and NaNs included), on the pattern of |x|.
    static __m256 special(__m256 x) {
        return pattern_outside(magnitude(x), K::tiny, K::bound);
    }
    static uint32_t settle_in_vector(uint32_t mode, __m256 x, __m256& y, uint32_t lanes) {
        return settle_quiet_range<K>(mode, x, y, lanes);
    }
    static int32_t special_value(const float* in, float* out) { return expm1_special(in, out); }
};

template <class K, Level L>
struct Expm1Single : Expm1Frame<K, L> {
    static __m256 eval(__m256 x) {
        const __m256 ordinary = ordinary_lanes_only(x, Expm1Frame<K, L>::special(x));
        ExpReduction e;
        if constexpr (requires { K::C2; }) {
            e = reduce_exp(ordinary, K::L, K::S, K::C1, K::C2);
        } else {
            e = reduce_exp(ordinary, K::L, K::S, K::C);
        }
        const __m256 p = _mm256_mul_ps(e.r, horner(K::c, e.r));
        const __m256 two_to_k = scale_by_two_to_k(splat(1.0f), e.u);
        return _mm256_fmadd_ps(two_to_k, p, _mm256_sub_ps(two_to_k, splat(1.0f)));
    }
};

using Expm1Fast = Expm1Single<tables::expm1_a2, Level::fast>;
using Expm1Balanced = Expm1Single<tables::expm1_a0, Level::balanced>;

struct Expm1Accurate : Expm1Frame<tables::expm1_a1, Level::accurate> {
    using K = tables::expm1_a1;
    // Four lanes in double: the shifter 1.5 2^52 leaves k in the low bits of u, whose shift by
    // 52 puts it into the exponent field of 1.0.
    static __m256d four_lanes(__m256d x) {
        const __m256d s = _mm256_set1_pd(K::S);
        const __m256d u = _mm256_fmadd_pd(x, _mm256_set1_pd(K::L), s);
        const __m256d k = _mm256_sub_pd(u, s);
        const __m256d r = _mm256_fnmadd_pd(k, _mm256_set1_pd(K::C), x);
        const __m256d p = _mm256_fmadd_pd(_mm256_mul_pd(r, r), horner(K::p, r), r);
        const __m256d one = _mm256_set1_pd(1.0);
        const __m256d two_to_k = _mm256_castsi256_pd(_mm256_add_epi64(
            _mm256_slli_epi64(_mm256_castpd_si256(u), 52), _mm256_castpd_si256(one)));
        return _mm256_fmadd_pd(two_to_k, p, _mm256_sub_pd(two_to_k, one));
    }
    static __m256 eval(__m256 x) {
        const __m256 ordinary = ordinary_lanes_only(x, special(x));
        const __m128 low = _mm256_cvtpd_ps(four_lanes(_mm256_cvtps_pd(_mm256_castps256_ps128(ordinary))));
        const __m128 high = _mm256_cvtpd_ps(four_lanes(_mm256_cvtps_pd(_mm256_extractf128_ps(ordinary, 1))));
        return _mm256_set_m128(high, low);
    }
};

}  // namespace
}  // namespace vecmath

VECMATH_DEFINE_KERNELS_AND_ROUTINE(expm1_f32_a2, vecmath::Expm1Fast)
VECMATH_DEFINE_KERNELS_AND_ROUTINE(expm1_f32_a0, vecmath::Expm1Balanced)
VECMATH_DEFINE_KERNELS_AND_ROUTINE(expm1_f32_a1, vecmath::Expm1Accurate)
