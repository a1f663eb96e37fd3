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

#include "kernels/common/polynomial.h"
#include "kernels/common/table_rows.h"
#include "kernels/common/vector.h"

namespace vecmath {

enum class CubeRootKind { cube, reciprocal_cube };

struct CubeRootParts {
    __m256 r;            // (m - c_j)/c_j
    __m256 scale;        // +-2^(q - 42) or +-2^(42 - q), with the sign of x
    __m256i root_index;  // 32 rho + j; 0 in special lanes, whose rho may be out of range
};

template <CubeRootKind kind>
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
        kind == CubeRootKind::cube ? _mm256_or_si256(_mm256_add_epi32(q, splat(85)), s)
                           : _mm256_sub_epi32(_mm256_or_si256(s, splat(169)), q);
    const __m256i column = _mm256_and_si256(_mm256_srli_epi32(b, 18), splat(0x1F));
    const __m256i index = _mm256_andnot_si256(
        as_int(special), _mm256_add_epi32(column, _mm256_slli_epi32(rho, 5)));
    const __m256 minus_m = as_float(_mm256_or_si256(_mm256_and_si256(b, splat(0x007FFFFF)),
                                                    splat(static_cast<int32_t>(0xBF800000u))));
    const __m256 minus_c = as_float(_mm256_or_si256(_mm256_and_si256(b, splat(0x007E0000)),
                                                    splat(static_cast<int32_t>(0xBF820000u))));
    const __m256 r = _mm256_mul_ps(_mm256_sub_ps(minus_m, minus_c), lookup32(reciprocal, column));
    return {r, as_float(_mm256_slli_epi32(scale_field, 23)), index};
}

// The vector formula of both levels of both functions, A corrected by r P(r): A + P(r) (r A) at
// level 0; at level 1 the table holds A as a head and a tail, A + (A_lo + P(r) (r A)).
template <CubeRootKind kind, class T, Level L>
inline __m256 cube_root_formula(__m256 x, __m256 special) {
    const CubeRootParts c = cube_root_parts<kind>(x, special, T::reciprocal);
    if constexpr (L == Level::accurate) {
        const WordPair root = float_pairs(T::root, _mm256_slli_epi32(c.root_index, 3));
        const __m256 a = _mm256_mul_ps(c.scale, root.first);
        const __m256 a_lo = _mm256_mul_ps(c.scale, root.second);
        return _mm256_add_ps(_mm256_fmadd_ps(_mm256_mul_ps(c.r, a), horner(T::p, c.r), a_lo), a);
    } else {
        const __m256 a = _mm256_mul_ps(c.scale, gather(T::root, c.root_index));
        return _mm256_fmadd_ps(horner(T::p, c.r), _mm256_mul_ps(c.r, a), a);
    }
}

}  // namespace vecmath
