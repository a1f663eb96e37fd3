// Arcsine, on the reduction of arcsine_reduction.h (a = |x|, v = a below 1/2, v = -W from it on):
//
//   level 2   (L pi/2 + v (1 + p(z))) with the sign of x
//   level 0   (L pi/2 + v + v z P(z)) with the sign of x
//   level 1   H + (-W z P(z) + T): pi/2 - W summed as H = P2H - sh with its rounding error and
//             the root's tail in T, so that the head is added last; below 1/2, a + a z P(z)
//             rounded once
//
// (L is 1 in the large lanes, a >= 1/2, and 0 elsewhere.) Special lanes: |x| > 1 and +-inf, whose
// routine returns a NaN with a domain status. A NaN is not special: the formula keeps it NaN.
// |x| = 1 is ordinary: its root is 0 and the result +-pi/2.
#include <immintrin.h>

#include <cmath>
#include <cstdint>

#include "frame/traverse.h"
#include "kernels/common/kernel_level.h"
#include "kernels/common/scalar.h"
#include "kernels/common/vector.h"
#include "kernels/invtrig/arcsine_reduction.h"
#include "kernels/kernels.h"
#include "tables/invtrig_tables.h"

namespace vecmath {
namespace {

// The routine of every level, on that level's constants: arcsine of any input in double
// precision, rounded once to single.
template <class T>
int32_t arcsine_routine(const float* in, float* out) {
    const float x = *in;
    if (is_non_finite(x)) return arcsine_of_non_finite(x, out);
    const double d = std::fabs(static_cast<double>(x));
    if (!(T::one >= d)) return outside_arcsine_domain(x, out);
    if (d >= T::half) {
        *out = rounded_with_sign_of(x, subtract_from(T::P2H, T::P2L, arccosine_root_series<T>(d)));
    } else if (d > T::T1) {
        *out = rounded_with_sign_of(x, arcsine_series<T>(d));
    } else if (d >= T::T2) {
        *out = static_cast<float>(with_sign_of(x, (d + T::one) * d));  // d, inexact
    } else {
        // Zeros and subnormals: the square in single underflows (a subnormal result is tiny and
        // inexact), and is +0 for a zero.
        *out = static_cast<float>(with_sign_of(x, static_cast<double>(x * x) + d));
    }
    return kStatusOk;
}

template <class K>
inline __m256 outside_domain(__m256 x) {
    return compare_quiet<_CMP_LT_OQ>(splat(K::bound), magnitude(x));
}

template <class K, class T, Level L>
struct AsinLevel : KernelLevel<Function::asin, L> {
    static __m256 special(__m256 x) { return outside_domain<K>(x); }
    static int32_t special_value(const float* in, float* out) {
        return arcsine_routine<T>(in, out);
    }

    static __m256 eval(__m256 x) {
        const __m256 a = magnitude_or_nan(x, special(x));
        const __m256 sign = sign_of(x);
        const ArcsineReduction s = reduce_arcsine<K>(a);
        const __m256 factor = odd_factor<K, L>(s.z);
        if constexpr (L == Level::accurate) {
            const RootHeadTail w = root_head_tail<K>(s);
            const __m256 p2h = splat(K::P2H);
            const __m256 H = _mm256_sub_ps(p2h, w.sh);
            const __m256 E = _mm256_sub_ps(w.sh, _mm256_sub_ps(p2h, H));  // H's error, negated
            const __m256 T_large = _mm256_sub_ps(_mm256_add_ps(splat(K::P2L), w.g), E);
            const __m256 mu = select(s.large, a, _mm256_sub_ps(w.g, w.sh));
            const __m256 head = _mm256_and_ps(s.large, H);
            const __m256 tail = select(s.large, a, T_large);
            return _mm256_xor_ps(_mm256_add_ps(head, _mm256_fmadd_ps(mu, factor, tail)), sign);
        } else {
            const __m256 v = select(s.large, a, root<K, L, RootSign::minus>(s));
            const __m256 t = _mm256_fmadd_ps(v, factor, v);
            return _mm256_xor_ps(_mm256_add_ps(_mm256_and_ps(s.large, splat(K::P2)), t), sign);
        }
    }
};

using AsinFast = AsinLevel<tables::asin_a2, tables::asin_a2_special, Level::fast>;
using AsinBalanced = AsinLevel<tables::asin_a0, tables::asin_a0_special, Level::balanced>;
using AsinAccurate = AsinLevel<tables::asin_a1, tables::asin_a1_special, Level::accurate>;

}  // namespace
}  // namespace vecmath

VECMATH_DEFINE_KERNELS_AND_ROUTINE(asin_f32_a2, vecmath::AsinFast)
VECMATH_DEFINE_KERNELS_AND_ROUTINE(asin_f32_a0, vecmath::AsinBalanced)
VECMATH_DEFINE_KERNELS_AND_ROUTINE(asin_f32_a1, vecmath::AsinAccurate)
