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
#include "kernels/kernels.h"
#include "kernels/roots/roots_common.h"
#include "tables/roots_tables.h"

namespace vecmath {
namespace {

using namespace roots;
namespace t = tables;

// The approximation, an all-ones quiet NaN in special lanes: for a zero or infinite x the
// products would otherwise meet 0 * inf and raise invalid for a result that has no such
// exception.
inline __m256 quiet_seed(__m256 x) {
    return _mm256_or_ps(_mm256_rsqrt_ps(x), outside_positive_normals(as_int(x)));
}

template <uint32_t Level, uint32_t StridedBlock>
struct InvsqrtKernel : Kernel<10, Level, 32, StridedBlock> {
    static __m256 special(__m256 x) { return outside_positive_normals(as_int(x)); }
};

struct InvsqrtAccurate : InvsqrtKernel<1, 8> {
    static inline char name[] = "vecmath_invsqrt_a1";
    static __m256 eval(__m256 x) {
        const __m256 y0 = quiet_seed(x);
        const __m256 s = _mm256_mul_ps(x, y0);
        const __m256 s_error = _mm256_fmsub_ps(x, y0, s);  // x y0 = s + s_error exactly
        const __m256 e = _mm256_fmadd_ps(y0, s_error, _mm256_fmsub_ps(y0, s, splat(1.0f)));
        const __m256 p = _mm256_fmadd_ps(_mm256_fmadd_ps(splat(t::invsqrt_a1_c3), e,
                                                         splat(t::invsqrt_a1_c2)),
                                         e, splat(t::invsqrt_a1_c1));
        return _mm256_fmadd_ps(y0, _mm256_mul_ps(e, p), y0);
    }
    static int32_t special_value(const float* in, float* out) { return invsqrt_f32_a1_special(in, out); }
};

struct InvsqrtBalanced : InvsqrtKernel<0, 4> {
    static inline char name[] = "vecmath_invsqrt_a0";
    static __m256 eval(__m256 x) {
        const __m256 y0 = quiet_seed(x);
        const __m256 h = _mm256_mul_ps(y0, splat(t::invsqrt_a0_newton_b));
        const __m256 s = _mm256_mul_ps(x, y0);
        const __m256 e = _mm256_fmsub_ps(s, y0, splat(t::invsqrt_a0_newton_a));
        return _mm256_mul_ps(e, h);
    }
    static int32_t special_value(const float* in, float* out) { return invsqrt_f32_a0_special(in, out); }
};

struct InvsqrtConstants {
    const double* seed;  // 65 entries
    const double* q;     // 7 coefficients
    double shifter, split;
};

// The routine of every level, complete for any input. A positive finite x = l 2^(E - p), with
// l = m 2^p in [1, 4) and E - p even, has 1/sqrt(x) = 2^(-(E - p)/2) / sqrt(l). The seed
// y0 = 1/sqrt(l_j) of the nearest l_j = (1 + j/32) 2^p leaves a residual w = 1 - y0^2 l of at
// most 1/64, and 1/sqrt(l) = y0 (1 - w)^(-1/2) = y0 (1 + w/2 + w^2 Q(w)); the first two terms are
// summed exactly and their rounding error joins the smallest term.
inline int32_t reciprocal_square_root_special(const float* in, float* out,
                                              const InvsqrtConstants& c) {
    const float x = *in;
    const uint32_t b = bits(x);
    if ((b & 0x7F800000u) == 0x7F800000u) {
        if (b == 0xFF800000u) {  // -inf
            *out = platform::opaque(x) / platform::opaque(x);
            return 1;
        }
        if (b == 0x7F800000u) {
            *out = static_cast<float>(0.0 / static_cast<double>(x));
            return 0;
        }
        *out = x / x;  // the quieted NaN
        return 0;
    }
    const double d = x;  // a subnormal reads as zero under the flush mode
    if (d < 0.0) {
        *out = static_cast<float>(platform::opaque(0.0) / platform::opaque(0.0));
        return 1;
    }
    if (d == 0.0) {
        *out = static_cast<float>(1.0 / platform::opaque(d));  // +-inf, raising divide-by-zero
        return 2;
    }
    const uint64_t db = bits(d);
    const int32_t e = static_cast<int32_t>(db >> 52) - 1023;
    const int32_t p = e & 1;
    const double m = double_from_bits((db & 0x000FFFFFFFFFFFFFull) | 0x3FF0000000000000ull);
    const double l = p ? 2.0 * m : m;
    const int32_t j = static_cast<int32_t>(bits(m + c.shifter) & 0x3F);  // round(32 (m - 1))
    const double y0 = c.seed[j + 32 * p];
    const Split ls = veltkamp(l, c.split);
    const double s = y0 * y0;
    const double w = std::fma(-s, ls.hi, 1.0) - s * ls.lo;
    double q = c.q[6];
    for (int k = 5; k >= 0; --k) q = std::fma(q, w, c.q[k]);
    const double half_term = 0.5 * y0 * w;
    const double sum = y0 + half_term;
    const double sum_error = (y0 - sum) + half_term;
    const double y = sum + std::fma(y0 * w * w, q, sum_error);
    *out = static_cast<float>(y * power_of_two(-(e - p) / 2));
    return 0;
}

}  // namespace
}  // namespace vecmath

VECMATH_DEFINE_KERNELS(invsqrt_f32_a1, vecmath::InvsqrtAccurate)
VECMATH_DEFINE_KERNELS(invsqrt_f32_a0, vecmath::InvsqrtBalanced)

extern "C" int32_t invsqrt_f32_a1_special(const float* in, float* out) {
    namespace t = vecmath::tables;
    static constexpr vecmath::InvsqrtConstants c{t::invsqrt_a1_special_seed, t::invsqrt_a1_special_q,
                                                 t::invsqrt_a1_special_shifter,
                                                 t::invsqrt_a1_special_split};
    return vecmath::reciprocal_square_root_special(in, out, c);
}
extern "C" int32_t invsqrt_f32_a0_special(const float* in, float* out) {
    namespace t = vecmath::tables;
    static constexpr vecmath::InvsqrtConstants c{t::invsqrt_a0_special_seed, t::invsqrt_a0_special_q,
                                                 t::invsqrt_a0_special_shifter,
                                                 t::invsqrt_a0_special_split};
    return vecmath::reciprocal_square_root_special(in, out, c);
}
