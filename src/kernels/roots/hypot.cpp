// hypot(x, y) = sqrt(x^2 + y^2), without the overflow and underflow of the squares:
//
//   level 1   in double: the squares of singles are exact there and far inside its range
//             (2^256 at most, 2^-298 at least), so x^2 + y^2 is rounded once and the square root
//             once more before the rounding to single; only that last rounding overflows or
//             underflows, and only when the result does
//   level 0   in single, scaled by the exponent of the larger magnitude h: h' = h 2^-e in
//             [1, 2) and l' = max(l, h 2^-40) 2^-e (every product exact, l' >= 2^-40: a smaller
//             l changes h^2 + l^2 by less than 2^-80 relative, and its square would underflow),
//             then sqrt(fma(h', h', l' l')) 2^e
//   level 2   the same with s rsqrt(s) for the square root of s (relative error 1.5 2^-12 from
//             the approximation), and h itself where l' < 2^-12 (there h is the result within
//             2^-25, and hypot(x, 0) = |x| exactly)
//
// Special lanes: a larger magnitude of 2^127 or more (where the result may overflow; infinities
// and NaNs among them), and for levels 0 and 2 one below 2^-86 (where the scaling would leave the
// normal range; zeros among them). The routine computes them as level 1 does: an infinity gives
// +inf even beside a NaN, a NaN otherwise gives NaN, and a result beyond the single range +inf
// with an overflow report. A subnormal result raises underflow when inexact, without a report.
//
// Measured over 10^8 sampled pairs against MPFR (vecmath-ulp --pairs, Xeon): level 1 0.500 ULP at
// (-5.0612696e-26, 3.6517064e-28), level 0 0.951 ULP at (-5.6092633e-26, 5.6464439e-26), level 2
// relative 3.26e-4 (2^-11.6).
#include <immintrin.h>

#include <cmath>

#include "frame/traverse.h"
#include "kernels/common/kernel_level.h"
#include "kernels/common/scalar.h"
#include "kernels/common/vector.h"
#include "kernels/kernels.h"
#include "kernels/trig/reduction.h"

namespace vecmath {
namespace {

using trig::Doubles;
using trig::narrow;
using trig::pattern;
using trig::widen;

int32_t hypot_special(const float* a, const float* b, float* out) {
    const float x = *a, y = *b;
    if (std::isinf(x) || std::isinf(y)) {
        *out = std::fabs(std::isinf(x) ? x : y);
        return kStatusOk;
    }
    if (std::isnan(x) || std::isnan(y)) {
        *out = x + y;
        return kStatusOk;
    }
    const double wx = x, wy = y;
    *out = static_cast<float>(std::sqrt(wx * wx + wy * wy));
    return std::isinf(*out) ? kStatusOverflow : kStatusOk;
}

// The larger and the smaller magnitude of each lane, by their patterns (NaNs above infinities).
struct Magnitudes {
    __m256 large, small;
};

inline Magnitudes magnitudes(__m256 a, __m256 b) {
    const __m256i ma = as_int(magnitude(a)), mb = as_int(magnitude(b));
    return {as_float(_mm256_max_epi32(ma, mb)), as_float(_mm256_min_epi32(ma, mb))};
}

template <Level L>
struct Hypot : KernelLevel<Function::hypot, L> {
    static constexpr int32_t kLow = L == Level::accurate ? 0 : pattern(0x1p-86f);
    static constexpr int32_t kHigh = pattern(0x1p127f) - 1;

    static __m256 special(__m256 a, __m256 b) {
        return pattern_outside(magnitudes(a, b).large, kLow, kHigh);
    }

    static __m256 eval(__m256 a, __m256 b) {
        // The special lanes compute hypot(1, 1), which raises no flag their results lack.
        const __m256 selected = special(a, b);
        a = _mm256_blendv_ps(a, splat(1.0f), selected);
        b = _mm256_blendv_ps(b, splat(1.0f), selected);
        if constexpr (L == Level::accurate) {
            const Doubles x = widen(a), y = widen(b);
            const auto root = [](__m256d p, __m256d q) {
                return _mm256_sqrt_pd(_mm256_fmadd_pd(p, p, _mm256_mul_pd(q, q)));
            };
            return narrow({root(x.low, y.low), root(x.high, y.high)});
        } else {
            const Magnitudes m = magnitudes(a, b);
            const __m256i exponent = _mm256_and_si256(as_int(m.large), splat(kExponentField));
            // 2^e and 2^-e (biased exponents E and 254 - E, both normal for E in [41, 253]).
            const __m256 unscale = as_float(exponent);
            const __m256 scale = as_float(_mm256_sub_epi32(splat(pattern(0x1p127f)), exponent));
            const __m256 h = _mm256_mul_ps(m.large, scale);
            const __m256 floor = _mm256_mul_ps(m.large, splat(0x1p-40f));
            const __m256 l = _mm256_mul_ps(_mm256_max_ps(m.small, floor), scale);
            const __m256 s = _mm256_fmadd_ps(h, h, _mm256_mul_ps(l, l));
            if constexpr (L == Level::fast) {
                // Where l^2 lies below 2^-24 h^2 the result is h (hypot(x, 0) = |x| exactly),
                // which the approximate square root would miss.
                const __m256 root = _mm256_mul_ps(_mm256_mul_ps(s, _mm256_rsqrt_ps(s)), unscale);
                const __m256 negligible = compare_quiet<_CMP_LT_OQ>(l, splat(0x1p-12f));
                return _mm256_blendv_ps(root, m.large, negligible);
            } else {
                return _mm256_mul_ps(_mm256_sqrt_ps(s), unscale);
            }
        }
    }

    static int32_t special_value(const float* a, const float* b, float* out) {
        return hypot_special(a, b, out);
    }
};

}  // namespace
}  // namespace vecmath

VECMATH_DEFINE_TWO_INPUT_KERNELS(hypot_f32_a2, vecmath::Hypot<vecmath::Level::fast>)
VECMATH_DEFINE_TWO_INPUT_KERNELS(hypot_f32_a0, vecmath::Hypot<vecmath::Level::balanced>)
VECMATH_DEFINE_TWO_INPUT_KERNELS(hypot_f32_a1, vecmath::Hypot<vecmath::Level::accurate>)

extern "C" int32_t hypot_f32_special(const float* a, const float* b, float* out) {
    return vecmath::hypot_special(a, b, out);
}
