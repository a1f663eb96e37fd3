// Pieces shared by the reciprocal and root kernels: the traversal parameters of a kernel, the
// positive-normal test, lane-wise bit views, table fetches and the exact splits of the scalar
// double-precision routines.
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "frame/bits.h"

namespace vecmath::roots {

// Entry record, level and block sizes of one kernel.
template <uint32_t Record, uint32_t Level, uint32_t UnitBlock, int32_t StridedBlock>
struct Kernel {
    static constexpr uint32_t record = Record, level = Level;
    static constexpr uint32_t unit_block = UnitBlock;
    static constexpr int32_t strided_block = StridedBlock;
};

inline __m256i as_int(__m256 x) { return _mm256_castps_si256(x); }
inline __m256 as_float(__m256i b) { return _mm256_castsi256_ps(b); }
inline __m256i splat(int32_t v) { return _mm256_set1_epi32(v); }
inline __m256 splat(float v) { return _mm256_set1_ps(v); }

// All-ones in the lanes whose pattern b is not a positive normal finite number: subtracting
// 0x80800000 moves the positive normals 0x00800000..0x7F7FFFFF to the bottom of the signed range,
// INT32_MIN..0xFEFFFFFF, and everything else (zeros, subnormals, negatives, infinities, NaNs)
// above it.
inline __m256 outside_positive_normals(__m256i b) {
    const __m256i moved = _mm256_sub_epi32(b, splat(static_cast<int32_t>(0x80800000u)));
    return as_float(_mm256_cmpgt_epi32(moved, splat(static_cast<int32_t>(0xFEFFFFFFu))));
}

// One table entry per lane: table[index * Scale / 4]. A gather: on the machines measured it costs
// about half as much as eight scalar loads inserted lane by lane.
template <int Scale = 4>
inline __m256 fetch(const float* table, __m256i index) {
    return _mm256_i32gather_ps(table, index, Scale);
}

// 2^k for a double exponent k in the normal range, built in the exponent field.
inline double power_of_two(int32_t k) {
    return double_from_bits(static_cast<uint64_t>(k + 1023) << 52);
}

// Veltkamp split of v into a head of 26 significant bits and the exact remainder, so that
// products of heads are exact. split is 2^27 + 1.
struct Split {
    double hi, lo;
};
inline Split veltkamp(double v, double split) {
    const double scaled = v * split;
    const double hi = scaled - (scaled - v);
    return {hi, v - hi};
}

}  // namespace vecmath::roots
