// The table method shared by the cube root and the reciprocal cube root, for a normal x with
// biased exponent E, sign s, significand m and its five leading fraction bits j:
//   E - 1 = 3q + rho  (q = (E * 1365) >> 12 equals floor((E - 1)/3) for E = 1..254)
//   x = +-2^(3q + rho - 126) m,  so  cbrt(x) = +-2^(q - 42) cbrt(2^rho m)
//   c_j = 1 + j/32 + 1/64 (the middle of m's column), r = (m - c_j)/c_j with |r| <= 1/64
//   cbrt(2^rho m) = cbrt(2^rho c_j) (1 + r)^(1/3), and 1/cbrt likewise with exponent -1/3.
// No division and no integer/float conversion: the exponent is split by a multiplication, the
// quotient goes straight into an exponent field and the reciprocal table replaces 1/c_j.
#pragma once

#include <immintrin.h>

#include "kernels/roots/roots_common.h"

namespace vecmath::roots {

enum class Root { cube, reciprocal_cube };

struct CubeRootParts {
    __m256 r;            // (m - c_j)/c_j
    __m256 scale;        // +-2^(q - 42) or +-2^(42 - q), with the sign of x
    __m256i root_index;  // 32 rho + j; 0 in special lanes, whose rho may be out of range
};

// All-ones in the lanes whose |x| is zero, subnormal, infinite or NaN.
inline __m256 outside_normals(__m256 x) {
    return outside_positive_normals(_mm256_and_si256(as_int(x), splat(0x7FFFFFFF)));
}

template <Root kind>
inline CubeRootParts cube_root_parts(__m256 x, __m256 special, const float* reciprocal) {
    const __m256i b = as_int(x);
    const __m256i e9 = _mm256_srli_epi32(b, 23);  // sign and exponent
    const __m256i e = _mm256_and_si256(e9, splat(0xFF));
    const __m256i s = _mm256_and_si256(e9, splat(0x100));
    // E * 1365 as one 16-bit multiply-add (E < 2^16, the high halves are zero).
    const __m256i q = _mm256_srli_epi32(_mm256_madd_epi16(e, splat(1365)), 12);
    const __m256i rho = _mm256_sub_epi32(_mm256_sub_epi32(e, splat(1)),
                                         _mm256_add_epi32(q, _mm256_add_epi32(q, q)));
    const __m256i scale_field =
        kind == Root::cube ? _mm256_or_si256(_mm256_add_epi32(q, splat(85)), s)
                           : _mm256_sub_epi32(_mm256_or_si256(s, splat(169)), q);
    const __m256i column = _mm256_and_si256(_mm256_srli_epi32(b, 18), splat(0x1F));
    const __m256i index = _mm256_andnot_si256(
        as_int(special), _mm256_add_epi32(column, _mm256_slli_epi32(rho, 5)));
    const __m256 minus_m = as_float(_mm256_or_si256(_mm256_and_si256(b, splat(0x007FFFFF)),
                                                    splat(static_cast<int32_t>(0xBF800000u))));
    const __m256 minus_c = as_float(_mm256_or_si256(_mm256_and_si256(b, splat(0x007E0000)),
                                                    splat(static_cast<int32_t>(0xBF820000u))));
    const __m256 r = _mm256_mul_ps(_mm256_sub_ps(minus_m, minus_c), fetch(reciprocal, column));
    return {r, as_float(_mm256_slli_epi32(scale_field, 23)), index};
}

// The level-1 correction polynomial P(r) = p0 + p1 r + p2 r^2 + p3 r^3, Horner in fused steps.
inline __m256 cubic(const float* p, __m256 r) {
    __m256 v = _mm256_fmadd_ps(splat(p[3]), r, splat(p[2]));
    v = _mm256_fmadd_ps(v, r, splat(p[1]));
    return _mm256_fmadd_ps(v, r, splat(p[0]));
}

}  // namespace vecmath::roots
