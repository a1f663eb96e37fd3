// Arccosine, on the reduction of arcsine_reduction.h (a = |x|, s = -a):
//
//   small lanes (a < 1/2):   pi/2 - x (1 + ...)
//   large lanes, x > 0:      W (1 + ...)
//   large lanes, x < 0:      pi - W (1 + ...)
//
// with (1 + ...) = 1 + p(z) at level 2 and 1 + z P(z) at levels 0 and 1. Levels 2 and 0 add the
// constant (pi/2, 0 or pi, one single each) last. Level 1 splits it into a head cH and a tail cL,
// adds the head to +-x or +-sh exactly (a sum and its rounding error E), and the tail, E and the
// root's tail -g inside the last fused multiply-add.
// Special lanes: |x| > 1, +-inf and NaNs, all finished by the routine. acos(1) = +0 and
// acos(-1) = pi come from the vector formula (a root of 0).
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

// The routine of every level, on that level's constants: arccosine of any input in double
// precision, rounded once to single.
template <class T>
int32_t arccosine_routine(const float* in, float* out) {
    const float x = *in;
    if (is_non_finite(x)) return arcsine_of_non_finite(x, out);
    const double d = std::fabs(static_cast<double>(x));
    if (d >= T::one) {
        if (x == 1.0f) {
            *out = static_cast<float>(T::zero);
            return kStatusOk;
        }
        if (x == -1.0f) {
            *out = static_cast<float>(T::PIH + T::PIL);
            return kStatusOk;
        }
        return outside_arcsine_domain(x, out);
    }
    if (d >= T::half) {
        const DoubleDouble c = arccosine_root_series<T>(d);
        *out = rounded(x > 0.0f ? c : subtract_from(T::PIH, T::PIL, c));
    } else if (d > T::T1) {
        // pi/2 - asin(x), the head's rounding error recovered.
        const DoubleDouble s = arcsine_series<T>(d);
        const double w = x > 0.0f ? s.hi : -s.hi, tau = x > 0.0f ? s.lo : -s.lo;
        const double C = T::P2H - w;
        *out = round_to_single(C, ((T::P2H - C) - w) + (T::P2L - tau));
    } else {
        *out = static_cast<float>((T::P2L - with_sign_of(x, (d + T::one) * d)) + T::P2H);
    }
    return kStatusOk;
}

template <class K>
inline __m256 outside_domain_or_nan(__m256 x) {
    const __m256 s = _mm256_or_ps(x, as_float(splat(kSignBit)));
    return compare_quiet<_CMP_NGE_UQ>(s, splat(K::bound));
}

template <class K, class T, Level L>
struct AcosLevel : KernelLevel<Function::acos, L> {
    static __m256 special(__m256 x) { return outside_domain_or_nan<K>(x); }
    static int32_t special_value(const float* in, float* out) {
        return arccosine_routine<T>(in, out);
    }

    // x's sign bit selects between the constants of x > 0 and x < 0: in the large lanes, where it
    // matters, it says x < 0.
    static __m256 eval(__m256 x) {
        const __m256 sign_mask = as_float(splat(kSignBit));
        const __m256 a = magnitude_or_nan(x, special(x));
        const __m256 s = _mm256_or_ps(a, sign_mask);
        const __m256 sign = _mm256_and_ps(x, sign_mask);
        const ArcsineReduction red = reduce_arcsine<K>(a);
        const __m256 factor = odd_factor<K, L>(red.z);
        const __m256 zero = _mm256_setzero_ps();
        if constexpr (L == Level::accurate) {
            // In the orientation of the result: u + (u - g) factor with u = +-s or +-sh and g the
            // root's tail (0 in the small lanes), added to cH + cL (pi/2, pi or 0).
            const RootHeadTail w = root_head_tail<K>(red);
            const __m256 u = _mm256_xor_ps(select(red.large, s, w.sh), sign);
            const __m256 g = _mm256_xor_ps(_mm256_and_ps(red.large, w.g), sign);
            const __m256 cL = select(red.large, splat(K::P2L), select(x, zero, splat(K::PIL)));
            const __m256 cH = select(red.large, splat(K::P2H), select(x, zero, splat(K::PIH)));
            const __m256 S = _mm256_add_ps(cH, u);
            const __m256 E = _mm256_add_ps(_mm256_sub_ps(cH, S), u);  // cH + u = S + E exactly
            const __m256 t = _mm256_fmadd_ps(_mm256_sub_ps(u, g), factor,
                                             _mm256_add_ps(_mm256_sub_ps(cL, g), E));
            return _mm256_add_ps(S, t);
        } else {
            const __m256 v = select(red.large, s, root<K, L, RootSign::plus>(red));
            const __m256 u = _mm256_xor_ps(v, sign);
            const __m256 A = select(red.large, splat(K::P2), select(x, zero, splat(K::PI)));
            return _mm256_add_ps(A, _mm256_fmadd_ps(u, factor, u));
        }
    }
};

using AcosFast = AcosLevel<tables::acos_a2, tables::acos_a2_special, Level::fast>;
using AcosBalanced = AcosLevel<tables::acos_a0, tables::acos_a0_special, Level::balanced>;
using AcosAccurate = AcosLevel<tables::acos_a1, tables::acos_a1_special, Level::accurate>;

}  // namespace
}  // namespace vecmath

VECMATH_DEFINE_KERNELS_AND_ROUTINE(acos_f32_a2, vecmath::AcosFast)
VECMATH_DEFINE_KERNELS_AND_ROUTINE(acos_f32_a0, vecmath::AcosBalanced)
VECMATH_DEFINE_KERNELS_AND_ROUTINE(acos_f32_a1, vecmath::AcosAccurate)
