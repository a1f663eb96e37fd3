// Inverse hyperbolic cosine:
//
//     acosh x = ln(1 + V),   V = (x - 1) + sqrt(x^2 - 1),
//
// the logarithm by the stage of log1p_pair.h (poly form with 4 and 8 coefficients at levels 2
// and 0, table form at level 1), and from LBIG on ln(2x) through the stage's large range with
// Z = x H and K = KOFF; both ranges are computed in every lane and blended. The root comes from
// the processor's estimate refined by the binomial series (arguments.h):
//
//   levels 2, 0   x^2 - 1 rounded once by a fused multiply-add, R = s (1 + d) without a tail
//                 (d to first order at level 2, to third at level 0), V = (x - 1) + R
//   level 1       x^2 - 1 with its exact tail, sqrt(x^2 - 1) = sh + Rl, and V with its tail
//
// Every x <= 1, +inf and NaNs are special lanes. The ordinary formula runs on x held within
// [1 + 2^-23, LBIG] and the large range on x held below KMAX, so that no lane takes the root of
// zero or a negative number, squares a huge one or meets an infinity: the flags of a lane are
// those of its own result.
#include <immintrin.h>

#include <bit>
#include <cmath>
#include <cstdint>

#include "frame/bits.h"
#include "frame/platform.h"
#include "frame/traverse.h"
#include "kernels/common/kernel_level.h"
#include "kernels/common/vector.h"
#include "kernels/invhyp/arguments.h"
#include "kernels/invhyp/log1p_pair.h"
#include "kernels/kernels.h"
#include "tables/invhyp_tables.h"

namespace vecmath {
namespace {

struct Argument {
    __m256 v, vl;
};

// V for 1 < x <= LBIG, to the accuracy of levels 2 and 0: no tail.
template <class T>
inline Argument rounded_argument(__m256 x) {
    const __m256 one = splat(T::one);
    const __m256 w = _mm256_fmsub_ps(x, x, one);
    const __m256 wh = _mm256_and_ps(w, as_float(splat(T::MSK)));
    const SquareRoot root = square_root<T>(wh, _mm256_sub_ps(w, wh));
    const __m256 r = _mm256_fmadd_ps(root.d, root.s, root.s);
    // No tail: -0, which the stage's addition of the tail then leaves out (y + -0 is y).
    return {_mm256_add_ps(_mm256_sub_ps(x, one), r), splat(-0.0f)};
}

// V + Vl for 1 < x <= LBIG (x^2 <= 2^24, so x^2 - 1 and x - 1 are exact).
template <class T>
inline Argument argument_with_tail(__m256 x) {
    const __m256 one = splat(T::one);
    const __m256 x2 = _mm256_mul_ps(x, x);
    const __m256 w = _mm256_sub_ps(x2, one);
    __m256 wl = _mm256_sub_ps(_mm256_fmsub_ps(x, x, x2), _mm256_add_ps(one, _mm256_sub_ps(w, x2)));
    const __m256 wh = _mm256_and_ps(w, as_float(splat(T::MSK)));
    wl = _mm256_add_ps(wl, _mm256_sub_ps(w, wh));
    const SquareRoot root = square_root<T>(wh, wl);
    const __m256 rl = _mm256_fmadd_ps(root.d, root.s, root.sl);
    // t1 = (x - 1) + sh rounds where it reaches the next binade; its error, exact as long as
    // sh >= x - 1 (below x = 1000, beyond which it no longer matters), joins the tail. Left out,
    // it costs up to 0.90 units in the last place (at x = 2.6).
    const __m256 xm = _mm256_sub_ps(x, one);
    const __m256 t1 = _mm256_add_ps(xm, root.sh);
    const __m256 t1_error = _mm256_sub_ps(xm, _mm256_sub_ps(t1, root.sh));
    const __m256 v = _mm256_add_ps(rl, t1);
    return {v, _mm256_add_ps(_mm256_add_ps(rl, _mm256_sub_ps(t1, v)), t1_error)};
}

template <class T, Level L>
struct AcoshLevel : KernelLevel<Function::acosh, L> {
    static __m256 eval(__m256 x) {
        // Every x <= 1 becomes 1 + 2^-23, +inf KMAX, a NaN one of the two.
        const __m256 held = held_within(x, T::above_one, T::KMAX);
        const __m256 ordinary = held_within(x, T::above_one, T::LBIG);
        const Argument arg = L == Level::accurate ? argument_with_tail<T>(ordinary) : rounded_argument<T>(ordinary);
        const LargeRange range{compare_quiet<_CMP_GE_OQ>(held, splat(T::LBIG)),
                               _mm256_mul_ps(held, splat(T::H))};
        return log1p_pair<T>(arg.v, arg.vl, range);
    }
    // Not (x <= KMAX) or not (x > 1): +inf, every x <= 1 and NaNs, that is every pattern outside
    // bits(1) + 1 ... bits(KMAX) as unsigned integers. Moved down by bits(1) + 1 + 2^31, those
    // patterns are the signed integers above bits(KMAX) - bits(1) - 1 - 2^31: one comparison.
    static __m256 special(__m256 x) {
        constexpr int32_t first = std::bit_cast<int32_t>(T::above_one);
        constexpr int32_t last = std::bit_cast<int32_t>(T::KMAX);
        const __m256i moved = _mm256_sub_epi32(as_int(x), splat(first ^ kSignBit));
        return as_float(_mm256_cmpgt_epi32(moved, splat((last - first) ^ kSignBit)));
    }
    // acosh(1) = +0 and acosh(+inf) = +inf without a status, a NaN quieted; every other input it
    // receives is below 1: a NaN from inf * 0, raising invalid, with a domain status.
    static int32_t special_value(const float* in, float* out) {
        const float x = *in;
        if (std::isnan(x)) {
            *out = x * x;
            return kStatusOk;
        }
        if (bits(x) == bits(T::one)) {
            *out = T::Z0;
            return kStatusOk;
        }
        if (bits(x) == kPlusInfinity) {
            *out = T::I0;
            return kStatusOk;
        }
        *out = platform::opaque(T::I0) * platform::opaque(T::Z0);
        return kStatusDomain;
    }
};

}  // namespace
}  // namespace vecmath

VECMATH_DEFINE_EVERY_LEVEL(VECMATH_DEFINE_KERNELS_AND_ROUTINE, acosh, AcoshLevel)
