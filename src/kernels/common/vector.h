// The vocabulary every kernel speaks: eight-lane constants and bit views, the fields of a
// single's pattern, the status codes of the special-value routines, and the lane tests that
// select the special lanes by pattern.
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "frame/platform.h"
#include "vecmath.h"

namespace vecmath {

// Fields of a single's pattern.
inline constexpr int32_t kSignBit = INT32_MIN;
inline constexpr int32_t kMagnitudeMask = 0x7FFFFFFF;
inline constexpr int32_t kExponentField = 0x7F800000;
inline constexpr int32_t kMantissaField = 0x007FFFFF;
inline constexpr uint32_t kPlusInfinity = 0x7F800000u;
inline constexpr uint32_t kMinusInfinity = 0xFF800000u;

// What a special-value routine returns for its element.
inline constexpr int32_t kStatusOk = VECMATH_STATUS_OK;
inline constexpr int32_t kStatusDomain = VECMATH_STATUS_DOMAIN;
inline constexpr int32_t kStatusSingularity = VECMATH_STATUS_SINGULARITY;
inline constexpr int32_t kStatusOverflow = VECMATH_STATUS_OVERFLOW;
inline constexpr int32_t kStatusUnderflow = VECMATH_STATUS_UNDERFLOW;

inline __m256 splat(float v) { return _mm256_set1_ps(v); }
inline __m256i splat(int32_t v) { return _mm256_set1_epi32(v); }
inline __m256i as_int(__m256 x) { return _mm256_castps_si256(x); }
inline __m256 as_float(__m256i b) { return _mm256_castsi256_ps(b); }

// The comparison a P b with one of the quiet ordered or unordered predicates (_CMP_LT_OQ,
// _CMP_NLE_UQ, ...): a quiet NaN operand gives its lane the predicate's answer and raises no flag.
// GCC and MSVC encode the intrinsic's predicate as given. clang maps it onto its own comparison
// kinds, which do not tell quiet from signalling, and then picks the signalling encoding for every
// ordering (vcmpltps for _CMP_LT_OQ); it may also fold a comparison and a blend into
// vminps/vmaxps, which signal on a quiet NaN as well. For clang the instruction is therefore
// written out. (Equality and the ordered/unordered tests are quiet in every encoding.)
template <int P>
inline __m256 compare_quiet(__m256 a, __m256 b) {
    static_assert(P == _CMP_LT_OQ || P == _CMP_LE_OQ || P == _CMP_GT_OQ || P == _CMP_GE_OQ ||
                      P == _CMP_NLT_UQ || P == _CMP_NLE_UQ || P == _CMP_NGT_UQ ||
                      P == _CMP_NGE_UQ,
                  "an ordering with a quiet predicate");
#if defined(__clang__)
    __m256 mask;
    asm("vcmpps %3, %2, %1, %0" : "=x"(mask) : "x"(a), "xm"(b), "i"(P));
    return mask;
#else
    return _mm256_cmp_ps(a, b, P);
#endif
}

// |x|, the sign bit cleared.
inline __m256 magnitude(__m256 x) { return _mm256_and_ps(x, as_float(splat(kMagnitudeMask))); }

// x AND the sign bit: -0 for negative x, +0 otherwise. Every sign the kernels move comes from
// here: OR-ed into a result computed on |x| (with_sign_of), or XOR-ed into one whose own sign
// may be negative.
inline __m256 sign_of(__m256 x) { return _mm256_and_ps(x, as_float(splat(kSignBit))); }

// y with the sign bit of x OR-ed in: an odd function computed on |x| (y >= +0) given the sign
// of x, so that f(-x) = -f(x) exactly.
inline __m256 with_sign_of(__m256 x, __m256 y) { return _mm256_or_ps(y, sign_of(x)); }

// All-ones in the lanes whose pattern is not a positive normal finite number: subtracting
// 0x80800000 moves the positive normals 0x00800000..0x7F7FFFFF to the bottom of the signed range,
// INT32_MIN..0xFEFFFFFF, and everything else (zeros, subnormals, negatives, infinities, NaNs)
// above it.
inline __m256 outside_positive_normals(__m256 x) {
    const __m256i moved = _mm256_sub_epi32(as_int(x), splat(static_cast<int32_t>(0x80800000u)));
    return as_float(_mm256_cmpgt_epi32(moved, splat(static_cast<int32_t>(0xFEFFFFFFu))));
}

// All-ones in the lanes whose |x| is zero, subnormal, infinite or NaN.
inline __m256 outside_normals(__m256 x) { return outside_positive_normals(magnitude(x)); }

// All-ones in the lanes whose pattern lies in [lo, hi] as unsigned integers: one comparison, made
// signed by moving the pattern down by lo + 2^31.
inline __m256 pattern_in_range(__m256 x, int32_t lo, int32_t hi) {
    const __m256i moved = _mm256_sub_epi32(as_int(x), splat(lo ^ kSignBit));
    return as_float(_mm256_cmpgt_epi32(splat((hi - lo + 1) ^ kSignBit), moved));
}

// The complement, in as many operations.
inline __m256 pattern_outside(__m256 x, int32_t lo, int32_t hi) {
    const __m256i moved = _mm256_sub_epi32(as_int(x), splat(lo ^ kSignBit));
    return as_float(_mm256_cmpgt_epi32(moved, splat((hi - lo) ^ kSignBit)));
}

// All-ones in the lanes where x lies outside [lo, hi] or is NaN: two comparisons, the lower one
// unordered.
inline __m256 outside_interval(__m256 x, float lo, float hi) {
    return _mm256_or_ps(compare_quiet<_CMP_NGE_UQ>(x, splat(lo)),
                        compare_quiet<_CMP_GT_OQ>(x, splat(hi)));
}

// The lanes of `if_set` where `mask` is all ones, those of `if_clear` elsewhere: one blend. Each
// blend gets its own opaque copy of the mask: GCC 12 rewrites a mask that several blends share
// into a fresh integer comparison (mask < 0), one instruction more per mask.
inline __m256 select(__m256 mask, __m256 if_clear, __m256 if_set) {
    return _mm256_blendv_ps(if_clear, if_set, platform::opaque(mask));
}

// One table entry per lane, table[index], by a gather: for the cube roots' 96-entry table the
// cheapest way (docs/decisions.md, "Gathers"); smaller tables and rows of two are cheaper by
// lookup32 and float_pairs.
inline __m256 gather(const float* table, __m256i index) {
    return _mm256_i32gather_ps(table, index, 4);
}

// One entry per lane of a 32-entry table, table[index mod 32], without a gather: vpermps picks
// within each eight entries by the index's low three bits, and two rounds of blends on bits 3
// and 4 (moved to the sign bit) choose among the four eights: eleven simple instructions, cheaper
// than a gather (docs/decisions.md, "Gathers").
inline __m256 lookup32(const float* table, __m256i index) {
    const auto eight = [&](int k) {
        return _mm256_permutevar8x32_ps(_mm256_load_ps(table + 8 * k), index);
    };
    const __m256 bit3 = as_float(_mm256_slli_epi32(index, 28));
    const __m256 low = _mm256_blendv_ps(eight(0), eight(1), bit3);
    const __m256 high = _mm256_blendv_ps(eight(2), eight(3), bit3);
    return _mm256_blendv_ps(low, high, as_float(_mm256_slli_epi32(index, 27)));
}

}  // namespace vecmath
