// Natural logarithm. With x = 2^E m, 2/3 <= m < 4/3 and f = m - 1 (both exact),
//
//     ln x = E ln2 + f + f^2 P(f),    P minimax for (ln(1+f) - f)/f^2 on [-1/3, 1/3],
//
// with P of degree 3, 6 and 8 at levels 2, 0 and 1. Level 1 adds E ln2 in two parts, the tail
// first, so that the head's product is exact inside the last fused multiply-add.
//
// Lanes that are not positive normal numbers go to the scalar routine, which works in double:
// ln x = E ln2 - ln r_j + ln(l r_j), 1 <= l < 2, r_j ~ 1/(1 + j/64) the row nearest l, and
// ln(1 + t) = t + t^2 Q(t) for |t| <= 1/128; next to 1 it evaluates t + t^2 Q(t) on x - 1 itself.
#include <immintrin.h>

#include <cmath>
#include <cstdint>

#include "frame/platform.h"
#include "frame/traverse.h"
#include "kernels/common/kernel_level.h"
#include "kernels/common/polynomial.h"
#include "kernels/common/scalar.h"
#include "kernels/common/vector.h"
#include "kernels/explog/log_reduction.h"
#include "kernels/kernels.h"
#include "tables/ln_tables.h"

namespace vecmath {
namespace {

// The scalar routine of every level, on that level's constants.
template <class T>
int32_t ln_special(const float* in, float* out);

template <class T, Level L>
struct LnFormula : KernelLevel<Function::ln, L> {
    static __m256 eval(__m256 x) {
        const ExponentMantissa s = split_exponent_mantissa(x, T::split, T::mantissa_mask, T::one);
        const __m256 e = _mm256_cvtepi32_ps(s.exponent);
        const __m256 p = horner(T::p, s.f);
        const __m256 v = _mm256_fmadd_ps(_mm256_mul_ps(s.f, p), s.f, s.f);
        if constexpr (requires { T::ln2_lo; }) {
            return _mm256_fmadd_ps(e, splat(T::ln2_hi), _mm256_fmadd_ps(e, splat(T::ln2_lo), v));
        } else {
            return _mm256_fmadd_ps(e, splat(T::ln2), v);
        }
    }

    // Not a positive normal number: adding 2^23 to the pattern leaves [2^24, 2^31) exactly for
    // the patterns of the positive normals; zeros and subnormals stay below, negatives, infinity
    // and NaNs wrap to negative integers.
    static __m256 special(__m256 x) {
        const __m256i shifted = _mm256_add_epi32(as_int(x), splat(T::range_addend));
        return as_float(_mm256_cmpgt_epi32(splat(T::range_bound), shifted));
    }
    static int32_t special_value(const float* in, float* out) { return ln_special<T>(in, out); }
};

template <class T>
int32_t ln_special(const float* in, float* out) {
    const float x = *in;
    if (is_non_finite(x)) return non_finite_logarithm(x, out);
    const double d = x;  // with denormals-are-zero a subnormal arrives here as zero
    if (d > T::zero_d) {
        const double h = d - T::one_d;
        if (std::fabs(h) <= T::T_near) {
            *out = static_cast<float>(std::fma(h * h, horner(T::q, h), h));
            return kStatusOk;
        }
        const double l = significand(d);
        const double e = static_cast<double>(exponent_of(d));
        const uint32_t j = static_cast<uint32_t>(bits(l + T::S1)) & 0x7F;
        const tables::LnSpecialRow& row = T::special_table[j];
        const double a = std::fma(e, T::ln2_hi_d, row.a);
        const double b = std::fma(e, T::ln2_lo_d, row.b);
        const double l_hi = (l + T::S2) - T::S2;
        const double l_lo = l - l_hi;
        const double t_hi = std::fma(l_hi, row.r, -T::one_d);
        const double t_lo = row.r * l_lo;
        const double s = a + t_hi;
        const double t = t_hi + t_lo;
        const double b2 = t_lo + b;
        *out = static_cast<float>(s + std::fma(horner(T::q, t), t * t, b2));
        return kStatusOk;
    }
    if (d == platform::opaque(T::zero_d)) {
        *out = pole(-T::one_d, T::zero_d);  // -inf, raising divide-by-zero
        return kStatusSingularity;
    }
    *out = invalid_nan();
    return kStatusDomain;
}

}  // namespace
}  // namespace vecmath

VECMATH_DEFINE_EVERY_LEVEL(VECMATH_DEFINE_KERNELS_AND_ROUTINE, ln, LnFormula)
