// Quiet range mode of the exponentials (exp, exp2, exp10, expm1): when the mode word's error-mode
// byte asks for it, lanes above T_hi get V and lanes below T_lo get +0 in the vector itself,
// without any status; NaNs (in neither ordered comparison) and the lanes between the vector bound
// and the thresholds stay for the scalar routine. Returns the special lanes left.
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "kernels/common/vector.h"
#include "vecmath.h"

namespace vecmath {

template <class K>
inline uint32_t settle_quiet_range(uint32_t mode, __m256 x, __m256& y, uint32_t lanes) {
    if ((mode & VECMATH_MODE_ERRMODE_MASK) != VECMATH_MODE_QUIET_RANGE) return lanes;
    const __m256 above = compare_quiet<_CMP_GT_OQ>(x, splat(K::T_hi));
    const __m256 below = compare_quiet<_CMP_LT_OQ>(x, splat(K::T_lo));
    y = _mm256_andnot_ps(below, _mm256_blendv_ps(y, splat(K::V), above));
    return lanes & ~static_cast<uint32_t>(_mm256_movemask_ps(_mm256_or_ps(above, below)));
}

}  // namespace vecmath
