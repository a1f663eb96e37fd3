// Polynomial evaluation over coefficient arrays stored lowest power first, as the generators
// write them: c[0] + c[1] x + ... + c[N-1] x^(N-1).
#pragma once

#include <immintrin.h>

#include <cmath>
#include <cstddef>

namespace vecmath {

// Horner's rule from c[First] up, one fused multiply-add per coefficient:
// c[First] + c[First+1] x + ... + c[N-1] x^(N-1-First).
template <size_t First = 0, size_t N>
inline __m256 horner(const float (&c)[N], __m256 x) {
    static_assert(First < N);
    __m256 p = _mm256_set1_ps(c[N - 1]);
    for (size_t i = N - 1; i-- > First;) p = _mm256_fmadd_ps(p, x, _mm256_set1_ps(c[i]));
    return p;
}

// The same on four double lanes.
template <size_t First = 0, size_t N>
inline __m256d horner(const double (&c)[N], __m256d x) {
    static_assert(First < N);
    __m256d p = _mm256_set1_pd(c[N - 1]);
    for (size_t i = N - 1; i-- > First;) p = _mm256_fmadd_pd(p, x, _mm256_set1_pd(c[i]));
    return p;
}

// The same on one scalar (float or double).
template <size_t First = 0, class V, size_t N>
inline V horner(const V (&c)[N], V x) {
    static_assert(First < N);
    V p = c[N - 1];
    for (size_t i = N - 1; i-- > First;) p = std::fma(p, x, c[i]);
    return p;
}

// Horner's rule with every product rounded on its own before the addition.
template <class V, size_t N>
inline V horner_unfused(const V (&c)[N], V x) {
    V p = c[N - 1];
    for (size_t i = N - 1; i-- > 0;) p = p * x + c[i];  // not contracted: -ffp-contract=off
    return p;
}

// c[First] + ... + c[N-1] x^(N-1-First) as pairs (c[k] + c[k+1] x) in Horner's rule on x2 = x^2
// (an even number of coefficients): the pairs are independent of each other, so the chain of
// dependent operations is half as long as Horner's.
template <size_t First = 0, size_t N>
inline __m256 horner_in_pairs(const float (&c)[N], __m256 x, __m256 x2) {
    static_assert(First < N && (N - First) % 2 == 0);
    const auto pair = [&](size_t k) {
        return _mm256_fmadd_ps(_mm256_set1_ps(c[k + 1]), x, _mm256_set1_ps(c[k]));
    };
    __m256 p = pair(N - 2);
    for (size_t k = N - 2; k > First; k -= 2) p = _mm256_fmadd_ps(x2, p, pair(k - 2));
    return p;
}

}  // namespace vecmath
