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
#include "kernels/common/kernel_level.h"
#include "kernels/common/polynomial.h"
#include "kernels/common/scalar.h"
#include "kernels/common/vector.h"
#include "kernels/kernels.h"
#include "tables/roots_tables.h"

namespace vecmath {
namespace {

constexpr float kHalf = 0.5f;

// The approximation, made an all-ones quiet NaN in special lanes: the formulas then carry a NaN
// there without raising anything (0 * inf for a zero or infinite x would raise invalid).
inline __m256 quiet_seed(__m256 x) {
    return _mm256_or_ps(_mm256_rsqrt_ps(x), outside_positive_normals(x));
}

// The routine of every level, complete for any input. A positive finite x = m2 2^(E - p), with
// m2 in [1, 4) and E - p even, has sqrt(x) = sqrt(m2) 2^((E - p)/2). From the seed
// y0 ~ 1/sqrt(m2) of the interval of m2's 8 leading fraction bits (error about 2^-10), three
// coupled steps take g to sqrt(m2) and h to 1/(2 sqrt(m2)), each squaring the error; the residual
// m2 - g^2, formed exactly from a split g, corrects the last bit of g before one rounding to
// single.
template <class T>
int32_t square_root_special(const float* in, float* out) {
    const float x = *in;
    const uint32_t b = bits(x);
    if (is_non_finite(x)) {
        if (b == kMinusInfinity) {
            *out = invalid_nan();
            return kStatusDomain;
        }
        *out = x + x;  // +inf, or the quieted NaN
        return kStatusOk;
    }
    double d = x;  // a subnormal reads as zero under the flush mode
    if (d == 0.0) {
        // The zero that d holds, with x's sign: under the flush mode a subnormal x gives a zero,
        // never itself.
        *out = static_cast<float>(platform::opaque(d));
        return kStatusOk;
    }
    if (b >> 31) {
        *out = invalid_nan();
        return kStatusDomain;
    }
    int32_t k0 = 0;
    if ((b & 0x7F800000u) == 0) {  // subnormal: bring it up among the normal doubles' scale
        d *= double_power_of_two(200);
        k0 = 100;
    }
    const int32_t e = exponent_of(d);
    const int32_t p = e & 1;
    const double m = significand(d);
    const double m2 = p ? 2.0 * m : m;
    const double y0 = T::special_seed[256 * p + static_cast<int32_t>((bits(d) >> 44) & 0xFF)];
    double g = m2 * y0;
    double h = 0.5 * y0;
    for (int step = 0; step < 3; ++step) {
        const double rho = std::fma(-h, g, 0.5);
        g = std::fma(g, rho, g);
        h = std::fma(h, rho, h);
    }
    const DoubleDouble gs = split(g, T::special_split);
    double delta = std::fma(-gs.hi, gs.hi, m2);
    delta = std::fma(-2.0 * gs.hi, gs.lo, delta);
    delta = std::fma(-gs.lo, gs.lo, delta);
    g = std::fma(h, delta, g);
    *out = static_cast<float>(g * double_power_of_two((e - p) / 2 - k0));
    return kStatusOk;
}

template <class T, Level L>
struct SqrtLevel : KernelLevel<Function::sqrt, L> {
    static __m256 special(__m256 x) { return outside_positive_normals(x); }
    static int32_t special_value(const float* in, float* out) {
        return square_root_special<T>(in, out);
    }
};

struct SqrtFast : SqrtLevel<tables::sqrt_a2, Level::fast> {
    static __m256 eval(__m256 x) { return _mm256_mul_ps(x, quiet_seed(x)); }
};

struct SqrtBalanced : SqrtLevel<tables::sqrt_a0, Level::balanced> {
    static __m256 eval(__m256 x) {
        const __m256 y0 = quiet_seed(x);
        const __m256 s = _mm256_mul_ps(x, y0);
        const __m256 s_err = _mm256_fmsub_ps(x, y0, s);
        const __m256 eps = _mm256_fmsub_ps(s, y0, splat(1.0f));
        const __m256 t = _mm256_fnmadd_ps(s, eps, s_err);
        return _mm256_fmadd_ps(t, splat(kHalf), s);
    }
};

struct SqrtAccurate : SqrtLevel<tables::sqrt_a1, Level::accurate> {
    static __m256 eval(__m256 x) {
        using T = tables::sqrt_a1;
        const __m256 y0 = quiet_seed(x);
        const __m256 s = _mm256_mul_ps(x, y0);
        const __m256 s_err = _mm256_fmsub_ps(x, y0, s);
        const __m256 e = _mm256_fmadd_ps(s_err, y0, _mm256_fmsub_ps(s, y0, splat(1.0f)));
        const __m256 q = _mm256_mul_ps(e, horner<1>(T::c, e));
        return _mm256_add_ps(s, _mm256_fmadd_ps(s, q, s_err));
    }
};

}  // namespace
}  // namespace vecmath

VECMATH_DEFINE_KERNELS_AND_ROUTINE(sqrt_f32_a2, vecmath::SqrtFast)
VECMATH_DEFINE_KERNELS_AND_ROUTINE(sqrt_f32_a0, vecmath::SqrtBalanced)
VECMATH_DEFINE_KERNELS_AND_ROUTINE(sqrt_f32_a1, vecmath::SqrtAccurate)
