// Square root from the approximate reciprocal square root y0 (relative error at most
// 1.5 * 2^-12), without a square-root or division instruction:
//   level 2: r = x y0
//   level 0: s = x y0, s_err = x y0 - s (exact), eps = s y0 - 1;
//            r = s + (s_err - s eps)/2                                  (one Newton step)
//   level 1: s = x y0, s_err = x y0 - s (exact), e = (s y0 - 1) + s_err y0 = x y0^2 - 1;
//            r = s + (s_err + s e (c1 + c2 e))        (s + s_err = x y0, times (1 + e)^(-1/2))
// Every step marked by a subtraction or a sum of a product is one fused multiply-add. Level 0's
// Newton step is r = s + (y0/2)(x - s^2) written as y0 (x - s^2) = s_err - s eps: every term
// scales with sqrt(x) or with 1, none with x itself, so that for the smallest normal x no
// residual falls below the normal range, where it would raise underflow or denormal-operand
// flags with a normal result and be lost under the flush mode. Level 1 carries the exact
// residual e of the seed through a polynomial instead of a second step; its only rounding of
// size is the last addition, so it is correctly rounded but in the rarest cases. Lanes that are
// not positive normal numbers go to a scalar routine working in double precision.
#include <immintrin.h>

#include <cmath>

#include "frame/traverse.h"
#include "kernels/kernels.h"
#include "kernels/roots/roots_common.h"
#include "tables/roots_tables.h"

namespace vecmath {
namespace {

using namespace roots;

constexpr float kHalf = 0.5f;

// The approximation, made an all-ones quiet NaN in special lanes: the formulas then carry a NaN
// there without raising anything (0 * inf for a zero or infinite x would raise invalid).
inline __m256 quiet_seed(__m256 x) {
    return _mm256_or_ps(_mm256_rsqrt_ps(x), outside_positive_normals(as_int(x)));
}

template <uint32_t Level, uint32_t StridedBlock>
struct SqrtKernel : Kernel<9, Level, 32, StridedBlock> {
    static __m256 special(__m256 x) { return outside_positive_normals(as_int(x)); }
};

struct SqrtFast : SqrtKernel<2, 4> {
    static inline char name[] = "vecmath_sqrt_a2";
    static __m256 eval(__m256 x) { return _mm256_mul_ps(x, quiet_seed(x)); }
    static int32_t special_value(const float* in, float* out) { return sqrt_f32_a2_special(in, out); }
};

struct SqrtBalanced : SqrtKernel<0, 4> {
    static inline char name[] = "vecmath_sqrt_a0";
    static __m256 eval(__m256 x) {
        const __m256 y0 = quiet_seed(x);
        const __m256 s = _mm256_mul_ps(x, y0);
        const __m256 s_err = _mm256_fmsub_ps(x, y0, s);
        const __m256 eps = _mm256_fmsub_ps(s, y0, splat(1.0f));
        const __m256 t = _mm256_fnmadd_ps(s, eps, s_err);
        return _mm256_fmadd_ps(t, splat(kHalf), s);
    }
    static int32_t special_value(const float* in, float* out) { return sqrt_f32_a0_special(in, out); }
};

struct SqrtAccurate : SqrtKernel<1, 16> {
    static inline char name[] = "vecmath_sqrt_a1";
    static __m256 eval(__m256 x) {
        const __m256 y0 = quiet_seed(x);
        const __m256 s = _mm256_mul_ps(x, y0);
        const __m256 s_err = _mm256_fmsub_ps(x, y0, s);
        const __m256 e = _mm256_fmadd_ps(s_err, y0, _mm256_fmsub_ps(s, y0, splat(1.0f)));
        const __m256 q = _mm256_mul_ps(
            e, _mm256_fmadd_ps(e, splat(tables::sqrt_a1_c2), splat(tables::sqrt_a1_c1)));
        return _mm256_add_ps(s, _mm256_fmadd_ps(s, q, s_err));
    }
    static int32_t special_value(const float* in, float* out) { return sqrt_f32_a1_special(in, out); }
};

// The routine of every level, complete for any input. A positive finite x = m2 2^(E - p), with
// m2 in [1, 4) and E - p even, has sqrt(x) = sqrt(m2) 2^((E - p)/2). From the seed
// y0 ~ 1/sqrt(m2) of the interval of m2's 8 leading fraction bits (error about 2^-10), three
// coupled steps take g to sqrt(m2) and h to 1/(2 sqrt(m2)), each squaring the error; the residual
// m2 - g^2, formed exactly from a split g, corrects the last bit of g before one rounding to
// single.
inline int32_t square_root_special(const float* in, float* out, const double* seed,
                                   double split) {
    const float x = *in;
    const uint32_t b = bits(x);
    if ((b & 0x7F800000u) == 0x7F800000u) {
        if (b == 0xFF800000u) {  // -inf
            *out = static_cast<float>(platform::opaque(0.0) / platform::opaque(0.0));
            return 1;
        }
        *out = x + x;  // +inf, or the quieted NaN
        return 0;
    }
    double d = x;  // a subnormal reads as zero under the flush mode
    if (d == 0.0) {
        // The zero that d holds, with x's sign: under the flush mode a subnormal x gives a zero,
        // never itself.
        *out = static_cast<float>(platform::opaque(d));
        return 0;
    }
    if (b >> 31) {
        *out = static_cast<float>(platform::opaque(0.0) / platform::opaque(0.0));
        return 1;
    }
    int32_t k0 = 0;
    if ((b & 0x7F800000u) == 0) {  // subnormal: bring it up among the normal doubles' scale
        d *= power_of_two(200);
        k0 = 100;
    }
    const uint64_t db = bits(d);
    const int32_t e = static_cast<int32_t>(db >> 52) - 1023;
    const int32_t p = e & 1;
    const double m = double_from_bits((db & 0x000FFFFFFFFFFFFFull) | 0x3FF0000000000000ull);
    const double m2 = p ? 2.0 * m : m;
    const double y0 = seed[256 * p + static_cast<int32_t>((db >> 44) & 0xFF)];
    double g = m2 * y0;
    double h = 0.5 * y0;
    for (int step = 0; step < 3; ++step) {
        const double rho = std::fma(-h, g, 0.5);
        g = std::fma(g, rho, g);
        h = std::fma(h, rho, h);
    }
    const Split gs = veltkamp(g, split);
    double delta = std::fma(-gs.hi, gs.hi, m2);
    delta = std::fma(-2.0 * gs.hi, gs.lo, delta);
    delta = std::fma(-gs.lo, gs.lo, delta);
    g = std::fma(h, delta, g);
    *out = static_cast<float>(g * power_of_two((e - p) / 2 - k0));
    return 0;
}

}  // namespace
}  // namespace vecmath

VECMATH_DEFINE_KERNELS(sqrt_f32_a2, vecmath::SqrtFast)
VECMATH_DEFINE_KERNELS(sqrt_f32_a0, vecmath::SqrtBalanced)
VECMATH_DEFINE_KERNELS(sqrt_f32_a1, vecmath::SqrtAccurate)

extern "C" int32_t sqrt_f32_a2_special(const float* in, float* out) {
    return vecmath::square_root_special(in, out, vecmath::tables::sqrt_a2_special_seed,
                                         vecmath::tables::sqrt_a2_special_split);
}
extern "C" int32_t sqrt_f32_a0_special(const float* in, float* out) {
    return vecmath::square_root_special(in, out, vecmath::tables::sqrt_a0_special_seed,
                                         vecmath::tables::sqrt_a0_special_split);
}
extern "C" int32_t sqrt_f32_a1_special(const float* in, float* out) {
    return vecmath::square_root_special(in, out, vecmath::tables::sqrt_a1_special_seed,
                                         vecmath::tables::sqrt_a1_special_split);
}
