// hypot(x, y) = sqrt(x^2 + y^2), without the overflow and underflow of the squares. With h and l
// the larger and the smaller magnitude, every level first takes l' = max(l, 2^-13 h): a smaller l
// moves the result less than 2^-27 h, so the correctly rounded result is h itself (levels 0 and 2
// return h there, which also makes hypot(x, 0) = |x| exact), and l'^2 cannot underflow.
//
// Ordinary lanes (h in [2^-50, 2^60], level 1 [2^-37, 2^60]: every square below stays normal,
// and at level 1 their exact rounding errors too), in single precision, with y the processor's
// approximation of 1/sqrt(s) (relative error 1.5 2^-12):
//   level 2   s = fma(h, h, l' l'), s y
//   level 0   sqrt(fma(h, h, l' l'))
//   level 1   s_hi + s_lo = h^2 + l'^2 exactly (both squares split by fused multiply-adds, one
//             fast two-sum); r1 = r0 (1 - t/2 + 3t^2/8) with r0 = s_hi y, t = r0 y - 1, the
//             square root of s_hi within 2^-25 relative (the series' error is O(t^3)); then one
//             step on the exact residual, r1 + (s_hi - r1^2 + s_lo) y / 2, rounded once: no
//             square root instruction, whose throughput would bound the level
// Other finite lanes are settled in the vector by the wide formulas: levels 0 and 2 scale by the
// exponent of h (h' = h 2^-e in [1, 2), l' = max(l, 2^-40 h) 2^-e, every product exact) and take
// sqrt(fma(h', h', l' l')) 2^e, for h in [2^-86, 2^127); level 1 computes in double (the squares
// exact, the sum and the root rounded once each, then the rounding to single), for h below
// 2^127. What remains (h of 2^127 or more, where the result may overflow, infinities and NaNs, and
// at levels 0 and 2 h below 2^-86) goes to one routine for all levels, which computes as level 1
// does: an infinity gives +inf even beside a NaN, a NaN otherwise NaN, a true value beyond the
// largest float +inf with an overflow report. A subnormal result raises underflow when inexact,
// without a report.
//
// Measured against MPFR over 3 10^7 sampled pairs (vecmath-ulp --pairs, Xeon): level 1 0.500 ULP
// at (3633885.5, 1.5397798e+09), level 0 0.935 ULP at (1.0236605e+13, 9.9500792e+12), level 2
// relative 3.25e-4 (2^-11.6) at (-2.4877333e+16, 5.7578277e+17).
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

// The magnitudes with the lanes outside [lo, hi] (by the larger one's pattern) replaced by 1, on
// which every formula here raises no flag.
inline Magnitudes within(__m256 a, __m256 b, int32_t lo, int32_t hi) {
    const Magnitudes m = magnitudes(a, b);
    const __m256 outside = pattern_outside(m.large, lo, hi);
    return {_mm256_blendv_ps(m.large, splat(1.0f), outside), _mm256_blendv_ps(m.small, splat(1.0f), outside)};
}

// The wide formulas, for the lanes the ordinary ones leave.
inline __m256 scaled_hypot(__m256 a, __m256 b) {
    const Magnitudes m = within(a, b, pattern(0x1p-86f), pattern(0x1p127f) - 1);
    // 2^e and 2^-e (biased exponents E and 254 - E, both normal for E in [41, 253]).
    const __m256i exponent = _mm256_and_si256(as_int(m.large), splat(kExponentField));
    const __m256 scale = as_float(_mm256_sub_epi32(splat(pattern(0x1p127f)), exponent));
    const __m256 h = _mm256_mul_ps(m.large, scale);
    const __m256 l = _mm256_mul_ps(_mm256_max_ps(m.small, _mm256_mul_ps(m.large, splat(0x1p-40f))), scale);
    return _mm256_mul_ps(_mm256_sqrt_ps(_mm256_fmadd_ps(h, h, _mm256_mul_ps(l, l))), as_float(exponent));
}

inline __m256 double_hypot(__m256 a, __m256 b) {
    const Magnitudes m = within(a, b, 0, pattern(0x1p127f) - 1);
    const Doubles x = widen(m.large), y = widen(m.small);
    const auto root = [](__m256d p, __m256d q) {
        return _mm256_sqrt_pd(_mm256_fmadd_pd(p, p, _mm256_mul_pd(q, q)));
    };
    return narrow({root(x.low, y.low), root(x.high, y.high)});
}

template <Level L>
struct Hypot : KernelLevel<Function::hypot, L> {
    static constexpr int32_t kLow = pattern(L == Level::accurate ? 0x1p-37f : 0x1p-50f);
    static constexpr int32_t kHigh = pattern(0x1p60f);

    static __m256 special(__m256 a, __m256 b) {
        return pattern_outside(magnitudes(a, b).large, kLow, kHigh);
    }

    static __m256 eval(__m256 a, __m256 b) {
        const Magnitudes m = within(a, b, kLow, kHigh);
        const __m256 h = m.large;
        const __m256 floor = _mm256_mul_ps(h, splat(0x1p-13f));
        const __m256 l = _mm256_max_ps(m.small, floor);
        const __m256 negligible = compare_quiet<_CMP_LE_OQ>(m.small, floor);
        if constexpr (L == Level::accurate) {
            // s_hi + s_lo = h^2 + l^2 exactly: p + pe, q + qe, then p + q by a fast two-sum (p >= q).
            const __m256 p = _mm256_mul_ps(h, h), pe = _mm256_fmsub_ps(h, h, p);
            const __m256 q = _mm256_mul_ps(l, l), qe = _mm256_fmsub_ps(l, l, q);
            const __m256 s_hi = _mm256_add_ps(p, q);
            const __m256 s_lo = _mm256_add_ps(_mm256_sub_ps(q, _mm256_sub_ps(s_hi, p)), _mm256_add_ps(pe, qe));
            const __m256 y = _mm256_rsqrt_ps(s_hi);
            const __m256 r1 = root_from_estimate(s_hi, y);
            const __m256 residual = _mm256_add_ps(_mm256_fnmadd_ps(r1, r1, s_hi), s_lo);
            return _mm256_fmadd_ps(residual, _mm256_mul_ps(y, splat(0.5f)), r1);
        } else {
            const __m256 s = _mm256_fmadd_ps(h, h, _mm256_mul_ps(l, l));
            const __m256 root = L == Level::fast ? _mm256_mul_ps(s, _mm256_rsqrt_ps(s)) : _mm256_sqrt_ps(s);
            return _mm256_blendv_ps(root, h, negligible);
        }
    }

    static uint32_t settle_in_vector(uint32_t, __m256 a, __m256 b, __m256& y, uint32_t lanes) {
        const __m256 wide = L == Level::accurate ? double_hypot(a, b) : scaled_hypot(a, b);
        const int32_t lo = L == Level::accurate ? 0 : pattern(0x1p-86f);
        const __m256 left = pattern_outside(magnitudes(a, b).large, lo, pattern(0x1p127f) - 1);
        // Only the selected lanes take the wide formula's result: the others keep their own.
        const __m256i bit = _mm256_setr_epi32(1, 2, 4, 8, 16, 32, 64, 128);
        const __m256 selected = as_float(_mm256_cmpeq_epi32(_mm256_and_si256(splat(static_cast<int32_t>(lanes)), bit), bit));
        y = _mm256_blendv_ps(y, wide, _mm256_andnot_ps(left, selected));
        return lanes & static_cast<uint32_t>(_mm256_movemask_ps(left));
    }

    static int32_t special_value(const float* a, const float* b, float* out) {
        return hypot_special(a, b, out);
    }

private:
    // sqrt(s) from y ~ 1/sqrt(s): r0 = s y, t = r0 y - 1 = (1 + eps)^2 - 1, and
    // r0 (1 + t)^(-1/2) ~ r0 (1 - t/2 + 3t^2/8).
    static __m256 root_from_estimate(__m256 s, __m256 y) {
        const __m256 r0 = _mm256_mul_ps(s, y);
        const __m256 t = _mm256_fmsub_ps(r0, y, splat(1.0f));
        const __m256 series = _mm256_mul_ps(t, _mm256_fmadd_ps(t, splat(0.375f), splat(-0.5f)));
        return _mm256_fmadd_ps(r0, series, r0);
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
