// What cosh and sinh share. Both work on a = |x| and cut it at a point g of a grid of ln2/N,
//
//     a = g + r,   g = k ln2/N,   e^g = 2^(k/N),
//
// where the hyperbolic functions of g come from powers of two, and
//
//     cosh a = cosh g cosh r + sinh g sinh r,     sinh a = sinh g cosh r + cosh g sinh r:
//
// each function is its own value at g (the lead) times cosh r plus the other one's value at g
// (the slope) times sinh r. So one core serves both, given the lead and the slope in that order.
//
//   levels 2 and 0   N = 1: cosh g and sinh g are 2^(k-1) +- 2^(-k-1), built in the exponent
//                    field; cosh r and sinh r by short polynomials in r^2
//   level 1          N = 16: row i of a 256-row table holds the expansion about g (lead + cubic
//                    in r); beyond row 255, where the e^-a terms no longer count, the row of
//                    k mod 16 and a rescaling by 2^((k - i)/16)
//
// The scalar routines are a complete cosh and sinh in double precision on the grid ln2/64 with
// the 65-row table of 2^(j/64) = hi + lo; they share the reduction, the two halves e^b/2 and
// e^-b/2 and, from T_mid on, e^b/2 alone.
#pragma once

#include <immintrin.h>

#include <cmath>
#include <cstdint>

#include "frame/bits.h"
#include "kernels/common/exp_reduction.h"
#include "kernels/common/polynomial.h"
#include "kernels/common/scalar.h"
#include "kernels/common/vector.h"
#include "kernels/common/table_rows.h"

namespace vecmath {

enum class Hyperbolic { cosh, sinh };

// ---- levels 2 and 0 ----------------------------------------------------------------------------

// a = k ln2 + r with |r| <= ln2/2. Below the vector bound k <= 126, so 2^(k-1) is finite and
// 2^(-k-1) normal, or +0 at k = 126 where its pattern wraps (negligible next to 2^125). r^2 is
// formed as r^2 + 2^-100: for a tiny r the plain square would fall below the normal range and
// raise underflow for a normal result; the floor changes nothing that the polynomials feed.
struct ReducedArgument {
    __m256 r, r2;
    __m256 cosh_g, sinh_g;
};

template <class K>
inline ReducedArgument grid_point(__m256 a) {
    const ExpReduction e = reduce_exp(a, K::L, K::S, K::C1, K::C2);
    const __m256i k_field = _mm256_slli_epi32(as_int(e.u), 23);
    const __m256 up = as_float(_mm256_add_epi32(splat(K::half), k_field));    // 2^(k-1)
    const __m256 down = as_float(_mm256_sub_epi32(splat(K::half), k_field));  // 2^(-k-1)
    return {e.r, _mm256_fmadd_ps(e.r, e.r, splat(K::square_floor)), _mm256_add_ps(up, down),
            _mm256_sub_ps(up, down)};
}

// lead cosh r + slope sinh r with
//   level 2: sinh r = r o(r^2), cosh r = 1 + r^2 e(r^2):  lead + r (slope o + r lead e)
//   level 0: sinh r = r + r^3 o(r^2) with r exact, cosh r - 1 = r^2 e(r^2):
//            lead + (sh slope + lead ch)
template <class K, Level L>
inline __m256 combine(const ReducedArgument& g, __m256 lead, __m256 slope) {
    if constexpr (L == Level::fast) {
        const __m256 o = horner(K::o, g.r2);
        const __m256 e = horner(K::e, g.r2);
        return _mm256_fmadd_ps(
            _mm256_fmadd_ps(g.r, _mm256_mul_ps(lead, e), _mm256_mul_ps(slope, o)), g.r, lead);
    } else {
        const __m256 sh = _mm256_fmadd_ps(g.r, _mm256_mul_ps(g.r2, horner(K::o, g.r2)), g.r);
        const __m256 ch = _mm256_mul_ps(g.r2, horner(K::e, g.r2));
        return _mm256_add_ps(lead, _mm256_fmadd_ps(sh, slope, _mm256_mul_ps(lead, ch)));
    }
}

// ---- level 1 -----------------------------------------------------------------------------------

// a = k ln2/16 + r with |r| <= ln2/32 and k <= 2047 below the vector bound; row i = k up to 255,
// beyond it 240 + (k mod 16), that is k less the multiple of 16 in max(k, 240) - 240. The row
// gives f(i ln2/16 + r) = lead + T0 + T1 r + T2 r^2 + T3 r^3 with lead = 2 T2, and for sinh
// lead = a in rows 0..31; the result is multiplied by 2^((k - i)/16) in its exponent field.
//
// sinh's row 0 is r^3/6 with T0 = T1 = T2 = 0: below `tiny`, where sinh a rounds to a, the
// polynomial runs on r = 0 so that r^3 never falls below the normal range, and the lead is
// a + a 2^-30, which rounds to a, inexact: underflow exactly for a subnormal a, as sinh's true
// value calls for. (cosh keeps its a at least 2^-30, see cosh.cpp.)
template <class K, Hyperbolic Fn>
inline __m256 expansion_from_table(__m256 a) {
    const ExpReduction e = reduce_exp(a, K::L16, K::S, K::C1, K::C2);
    const __m256i k = _mm256_xor_si256(as_int(e.u), as_int(splat(K::S)));
    const __m256i beyond = _mm256_andnot_si256(
        splat(15), _mm256_sub_epi32(_mm256_max_epi32(k, splat(K::last_rows)), splat(K::last_rows)));
    const __m256i row = _mm256_sub_epi32(k, beyond);
    const __m256i rescale = _mm256_slli_epi32(beyond, 19);
    const Columns t = table_columns(K::table, row);
    __m256 r = e.r;
    __m256 lead = _mm256_add_ps(t.c2, t.c2);
    if constexpr (Fn == Hyperbolic::sinh) {
        r = _mm256_and_ps(r, compare_quiet<_CMP_GE_OQ>(a, splat(K::tiny)));
        const __m256 own_rows = as_float(_mm256_cmpgt_epi32(splat(K::row_bound), row));
        lead = _mm256_blendv_ps(lead, _mm256_fmadd_ps(a, splat(K::nudge), a), own_rows);
    }
    const __m256 p = _mm256_fmadd_ps(
        r, _mm256_fmadd_ps(r, _mm256_fmadd_ps(r, t.c3, t.c2), t.c1), t.c0);
    return as_float(_mm256_add_epi32(as_int(_mm256_add_ps(lead, p)), rescale));
}

// ---- the scalar routines -----------------------------------------------------------------------

// b = (64n + j) ln2/64 + r, |r| <= ln2/128: kf = 64n + j, and the head b - kf C1_64, exact (kf
// C1_64 is exact and b - kf C1_64 small).
struct RoutineGrid {
    double kf, r_head;
    uint32_t j;
    int32_t n;
};

template <class K>
inline RoutineGrid routine_grid(double b) {
    const double g = std::fma(b, K::L64, K::S64);
    const uint32_t k = static_cast<uint32_t>(bits(g));
    const double kf = g - K::S64;
    return {kf, std::fma(-kf, K::C1_64, b), k & 63, static_cast<int32_t>(k >> 6)};
}

template <class K>
inline double reduced(const RoutineGrid& g) {
    return std::fma(-g.kf, K::C2_64, g.r_head);
}

// e^b / 2 = 2^(n-1) (hi_j + lo_j) e^r, for b from T_mid (cosh) or T_big (sinh) on, where e^-b
// is below the double result's last bit.
template <class K>
inline double half_exp(const RoutineGrid& g) {
    const double r = reduced<K>(g);
    const double q = std::fma(horner(K::e64, r) * r, r, r);  // e^r - 1
    const double hi = K::exp2_table[2 * g.j], lo = K::exp2_table[2 * g.j + 1];
    return (std::fma(q, hi, lo) + hi) * double_power_of_two(g.n - 1);
}

// The two halves before the factors e^r and e^-r: e^(b-r)/2 = M + M_lo = 2^(n-1) (hi_j + lo_j)
// and e^-(b-r)/2 = O + O_lo = 2^(-n-2) (hi_(64-j) + lo_(64-j)), since 2^(-j/64) = 2^((64-j)/64)/2.
struct Halves {
    double M, M_lo, O, O_lo;
};

template <class K>
inline Halves halves(const RoutineGrid& g) {
    const double up = double_power_of_two(g.n - 1), down = double_power_of_two(-g.n - 2);
    const double* plus = K::exp2_table + 2 * g.j;
    const double* minus = K::exp2_table + 2 * (64 - g.j);
    return {up * plus[0], up * plus[1], down * minus[0], down * minus[1]};
}

// cosh r - 1 and sinh r - r: the even and odd terms of e^r - 1 - r = r^2 (e64[0] + ... ).
struct EvenOdd {
    double even, odd;
};

template <class K>
inline EvenOdd even_odd(double r) {
    const double r2 = r * r;
    return {std::fma(std::fma(K::e64[4], r2, K::e64[2]), r2, K::e64[0]) * r2,
            std::fma(K::e64[3], r2, K::e64[1]) * r2 * r};
}

}  // namespace vecmath
