// What the table-driven levels of erf and erfc share: the clamped magnitude that selects a row,
// the row read straight from the pattern of the shifted argument, and the sign of the argument.
#pragma once

#include <immintrin.h>

#include <bit>
#include <cstdint>

#include "kernels/common/vector.h"

namespace vecmath {

// y = min(|x|, clamp), compared as patterns: for numbers of one sign the patterns are ordered
// like the values, and NaNs (whose patterns lie above every number's) become the clamp. Unlike
// the floating-point minimum, which raises invalid for a quiet NaN operand, the integer minimum
// raises no flag.
inline __m256 clamped_magnitude(__m256 x, int32_t clamp_pattern) {
    return as_float(_mm256_min_epu32(as_int(magnitude(x)), splat(clamp_pattern)));
}

// x AND the sign bit: -0 for negative x, +0 otherwise.
inline __m256 sign_of(__m256 x) { return _mm256_and_ps(x, as_float(splat(kSignBit))); }

// The grid point x_k nearest y on a grid of step 2^-j, and u = y + S with S = 2^(23-j): the
// addition rounds y to the grid (y < S/2), and u - S is x_k exactly.
struct ErfGridPoint {
    __m256 u, xk;
};
inline ErfGridPoint nearest_grid_point(__m256 y, float shifter) {
    const __m256 u = _mm256_add_ps(y, splat(shifter));
    return {u, _mm256_sub_ps(u, splat(shifter))};
}

// The two 4-byte words of row k of a table of 8-byte rows, for every lane.
struct Row {
    __m256 first, second;
};

// u = y + S, with S a power of two that rounds y to the table's grid, holds k in the low bits of
// its pattern: bits(u) = bits(S) + k, so row k lies 8 bits(u) bytes from a base placed 8 bits(S)
// bytes before the table, and the pattern is the row's index with no conversion to an integer.
// The eight rows are loaded whole, two to a 16-byte register, which the in-lane shuffles then
// split into the rows' first and second words. Loaded one by one, with the indices moved to
// general registers in pairs, they cost less here than the processor's gathers (two 64-bit
// gathers of four rows take about 40 % longer on the machines measured; 32-bit gathers of each
// word, about 2.4 times as long).
inline Row table_rows(const void* table, float shifter, __m256 u) {
    const auto* base = reinterpret_cast<const double*>(
        reinterpret_cast<uintptr_t>(table) - (uintptr_t{std::bit_cast<uint32_t>(shifter)} << 3));
    const __m128i low = _mm256_castsi256_si128(as_int(u));
    const __m128i high = _mm256_extracti128_si256(as_int(u), 1);
    // Rows i and i + 1, whose indices are the low and high halves of `two_indices`.
    const auto pair = [base](uint64_t two_indices) {
        return _mm_loadh_pd(_mm_load_sd(base + static_cast<uint32_t>(two_indices)),
                            base + (two_indices >> 32));
    };
    const __m128d rows01 = pair(_mm_cvtsi128_si64(low)), rows23 = pair(_mm_extract_epi64(low, 1));
    const __m128d rows45 = pair(_mm_cvtsi128_si64(high)), rows67 = pair(_mm_extract_epi64(high, 1));
    const __m256 even = _mm256_castpd_ps(_mm256_set_m128d(rows45, rows01));
    const __m256 odd = _mm256_castpd_ps(_mm256_set_m128d(rows67, rows23));
    return {_mm256_shuffle_ps(even, odd, 0x88), _mm256_shuffle_ps(even, odd, 0xDD)};
}

}  // namespace vecmath
