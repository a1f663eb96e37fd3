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

// p 2^k for N = 1: the low bits of u's pattern, shifted into the exponent field, are added to
// p's exponent (with wrap-around: the callers keep k within the range of the result).
inline __m256 scale_by_two_to_k(__m256 p, __m256 u) {
    return as_float(_mm256_add_epi32(as_int(p), _mm256_slli_epi32(as_int(u), 23)));
}

}  // namespace vecmath
