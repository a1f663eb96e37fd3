// Inverse hyperbolic sine, the same argument at every level:
//
//     asinh x = sign(x) ln(1 + V),   V = |x| + (sqrt(1 + x^2) - 1),
//
// with V's tail Vl carried into the logarithm stage (log1p_pair.h: the poly form with 4 and 8
// coefficients at levels 2 and 0, the table form at level 1). 1 + x^2 is split exactly into a
// head of 12 bits and a tail, its root refined from the processor's estimate (arguments.h), and
// sqrt(1 + x^2) - 1 formed with its tail as (sh - 1) + Rl, sh - 1 exact. Below TS the series
// h - h^2/2 + h^3/2 of sqrt(1 + 2h) - 1, h = x^2/2, takes its place; from LBIG on the result is
// ln(2|x|), through the stage's large range with Z = |x| H and K = KOFF. Both branches and both
// ranges are computed in every lane and blended.
//
// Below TT the result is x (arguments.h). The ordinary formula runs on |x| held within [TT, LBIG]
// and the large range on |x| held below KMAX, so that no lane squares a tiny or a huge number or
// meets an infinity: the flags of a lane are those of its own result.
//
// Only +-inf and NaNs are special: one routine serves the three levels.
#include <immintrin.h>

#include <cmath>

#include "frame/traverse.h"
#include "kernels/common/kernel_level.h"
#include "kernels/common/vector.h"
#include "kernels/invhyp/arguments.h"
#include "kernels/invhyp/log1p_pair.h"
#include "kernels/kernels.h"
#include "tables/invhyp_tables.h"

namespace vecmath {
namespace {

// V + Vl = a + sqrt(1 + a^2) - 1 for TT <= a <= LBIG.
struct Argument {
    __m256 v, vl;
};
template <class T>
inline Argument asinh_argument(__m256 a) {
    const __m256 one = splat(T::one), half = splat(T::half);
    // 1 + a^2 = p1 + pl, then = ph + pl with ph cut to 12 bits.
    const __m256 a2 = _mm256_mul_ps(a, a);
    const __m256 a2_error = _mm256_fmsub_ps(a, a, a2);
    const __m256 p1 = _mm256_add_ps(one, a2);
    __m256 pl = _mm256_add_ps(a2_error, _mm256_add_ps(a2, _mm256_sub_ps(one, p1)));
    const __m256 ph = _mm256_and_ps(p1, as_float(splat(T::MSK)));
    pl = _mm256_add_ps(pl, _mm256_sub_ps(p1, ph));
    // Root branch: sqrt(1 + a^2) = sh + Rl, W + Wl = (sh - 1) + Rl.
    const SquareRoot root = square_root<T>(ph, pl);
    const __m256 rl = _mm256_fmadd_ps(root.s, root.d, root.sl);
    const __m256 t0 = _mm256_sub_ps(root.sh, one);
    const __m256 w_root = _mm256_add_ps(rl, t0);
    const __m256 wl_root = _mm256_add_ps(rl, _mm256_sub_ps(t0, w_root));
    // Series branch: h = a^2/2, W + Wl = h + (h^3 - h^2)/2.
    const __m256 h = _mm256_mul_ps(half, _mm256_add_ps(a2, a2_error));
    const __m256 h2 = _mm256_mul_ps(h, h);
    const __m256 c = _mm256_mul_ps(half, _mm256_fmsub_ps(h2, h, h2));
    const __m256 w_series = _mm256_add_ps(h, c);
    const __m256 wl_series = _mm256_add_ps(c, _mm256_sub_ps(h, w_series));
    const __m256 series = compare_quiet<_CMP_LE_OQ>(a, splat(T::TS));
    const __m256 w = _mm256_blendv_ps(w_root, w_series, series);
    const __m256 wl = _mm256_blendv_ps(wl_root, wl_series, series);
    // V + Vl = a + W + Wl, W < a.
    const __m256 v = _mm256_add_ps(a, w);
    return {v, _mm256_add_ps(wl, _mm256_add_ps(w, _mm256_sub_ps(a, v)))};
}

template <class T, Level L>
struct AsinhLevel : KernelLevel<Function::asinh, L> {
    static __m256 eval(__m256 x) {
        const __m256 a = magnitude(x);
        const __m256 ordinary = held_within(a, T::TT, T::LBIG);
        const __m256 large = held_within(a, T::TT, T::KMAX);
        const Argument arg = asinh_argument<T>(ordinary);
        const LargeRange range{compare_quiet<_CMP_GE_OQ>(large, splat(T::LBIG)),
                               _mm256_mul_ps(large, splat(T::H))};
        const __m256 l = log1p_pair<T>(arg.v, arg.vl, range);
        return with_tiny_arguments<T>(x, a, _mm256_xor_ps(l, sign_of(x)));
    }
    // +-inf and NaNs.
    static __m256 special(__m256 x) {
        return compare_quiet<_CMP_NLE_UQ>(magnitude(x), splat(T::KMAX));
    }
    static int32_t special_value(const float* in, float* out) { return asinh_f32_special(in, out); }
};

}  // namespace
}  // namespace vecmath

// asinh(+-inf) = +-inf; a NaN comes out quiet. Nothing else reaches it.
extern "C" int32_t asinh_f32_special(const float* in, float* out) {
    const float x = *in;
    *out = std::isnan(x) ? x * x : x;
    return vecmath::kStatusOk;
}

VECMATH_DEFINE_EVERY_LEVEL(VECMATH_DEFINE_KERNELS, asinh, AsinhLevel)
