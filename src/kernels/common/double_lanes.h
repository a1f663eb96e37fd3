// Eight single lanes worked on in double precision, as two halves of four doubles: the
// conversions both ways, and the two ways the double formulas look up a table, by an in-register
// permutation for eight entries and by loading whole rows for more.
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "kernels/common/table_rows.h"
#include "kernels/common/vector.h"

namespace vecmath {

inline __m128 low_half(__m256 x) { return _mm256_castps256_ps128(x); }
inline __m128 high_half(__m256 x) { return _mm256_extractf128_ps(x, 1); }
inline __m128i low_half(__m256i x) { return _mm256_castsi256_si128(x); }
inline __m128i high_half(__m256i x) { return _mm256_extracti128_si256(x, 1); }

// Lanes 0-3 and 4-7, each rounded once to single.
inline __m256 to_single(__m256d low, __m256d high) {
    return _mm256_set_m128(_mm256_cvtpd_ps(high), _mm256_cvtpd_ps(low));
}

// One of eight doubles per lane, entry k mod 8 for the k in the low word of each lane's pattern
// (the pattern of t + S for a shifter S). vpermps picks 4-byte words within a register, so the
// word indices 2k, 2k + 1 choose among the four doubles of each half of the table; bit 2 of k,
// moved to the sign bit, chooses the half.
inline __m256d lookup8(const double (&table)[8], __m256d u) {
    const __m256i twice = _mm256_slli_epi64(_mm256_castpd_si256(u), 1);
    const __m256i words = _mm256_add_epi32(_mm256_shuffle_epi32(twice, 0xA0),
                                           _mm256_setr_epi32(0, 1, 0, 1, 0, 1, 0, 1));
    const auto four = [&](int h) {
        return _mm256_castps_pd(_mm256_permutevar8x32_ps(_mm256_load_ps(
            reinterpret_cast<const float*>(table + 4 * h)), words));
    };
    const __m256d bit2 = _mm256_castsi256_pd(_mm256_slli_epi64(_mm256_castpd_si256(u), 61));
    return _mm256_blendv_pd(four(0), four(1), bit2);
}

// Rows of two doubles for four lanes, at the table's start plus the lanes' byte offsets, as their
// first and second columns: one 16-byte load per row, rows 0 | 2 and 1 | 3 paired in registers,
// and the pairs' low and high doubles interleaved.
struct DoublePair {
    __m256d first, second;
};
inline DoublePair double_rows(const double* table, __m128i byte_offsets) {
    const FourRows rows = four_rows(table, byte_offsets);
    const auto two = [&](int a, int b) {
        const __m128d low = _mm_load_pd(reinterpret_cast<const double*>(rows.at[a]));
        return _mm256_insertf128_pd(_mm256_castpd128_pd256(low),
                                    _mm_load_pd(reinterpret_cast<const double*>(rows.at[b])), 1);
    };
    const __m256d rows02 = two(0, 2), rows13 = two(1, 3);
    return {_mm256_unpacklo_pd(rows02, rows13), _mm256_unpackhi_pd(rows02, rows13)};
}

}  // namespace vecmath
