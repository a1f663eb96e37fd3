// Reciprocal r = 1/x.
//   level 2: the processor's approximation y0 (relative error at most 1.5 * 2^-12)
//   level 0: one Newton step, e = 1 - x y0, r = y0 + y0 e (two fused steps)
//   level 1: the correctly rounded division 1/x
// Levels 2 and 0 send zeros, subnormals, NaNs, infinities and magnitudes above
// 1.999267578125 * 2^125 to the scalar routine: beyond that bound 1/x, less the approximation's
// error, could be subnormal, which the approximation returns as zero. Level 1 only sends zeros.
#include <immintrin.h>

#include "frame/traverse.h"
#include "kernels/common/kernel_level.h"
#include "kernels/common/vector.h"
#include "kernels/kernels.h"
#include "tables/roots_tables.h"

namespace vecmath {
namespace {

// Ordinary lanes: 2^-126 <= |x| <= the bound. Subtracting the smallest normal moves zeros and
// subnormals to the top of the magnitude range once the sign is cleared.
template <class T>
inline __m256 outside_approximation_range(__m256 x) {
    const __m256i moved = _mm256_and_si256(_mm256_sub_epi32(as_int(x), splat(0x00800000)),
                                           splat(kMagnitudeMask));
    return as_float(_mm256_cmpgt_epi32(moved, splat(T::bound)));
}

// The routine of every level: the correctly rounded quotient, a pole at zero. Under the flush
// mode the comparison reads a subnormal as zero, as the division does.
template <Level L>
struct InvLevel : KernelLevel<Function::inv, L> {
    static int32_t special_value(const float* in, float* out) {
        const float x = *in;
        *out = 1.0f / x;
        return x == 0.0f ? kStatusSingularity : kStatusOk;
    }
};

struct InvFast : InvLevel<Level::fast> {
    static __m256 eval(__m256 x) { return _mm256_rcp_ps(x); }
    static __m256 special(__m256 x) { return outside_approximation_range<tables::inv_a2>(x); }
};

// Special lanes start from a quiet NaN instead of the approximation: 0 * inf in the Newton step
// (x = 0, subnormal or infinite) would otherwise raise invalid for a result that has no such
// exception.
struct InvBalanced : InvLevel<Level::balanced> {
    static __m256 eval(__m256 x) {
        const __m256 y0 = _mm256_or_ps(_mm256_rcp_ps(x), special(x));
        const __m256 e = _mm256_fnmadd_ps(x, y0, splat(1.0f));
        return _mm256_fmadd_ps(y0, e, y0);
    }
    static __m256 special(__m256 x) { return outside_approximation_range<tables::inv_a0>(x); }
};

struct InvAccurate : InvLevel<Level::accurate> {
    static __m256 eval(__m256 x) { return _mm256_div_ps(splat(1.0f), x); }
    // Ordered: true for +-0 (and for subnormals when they read as zero), never for NaN.
    static __m256 special(__m256 x) { return _mm256_cmp_ps(x, _mm256_setzero_ps(), _CMP_EQ_OQ); }
};

}  // namespace
}  // namespace vecmath

VECMATH_DEFINE_KERNELS_AND_ROUTINE(inv_f32_a2, vecmath::InvFast)
VECMATH_DEFINE_KERNELS_AND_ROUTINE(inv_f32_a0, vecmath::InvBalanced)
VECMATH_DEFINE_KERNELS_AND_ROUTINE(inv_f32_a1, vecmath::InvAccurate)
