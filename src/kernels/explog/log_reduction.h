// The exponent-and-mantissa split shared by the logarithms (ln, log2, log1p, the balanced and fast
// common logarithm, the logarithm stage of the inverse hyperbolic functions), and what their
// special-value routines do with the non-finite arguments.
//
// Subtracting the pattern of 2/3 (rounded up) from bits(x) moves the borrow into the exponent
// field exactly when the significand is below 4/3, so the arithmetic shift gives E and the low
// bits, put back above 2/3, give m with x = 2^E m and 2/3 <= m < 4/3. For a positive normal x
// this is exact, and f = m - 1 is exact too (m lies within a factor 2 of 1): ln x = E ln2 + ln(1+f)
// with |f| <= 1/3, and x = 1 gives E = 0, f = 0 with no rounding at all.
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "kernels/common/scalar.h"
#include "kernels/common/vector.h"

namespace vecmath {

struct ExponentMantissa {
    __m256i exponent;  // E as a 32-bit integer
    __m256 f;          // m - 1, in [-1/3, 1/3)
};

inline ExponentMantissa split_exponent_mantissa(__m256 x, int32_t split, int32_t mantissa_mask,
                                                float one) {
    const __m256i u = _mm256_sub_epi32(as_int(x), splat(split));
    const __m256i m = _mm256_add_epi32(_mm256_and_si256(u, splat(mantissa_mask)), splat(split));
    return {_mm256_srai_epi32(u, 23), _mm256_sub_ps(as_float(m), splat(one))};
}

// The logarithm of a non-finite x: -inf lies outside the domain (a NaN that raises invalid), +inf
// gives itself and a NaN comes out quiet (x x raises invalid for a signalling one).
inline int32_t non_finite_logarithm(float x, float* out) {
    if (bits(x) == kMinusInfinity) {
        *out = invalid_nan();
        return kStatusDomain;
    }
    *out = x * x;
    return kStatusOk;
}

}  // namespace vecmath
