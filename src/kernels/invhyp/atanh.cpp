// Inverse hyperbolic tangent:
//
//     atanh x = sign(x)/2 ln(1 + Q),   Q = 2|x|/(1 - |x|),
//
// the logarithm by the stage of log1p_pair.h (poly form with 4 and 8 coefficients at levels 2
// and 0, table form at level 1), with the same quotient and its tail at every level. 1 - a is
// held exactly as D + Dl; r, the processor's reciprocal estimate of D cut to 12 bits, and the
// head of 2a cut to 12 bits make qh = (2a)_h r exact; with e = 1 - r (D + Dl),
//     Q = 2a r / (1 - e) ~ 2a r (1 + e + e^2),
// whose e^3 left out is below 2^-30 (|e| < 2^-10.2).
//
// Below TT the result is x (arguments.h). The formula runs on |x| held within [TT, 1 - 2^-24],
// so that tiny lanes square nothing below the normal range and the special lanes (|x| >= 1 and
// NaNs) divide by nothing: the flags of a lane are those of its own result.
#include <immintrin.h>

#include <cmath>

#include "frame/bits.h"
#include "frame/platform.h"
#include "frame/traverse.h"
#include "kernels/common/kernel_level.h"
#include "kernels/common/scalar.h"
#include "kernels/common/vector.h"
#include "kernels/invhyp/arguments.h"
#include "kernels/invhyp/log1p_pair.h"
#include "kernels/kernels.h"
#include "tables/invhyp_tables.h"

namespace vecmath {
namespace {

template <class T, Level L>
struct AtanhLevel : KernelLevel<Function::atanh, L> {
    static __m256 eval(__m256 x) {
        const __m256 one = splat(T::one), mask = as_float(splat(T::MSKR));
        const __m256 a = magnitude(x);
        const __m256 held = held_within(a, T::TT, T::below_one);
        // 1 - a = d + dl exactly.
        const __m256 d = _mm256_sub_ps(one, held);
        const __m256 dl = _mm256_sub_ps(_mm256_sub_ps(one, d), held);
        const __m256 r = _mm256_and_ps(_mm256_rcp_ps(d), mask);
        __m256 e = _mm256_fnmadd_ps(r, d, one);
        e = _mm256_fnmadd_ps(dl, r, e);
        const __m256 y = _mm256_add_ps(held, held);
        const __m256 yh = _mm256_and_ps(y, mask);
        const __m256 qh = _mm256_mul_ps(yh, r);
        const __m256 ql = _mm256_mul_ps(r, _mm256_sub_ps(y, yh));
        const __m256 g = _mm256_fmadd_ps(e, e, e);
        // Q + Qlo = (qh + ql)(1 + e + e^2).
        const __m256 q_tail = _mm256_add_ps(_mm256_mul_ps(qh, g), _mm256_fmadd_ps(ql, g, ql));
        const __m256 q = _mm256_add_ps(qh, q_tail);
        const __m256 q_lo = _mm256_add_ps(q_tail, _mm256_sub_ps(qh, q));
        const __m256 l = log1p_pair<T>(q, q_lo);
        const __m256 half = _mm256_or_ps(splat(T::half), sign_of(x));
        return with_tiny_arguments<T>(x, a, _mm256_mul_ps(half, l));
    }
    // Not (|x| < 1), unordered: |x| >= 1 and NaNs.
    static __m256 special(__m256 x) {
        return compare_quiet<_CMP_NLT_UQ>(magnitude(x), splat(T::one));
    }
    // atanh(+-1) = x/0 = +-inf, raising divide-by-zero, with a singularity status; |x| > 1 and
    // +-inf give a NaN from inf * 0 or x * 0, raising invalid, with a domain status; a NaN comes
    // out quiet. The kernels send nothing else.
    static int32_t special_value(const float* in, float* out) {
        const float x = *in;
        const float zero = platform::opaque(T::Z0);
        if (std::isnan(x)) {
            *out = x * x;
            return kStatusOk;
        }
        if (is_non_finite(x)) {
            *out = x * zero;
            return kStatusDomain;
        }
        if ((bits(x) & kMagnitudeMask) == bits(T::one)) {
            *out = x / zero;
            return kStatusSingularity;
        }
        *out = platform::opaque(T::I0) * zero;
        return kStatusDomain;
    }
};

}  // namespace
}  // namespace vecmath

VECMATH_DEFINE_EVERY_LEVEL(VECMATH_DEFINE_KERNELS_AND_ROUTINE, atanh, AtanhLevel)
