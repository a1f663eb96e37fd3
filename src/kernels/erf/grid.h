// What the table-driven levels of erf and erfc share: the clamped magnitude that selects a row,
// and the grid point whose shifted pattern is the row's index.
#pragma once

#include <immintrin.h>

#include <bit>
#include <cstdint>

#include "kernels/common/table_rows.h"
#include "kernels/common/vector.h"

namespace vecmath {

// y = min(|x|, clamp), compared as patterns: for numbers of one sign the patterns are ordered
// like the values, and NaNs (whose patterns lie above every number's) become the clamp. Unlike
// the floating-point minimum, which raises invalid for a quiet NaN operand, the integer minimum
// raises no flag.
inline __m256 clamped_magnitude(__m256 x, int32_t clamp_pattern) {
    return as_float(_mm256_min_epu32(as_int(magnitude(x)), splat(clamp_pattern)));
}

// The grid point x_k nearest y on a grid of step 2^-j, and u = y + S with S = 2^(23-j): the
// addition rounds y to the grid (y < S/2), and u - S is x_k exactly.
struct ErfGridPoint {
    __m256 u, xk;
};
inline ErfGridPoint nearest_grid_point(__m256 y, float shifter) {
    const __m256 u = _mm256_add_ps(y, splat(shifter));
    return {u, _mm256_sub_ps(u, splat(shifter))};
}

}  // namespace vecmath
