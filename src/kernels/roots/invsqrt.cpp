// Reciprocal square root 1/sqrt(x) from the approximation y0 (relative error at most
// 1.5 * 2^-12):
//   level 1: the seed's residual e = y0^2 x - 1, formed almost exactly from s = x y0 and its
//            rounding error; r = y0 + y0 (e p(e)) with e p(e) the minimax cubic for
//            (1 + e)^(-1/2) - 1, so r = y0 (1 + e)^(-1/2) to third order.
//            (The residual is not taken as y0^2 x - 1 with y0 cut to 12 bits for an exact square:
//            for x above 2^126 that square is subnormal, losing bits under IEEE handling, raising
//            underflow, and flushed to zero under the flush mode. x y0 ~ sqrt(x) and its error
//            stay normal for every normal x.)
//   level 0: one Newton step, r = y0 (3 - x y0^2) / 2 as (x y0 y0 - 3) (-y0/2)
// The fast level is served by the level-0 kernel: its relative error is far inside the fast
// level's bound and it costs two operations fewer than level 1.
#include <immintrin.h>

#include <cmath>

#include "frame/traverse.h"
#include "kernels/common/kernel_level.h"
#include "kernels/common/polynomial.h"
#include "kernels/common/scalar.h"
#include "kernels/common/vector.h"
#include "kernels/kernels.h"
#include "tables/roots_tables.h"

namespace vecmath {
namespace {

// The approximation, an all-ones quiet NaN in special lanes: for a zero or infinite x the
// products would otherwise meet 0 * inf and raise invalid for a result that has no such
// exception.
inline __m256 quiet_seed(__m256 x) {
    return _mm256_or_ps(_mm256_rsqrt_ps(x), outside_positive_normals(x));
}

// The routine of every level, complete for any input. A positive finite x = l 2^(E - p), with
// l = m 2^p in [1, 4) and E - p even, has 1/sqrt(x) = 2^(-(E - p)/2) / sqrt(l). The seed
// y0 = 1/sqrt(l_j) of the nearest l_j = (1 + j/32) 2^p leaves a residual w = 1 - y0^2 l of at
// most 1/64, and 1/sqrt(l) = y0 (1 - w)^(-1/2) = y0 (1 + w/2 + w^2 Q(w)); the first two terms are
// summed exactly and their rounding error joins the smallest term.
template <class T>
int32_t reciprocal_square_root_special(const float* in, float* out) {
    const float x = *in;
    const uint32_t b = bits(x);
    if (is_non_finite(x)) {
        if (b == kMinusInfinity) {
            *out = platform::opaque(x) / platform::opaque(x);
            return kStatusDomain;
        }
        if (b == kPlusInfinity) {
            *out = static_cast<float>(0.0 / static_cast<double>(x));
            return kStatusOk;
        }
        *out = x / x;  // the quieted NaN
        return kStatusOk;
    }
    const double d = x;  // a subnormal reads as zero under the flush mode
    if (d < 0.0) {
        *out = invalid_nan();
        return kStatusDomain;
    }
    if (d == 0.0) {
        *out = pole(1.0, d);  // +-inf, raising divide-by-zero
        return kStatusSingularity;
    }
    const int32_t e = exponent_of(d);
    const int32_t p = e & 1;
    const double m = significand(d);
    const double l = p ? 2.0 * m : m;
    const int32_t j = static_cast<int32_t>(bits(m + T::special_shifter) & 0x3F);  // round(32 (m - 1))
    const double y0 = T::special_seed[j + 32 * p];
    const DoubleDouble ls = split(l, T::special_split);
    const double s = y0 * y0;
    const double w = std::fma(-s, ls.hi, 1.0) - s * ls.lo;
    const double q = horner(T::special_q, w);
    const Sum sum = fast_two_sum(y0, 0.5 * y0 * w);
    const double y = sum.sum + std::fma(y0 * w * w, q, sum.error);
    *out = static_cast<float>(y * double_power_of_two(-(e - p) / 2));
    return kStatusOk;
}

template <class T, Level L>
struct InvsqrtLevel : KernelLevel<Function::invsqrt, L> {
    static __m256 special(__m256 x) { return outside_positive_normals(x); }
    static int32_t special_value(const float* in, float* out) {
        return reciprocal_square_root_special<T>(in, out);
    }
};

struct InvsqrtAccurate : InvsqrtLevel<tables::invsqrt_a1, Level::accurate> {
    static __m256 eval(__m256 x) {
        using T = tables::invsqrt_a1;
        const __m256 y0 = quiet_seed(x);
        const __m256 s = _mm256_mul_ps(x, y0);
        const __m256 s_error = _mm256_fmsub_ps(x, y0, s);  // x y0 = s + s_error exactly
        const __m256 e = _mm256_fmadd_ps(y0, s_error, _mm256_fmsub_ps(y0, s, splat(1.0f)));
        return _mm256_fmadd_ps(y0, _mm256_mul_ps(e, horner<1>(T::c, e)), y0);
    }
};

struct InvsqrtBalanced : InvsqrtLevel<tables::invsqrt_a0, Level::balanced> {
    static __m256 eval(__m256 x) {
        using T = tables::invsqrt_a0;
        const __m256 y0 = quiet_seed(x);
        const __m256 h = _mm256_mul_ps(y0, splat(T::newton_b));
        const __m256 s = _mm256_mul_ps(x, y0);
        const __m256 e = _mm256_fmsub_ps(s, y0, splat(T::newton_a));
        return _mm256_mul_ps(e, h);
    }
};

}  // namespace
}  // namespace vecmath

VECMATH_DEFINE_KERNELS_AND_ROUTINE(invsqrt_f32_a1, vecmath::InvsqrtAccurate)
VECMATH_DEFINE_KERNELS_AND_ROUTINE(invsqrt_f32_a0, vecmath::InvsqrtBalanced)
