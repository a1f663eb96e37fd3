// What asinh, acosh and atanh share in building the argument of their logarithm stage: the
// square root refined from the processor's estimate, and the tiny arguments of the odd ones.
#pragma once

#include <immintrin.h>

#include <bit>
#include <cstdint>

#include "kernels/common/polynomial.h"
#include "kernels/common/vector.h"

namespace vecmath {

// x held within [lo, hi] (0 < lo <= hi, both finite) by its pattern, without raising a flag: as
// signed integers the patterns of the non-negative singles are ordered as their values, NaNs
// without the sign bit lie above +inf and everything with the sign bit below +0 (the processor's
// floating-point minimum and maximum would raise invalid on a NaN). The kernels run their formulas
// on arguments held this way, so that the lanes a formula does not serve raise no flag in it.
inline __m256 held_within(__m256 x, float lo, float hi) {
    const __m256i low = _mm256_max_epi32(as_int(x), splat(std::bit_cast<int32_t>(lo)));
    return as_float(_mm256_min_epi32(low, splat(std::bit_cast<int32_t>(hi))));
}

// sqrt(wh + wl) for a head wh of 12 significant bits (T::MSK) and its tail wl. The estimate r of
// 1/sqrt(wh), cut to 12 bits, makes sh = wh r exact; with e = 1 - r^2 (wh + wl), formed from the
// exact product and the tail's,
//     sqrt(wh + wl) = r (wh + wl) (1 - e)^(-1/2) = (sh + sl)(1 + d),   d = e K(e),
// where K holds the first terms of the binomial series (1/2, 3/8, 5/16; the fast acosh keeps only
// 1/2). |e| < 2^-9.2, so three terms leave 2^-38. The callers add s d to sh + sl with or without
// a tail.
struct SquareRoot {
    __m256 sh, sl, s, d;  // s = sh + sl rounded
};
template <class T>
inline SquareRoot square_root(__m256 wh, __m256 wl) {
    const __m256 mask = as_float(splat(T::MSK));
    const __m256 r = _mm256_and_ps(_mm256_rsqrt_ps(wh), mask);
    const __m256 sh = _mm256_mul_ps(wh, r);
    const __m256 sl = _mm256_mul_ps(r, wl);
    __m256 e = _mm256_fnmadd_ps(r, sh, splat(T::one));
    e = _mm256_fnmadd_ps(r, sl, e);
    return {sh, sl, _mm256_add_ps(sh, sl), _mm256_mul_ps(e, horner(T::k, e))};
}

// asinh x and atanh x round to x below TT: there the result is x (1 + TT) rounded, which is x
// itself for every finite x (TT = 2^-25 is below half a unit in the last place), with the inexact
// flag, and the underflow flag for a subnormal x, as its true result calls for. The main formula
// runs on |x| held at TT or above, where its squares stay in the normal range.
template <class T>
inline __m256 with_tiny_arguments(__m256 x, __m256 a, __m256 y) {
    const __m256 tiny = compare_quiet<_CMP_LT_OQ>(a, splat(T::TT));
    return _mm256_blendv_ps(y, _mm256_fmadd_ps(x, splat(T::TT), x), tiny);
}

}  // namespace vecmath
