// The reduction of the exponential, shared by the functions built on e^x:
//
//     x = k C + r,   C = ln2/N,   k the integer nearest x/C,
//
// so that e^x = 2^(k/N) e^r with |r| <= C/2. The shifter S (1.5 * 2^23, plus any offset the caller
// folds into the low bits) rounds x (1/C) to an integer in one fused multiply-add: the pattern of
// u = x (1/C) + S holds k in its low bits, and u - S is k exactly. r = x - k C is formed with C
// in one part, or with a head C1 (whose multiples k C1 are exact) and a tail C2.
#pragma once

#include <immintrin.h>

#include "kernels/common/vector.h"

namespace vecmath {

struct ExpReduction {
    __m256 u;  // the pattern holds k (plus the shifter's offset) in its low bits
    __m256 r;
};

inline ExpReduction reduce_exp(__m256 x, float inverse_c, float shifter, float c) {
    const __m256 u = _mm256_fmadd_ps(x, splat(inverse_c), splat(shifter));
    const __m256 k = _mm256_sub_ps(u, splat(shifter));
    return {u, _mm256_fnmadd_ps(k, splat(c), x)};
}

inline ExpReduction reduce_exp(__m256 x, float inverse_c, float shifter, float c1, float c2) {
    const __m256 u = _mm256_fmadd_ps(x, splat(inverse_c), splat(shifter));
    const __m256 k = _mm256_sub_ps(u, splat(shifter));
    return {u, _mm256_fnmadd_ps(k, splat(c2), _mm256_fnmadd_ps(k, splat(c1), x))};
}

// The special lanes of an exponential get the formula on +0 instead of their argument: on the
// arguments themselves it would raise flags that their exact results do not have (invalid from
// inf - inf at +-inf, overflow from x log2 e for a huge negative x). Their results come from the
// scalar routine or the quiet range settlement. `special` is the frame's test, computed once.
inline __m256 ordinary_lanes_only(__m256 x, __m256 special) { return _mm256_andnot_ps(special, x); }

// p 2^k for N = 1: the low bits of u's pattern, shifted into the exponent field, are added to
// p's exponent (with wrap-around: the callers keep k within the range of the result).
inline __m256 scale_by_two_to_k(__m256 p, __m256 u) {
    return as_float(_mm256_add_epi32(as_int(p), _mm256_slli_epi32(as_int(u), 23)));
}

// The reconstruction of the accurate level for N = 4, the shifter offset by 4 * 127 = 508:
// bits(u) = bits(S4) + k holds j = k mod 4 in bits 0-1, which is all the in-lane permutation reads
// of its index, and 127 + m in bits 2-10, which the shift by 21 moves into the exponent field.
// With 2^(j/4) = hi (1 + lo) from the table (hi values in row 0, lo values in row 1, lanes 4-7
// repeating 0-3) and e^(r') - 1 = r g for the caller's reduced argument, q = r g + lo and
// t = 2^m hi (exact), the result 2^m hi (1 + lo)(1 + r g) = t (1 + q) to about 2^-28 is rounded
// once, by the last fused multiply-add.
inline __m256 scale_by_quarter_table(const float (&table)[2][8], __m256 u, __m256 r, __m256 g) {
    const __m256i index = as_int(u);
    const __m256 hi = _mm256_permutevar_ps(_mm256_load_ps(table[0]), index);
    const __m256 lo = _mm256_permutevar_ps(_mm256_load_ps(table[1]), index);
    const __m256 two_to_m =
        as_float(_mm256_and_si256(_mm256_slli_epi32(index, 21), splat(kExponentField)));
    const __m256 q = _mm256_fmadd_ps(r, g, lo);
    const __m256 t = _mm256_mul_ps(two_to_m, hi);
    return _mm256_fmadd_ps(q, t, t);
}

}  // namespace vecmath
