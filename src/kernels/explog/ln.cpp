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

#include <bit>
#include <cmath>
#include <cstdint>

#include "frame/platform.h"
#include "frame/traverse.h"
#include "kernels/explog/log_reduction.h"
#include "kernels/kernels.h"
#include "tables/ln_tables.h"
#include "vecmath.h"

namespace vecmath {
namespace {

template <class T, uint32_t Level, int32_t StridedBlock>
struct LnFormula {
    static constexpr uint32_t record = 14, level = Level;
    static constexpr uint32_t unit_block = 32;
    static constexpr int32_t strided_block = StridedBlock;

    static __m256 eval(__m256 x) {
        const ExponentMantissa s = split_exponent_mantissa(x, T::split, T::mantissa_mask, T::one);
        const __m256 e = _mm256_cvtepi32_ps(s.exponent);
        const __m256 p = horner(T::p, s.f);
        const __m256 v = _mm256_fmadd_ps(_mm256_mul_ps(s.f, p), s.f, s.f);
        if constexpr (requires { T::ln2_lo; }) {
            return _mm256_fmadd_ps(e, _mm256_set1_ps(T::ln2_hi),
                                   _mm256_fmadd_ps(e, _mm256_set1_ps(T::ln2_lo), v));
        } else {
            return _mm256_fmadd_ps(e, _mm256_set1_ps(T::ln2), v);
        }
    }

    // Not a positive normal number: adding 2^23 to the pattern leaves [2^24, 2^31) exactly for
    // the patterns of the positive normals; zeros and subnormals stay below, negatives, infinity
    // and NaNs wrap to negative integers.
    static __m256 special(__m256 x) {
        const __m256i shifted =
            _mm256_add_epi32(_mm256_castps_si256(x), _mm256_set1_epi32(T::range_addend));
        return _mm256_castsi256_ps(_mm256_cmpgt_epi32(_mm256_set1_epi32(T::range_bound), shifted));
    }
};

// The scalar routine of every level, on that level's constants.
template <class T>
int32_t ln_special(const float* in, float* out) {
    const float x = *in;
    const uint32_t bits = std::bit_cast<uint32_t>(x);
    if ((bits & 0x7F800000u) == 0x7F800000u) {
        if (bits == 0xFF800000u) {  // -inf
            const double zero = platform::opaque(T::zero_d);
            *out = static_cast<float>(zero / zero);
            return VECMATH_STATUS_DOMAIN;
        }
        *out = x * x;  // +inf, or the NaN quieted
        return VECMATH_STATUS_OK;
    }
    const double d = x;  // with denormals-are-zero a subnormal arrives here as zero
    if (d > T::zero_d) {
        const double h = d - T::one_d;
        if (std::fabs(h) <= T::T_near) {
            *out = static_cast<float>(std::fma(h * h, horner(T::q, h), h));
            return VECMATH_STATUS_OK;
        }
        const uint64_t dbits = std::bit_cast<uint64_t>(d);
        const double l = std::bit_cast<double>((dbits & 0x000FFFFFFFFFFFFFull) | 0x3FF0000000000000ull);
        const double e = static_cast<double>(static_cast<int32_t>(dbits >> 52) - 1023);
        const uint32_t j = static_cast<uint32_t>(std::bit_cast<uint64_t>(l + T::S1)) & 0x7F;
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
        return VECMATH_STATUS_OK;
    }
    const double zero = platform::opaque(T::zero_d);
    if (d == zero) {
        *out = static_cast<float>(-T::one_d / zero);  // -inf, raising divide-by-zero
        return VECMATH_STATUS_SINGULARITY;
    }
    *out = static_cast<float>(zero / zero);  // NaN, raising invalid
    return VECMATH_STATUS_DOMAIN;
}

struct LnFast : LnFormula<tables::ln_a2, 2, 8> {
    static inline char name[] = "vecmath_ln_a2";
    static int32_t special_value(const float* in, float* out) { return ln_f32_a2_special(in, out); }
};
struct LnBalanced : LnFormula<tables::ln_a0, 0, 8> {
    static inline char name[] = "vecmath_ln_a0";
    static int32_t special_value(const float* in, float* out) { return ln_f32_a0_special(in, out); }
};
struct LnAccurate : LnFormula<tables::ln_a1, 1, 32> {
    static inline char name[] = "vecmath_ln_a1";
    static int32_t special_value(const float* in, float* out) { return ln_f32_a1_special(in, out); }
};

}  // namespace
}  // namespace vecmath

VECMATH_DEFINE_KERNELS(ln_f32_a2, vecmath::LnFast)
VECMATH_DEFINE_KERNELS(ln_f32_a0, vecmath::LnBalanced)
VECMATH_DEFINE_KERNELS(ln_f32_a1, vecmath::LnAccurate)

extern "C" int32_t ln_f32_a2_special(const float* in, float* out) {
    return vecmath::ln_special<vecmath::tables::ln_a2>(in, out);
}
extern "C" int32_t ln_f32_a0_special(const float* in, float* out) {
    return vecmath::ln_special<vecmath::tables::ln_a0>(in, out);
}
extern "C" int32_t ln_f32_a1_special(const float* in, float* out) {
    return vecmath::ln_special<vecmath::tables::ln_a1>(in, out);
}
