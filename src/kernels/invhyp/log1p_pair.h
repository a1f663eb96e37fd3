// The logarithm stage of the inverse hyperbolic functions: ln(1 + X + Xl) for a non-negative X
// and the part Xl of the exact argument that X lost, or ln(Z) + K ln 2 in the lanes of a large
// range, where the caller has scaled its argument into Z. asinh, acosh and atanh build their
// argument as 1 + X so that small arguments keep every bit: the stage sees X and its tail instead
// of a sum already rounded to 1.
//
// Both forms first form the sum S = max(1, X) + min(1, X) together with what it lost.
//
// log1p_pair_poly (levels 2 and 0): S = 2^k m with 2/3 <= m < 4/3 by the logarithm's split, the
// tail folded into f' = (m - 1) + Sl 2^-k, and ln(1 + f') ~ f' + f'^2 P(f'); the result is
// k ln2 + that.
//
// log1p_pair_table (level 1): m = the significand of S under the exponent of 2^-8, so that
// S = 2^(E - 119) m with E the biased exponent; c = rcp(m) rounded to an integer (128 ... 256) and
// M = c 2^(119 - E), so that u = M S - 1 = c m - 1 is exact and |u| < 0.0047. Then
//     ln S = (E - 127) ln2 + ln(256/c) + ln(1 + u),
// with (E - 127) ln2 + ln(256/c) = E (LN2H + LN2L) + (Th + Tl) from the row of c, the exact
// products and sums of heads carried apart from the tails, and ln(1 + u) ~ u + c0 u^2 + c1 u^3.
// The row of 256 is exactly -127 (LN2H, LN2L), so ln 1 is +0.
#pragma once

#include <immintrin.h>

#include <bit>
#include <cstdint>
#include <type_traits>

#include "kernels/common/polynomial.h"
#include "kernels/common/table_rows.h"
#include "kernels/common/vector.h"
#include "kernels/explog/log_reduction.h"

namespace vecmath {

// The lanes of the large range (all-ones in `big`), where the stage takes ln(z) + T::KOFF ln 2.
struct LargeRange {
    __m256 big, z;
};
// For a caller without a large range (atanh).
struct NoLargeRange {};

template <class Range>
inline constexpr bool kHasLargeRange = std::is_same_v<Range, LargeRange>;

// S = hi + lo, hi = max(1, X), lo = min(1, X).
struct SumWithOne {
    __m256 hi, lo, s;
};
template <class T>
inline SumWithOne sum_with_one(__m256 x) {
    const __m256 hi = _mm256_max_ps(splat(T::one), x), lo = _mm256_min_ps(splat(T::one), x);
    return {hi, lo, _mm256_add_ps(hi, lo)};
}

// The biased exponent E of g as a single, plus KOFF in the large range's lanes.
template <class T, class Range>
inline __m256 with_offset(__m256 e, const Range& range) {
    if constexpr (kHasLargeRange<Range>) {
        return _mm256_add_ps(e, _mm256_and_ps(range.big, splat(T::KOFF)));
    } else {
        return e;
    }
}

template <class T, class Range>
inline __m256 log1p_pair_poly(__m256 x, __m256 xl, const Range& range) {
    const SumWithOne sum = sum_with_one<T>(x);
    __m256 g = sum.s;
    // The tail of X and the rounding error of S.
    __m256 sl = _mm256_add_ps(xl, _mm256_add_ps(sum.lo, _mm256_sub_ps(sum.hi, sum.s)));
    if constexpr (kHasLargeRange<Range>) {
        g = _mm256_blendv_ps(g, range.z, range.big);
        sl = _mm256_andnot_ps(range.big, sl);
    }
    const ExponentMantissa split = split_exponent_mantissa(g, T::split, T::mantissa_mask, T::one);
    // 2^-k, built in the exponent field: the tail is scaled like the significand.
    const __m256 scale = as_float(_mm256_sub_epi32(splat(std::bit_cast<int32_t>(T::one)),
                                                   _mm256_slli_epi32(split.exponent, 23)));
    const __m256 f = _mm256_add_ps(_mm256_mul_ps(sl, scale), split.f);
    const __m256 v = _mm256_fmadd_ps(f, _mm256_mul_ps(f, horner(T::p, f)), f);
    const __m256 e = with_offset<T>(_mm256_cvtepi32_ps(split.exponent), range);
    return _mm256_fmadd_ps(splat(T::ln2), e, v);
}

// The rows (Th, Tl) of the eight lanes' c; the byte offset of row c is
// (bits(c) >> 13) - (bits(128) >> 13), that is 8 (c - 128).
inline WordPair log_rows(const float* table, __m256 c) {
    return float_pairs(table, _mm256_sub_epi32(_mm256_srli_epi32(as_int(c), 13),
                                               splat(std::bit_cast<int32_t>(128.0f) >> 13)));
}

template <class T, class Range>
inline __m256 log1p_pair_table(__m256 x, __m256 xl, const Range& range) {
    const SumWithOne sum = sum_with_one<T>(x);
    // The head of S, shortened from KS on, and the exact remainder (X >= 0: no magnitude needed).
    const __m256 whole = compare_quiet<_CMP_LT_OQ>(x, splat(T::KS));
    __m256 g = _mm256_and_ps(sum.s, _mm256_or_ps(whole, as_float(splat(T::MSKS))));
    __m256 sl = _mm256_add_ps(sum.lo, _mm256_sub_ps(sum.hi, g));
    if constexpr (kHasLargeRange<Range>) {
        g = _mm256_blendv_ps(g, range.z, range.big);
        sl = _mm256_andnot_ps(range.big, sl);
        xl = _mm256_andnot_ps(range.big, xl);
    }
    const __m256 m = as_float(_mm256_or_si256(_mm256_and_si256(as_int(g), splat(T::mantissa_mask)),
                                              splat(T::m_exponent)));
    const __m256 e = with_offset<T>(_mm256_cvtepi32_ps(_mm256_srli_epi32(as_int(g), 23)), range);
    const __m256 c = _mm256_round_ps(_mm256_rcp_ps(m), _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    // M = c 2^(119 - E), with E the exponent before the offset: M g = c m.
    const __m256 scale = as_float(_mm256_sub_epi32(
        splat(T::scale_119), _mm256_and_si256(as_int(g), splat(T::exponent_mask))));
    const __m256 big_m = _mm256_mul_ps(c, scale);
    // u + ul = M (S + Sl + Xl) - 1: u0 is exact, the tail's product is added with its error.
    const __m256 u0 = _mm256_fmsub_ps(big_m, g, splat(T::one));
    const __m256 p = _mm256_mul_ps(sl, big_m);
    const __m256 u = _mm256_add_ps(u0, p);
    const __m256 er = _mm256_sub_ps(p, _mm256_sub_ps(u, u0));
    const __m256 ul = _mm256_fmadd_ps(big_m, xl, er);
    const WordPair row = log_rows(T::log_table, c);
    // E LN2H + Th is exact; the small parts go together before the last addition.
    const __m256 a = _mm256_fmadd_ps(splat(T::LN2H), e, row.first);
    const __m256 b = _mm256_fmadd_ps(e, splat(T::LN2L), row.second);
    const __m256 q = _mm256_fmadd_ps(_mm256_mul_ps(u, u),
                                     _mm256_fmadd_ps(splat(T::c1), u, splat(T::c0)), ul);
    const __m256 s = _mm256_add_ps(u, a);
    const __m256 s_error = _mm256_sub_ps(u, _mm256_sub_ps(s, a));
    return _mm256_add_ps(_mm256_add_ps(q, _mm256_add_ps(b, s_error)), s);
}

// The level's form: the table form where the level's constants hold the table.
template <class T, class Range = NoLargeRange>
inline __m256 log1p_pair(__m256 x, __m256 xl, const Range& range = {}) {
    if constexpr (requires { T::log_table; }) {
        return log1p_pair_table<T>(x, xl, range);
    } else {
        return log1p_pair_poly<T>(x, xl, range);
    }
}

}  // namespace vecmath
