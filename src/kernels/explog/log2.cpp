// Binary logarithm. With x = 2^E m, 2/3 <= m < 4/3 and f = m - 1 (both exact, the natural
// logarithm's split),
//
//   level 2   log2 x = E + f P(f),  P of degree 4, one fused multiply-add at the end
//   level 0   log2 x = E + f P(f),  P of degree 8, in pairs of powers
//   level 1   log2 x = E + f Lh + [f Ll + (f Lh - h) + f^2 Q(f)],  h = f Lh rounded,
//             1/ln2 = Lh + Ll, Q of degree 8; E + h is carried exactly (|E| >= 1 > |h| unless
//             E = 0) and everything small is added to its rounding error before the last sum.
//
// At a power of two f = 0: every level gives E exactly, without an inexact flag. Lanes that are
// not positive normal numbers go to one routine for every level: log2 of a subnormal by the
// double core, a pole at +-0 and a domain error below.
#include <immintrin.h>

#include "frame/platform.h"
#include "frame/traverse.h"
#include "kernels/common/kernel_level.h"
#include "kernels/common/polynomial.h"
#include "kernels/common/scalar.h"
#include "kernels/common/scalar_core.h"
#include "kernels/common/vector.h"
#include "kernels/explog/log_reduction.h"
#include "kernels/kernels.h"
#include "tables/log2_tables.h"

namespace vecmath {
namespace {

int32_t log2_special(const float* in, float* out) {
    const float x = *in;
    if (is_non_finite(x)) return non_finite_logarithm(x, out);
    const double d = x;  // with denormals-are-zero a subnormal arrives here as zero
    if (d > 0.0) {
        *out = static_cast<float>(log2_double(d));
        return kStatusOk;
    }
    if (d == platform::opaque(0.0)) {
        *out = pole(-1.0, 0.0);  // -inf, raising divide-by-zero
        return kStatusSingularity;
    }
    *out = invalid_nan();
    return kStatusDomain;
}

template <Level L>
struct Log2Frame : KernelLevel<Function::log2, L> {
    static __m256 special(__m256 x) { return outside_positive_normals(x); }
    static int32_t special_value(const float* in, float* out) { return log2_special(in, out); }
    // The special lanes get the formula on 1, which it computes exactly: on their own patterns it
    // would raise inexact, which the exact results at the subnormal powers of two do not have.
    static __m256 ordinary(__m256 x) { return _mm256_blendv_ps(x, splat(1.0f), special(x)); }
};

struct Log2Fast : Log2Frame<Level::fast> {
    using T = tables::log2_a2;
    static __m256 eval(__m256 x) {
        const ExponentMantissa s =
            split_exponent_mantissa(ordinary(x), T::split, T::mantissa_mask, T::one);
        return _mm256_fmadd_ps(horner(T::c, s.f), s.f, _mm256_cvtepi32_ps(s.exponent));
    }
};

struct Log2Balanced : Log2Frame<Level::balanced> {
    using T = tables::log2_a0;
    static __m256 eval(__m256 x) {
        const ExponentMantissa s =
            split_exponent_mantissa(ordinary(x), T::split, T::mantissa_mask, T::one);
        const __m256 f = s.f;
        const __m256 p = _mm256_fmadd_ps(f, horner_in_pairs<1>(T::c, f, _mm256_mul_ps(f, f)),
                                         splat(T::c[0]));
        return _mm256_fmadd_ps(p, f, _mm256_cvtepi32_ps(s.exponent));
    }
};

struct Log2Accurate : Log2Frame<Level::accurate> {
    using T = tables::log2_a1;
    static __m256 eval(__m256 x) {
        const ExponentMantissa s =
            split_exponent_mantissa(ordinary(x), T::split, T::mantissa_mask, T::one);
        const __m256 e = _mm256_cvtepi32_ps(s.exponent);
        const __m256 f = s.f;
        const __m256 f2 = _mm256_mul_ps(f, f);
        const __m256 q = _mm256_fmadd_ps(f, horner_in_pairs<1>(T::q, f, f2), splat(T::q[0]));
        const __m256 h = _mm256_mul_ps(f, splat(T::Lh));
        const __m256 h_error = _mm256_fmsub_ps(f, splat(T::Lh), h);
        const __m256 tail = _mm256_fmadd_ps(f2, q, _mm256_fmadd_ps(f, splat(T::Ll), h_error));
        const __m256 sum = _mm256_add_ps(e, h);
        const __m256 sum_error = _mm256_add_ps(_mm256_sub_ps(e, sum), h);
        return _mm256_add_ps(sum, _mm256_add_ps(sum_error, tail));
    }
};

}  // namespace
}  // namespace vecmath

VECMATH_DEFINE_KERNELS_AND_ROUTINE(log2_f32_a2, vecmath::Log2Fast)
VECMATH_DEFINE_KERNELS_AND_ROUTINE(log2_f32_a0, vecmath::Log2Balanced)
VECMATH_DEFINE_KERNELS_AND_ROUTINE(log2_f32_a1, vecmath::Log2Accurate)
