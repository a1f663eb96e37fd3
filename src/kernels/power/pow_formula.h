// pow(x, y) = 2^t with t = y log2 x, at three levels:
//
//   accurate   in double precision on two halves of four lanes: x = 2^E m, m in [0.705, 1.41),
//              c the centre of m's cell of 2^-7 (128 cells; c = 1 in the cell around 1) and
//              r = m/c - 1, |r| <= 2^-8, so log2 x = E - log2(1/c) + r P(r) (P of degree 4,
//              log2 x to 2^-46 relative); t = y log2 x; 8t = 8m' + j + 8r' with |r'| <= 1/16,
//              2^t = 2^m' 2^(j/8) (1 + r' Q(r')) (Q of degree 5, 2^-44): one rounding to single
//   balanced   the same with P of degree 3 (2^-37) and Q of degree 3 (2^-28)
//   fast       in single precision: log2 x = E + f P(f) with x = 2^E (1 + f) on the same split
//              (P of degree 6, 2^-19.7), t = y log2 x, 2^t = 2^k 2^r with |r| <= 1/2 (degree 3)
//
// The accurate level's error: t carries a relative 2^-45 at most, that is below 2^-38 absolute
// for |t| < 125, and 2^t a relative 2^-37.5 before the single rounding: 0.5 ULP and 2^-13 of one.
// Integer and half-integer y need nothing of their own: exact results such as 3^2 or 4^0.5 lie
// far closer to their single than any rounding boundary, and x = 1 gives t = 0 and 1 exactly.
//
// The vector formulas take positive normal x with finite y. Special lanes: every other pair, and
// the pairs whose |y log2 x| may reach 125 (the result then may overflow or leave the normal
// range, which calls for a status), told by an estimate t' of y log2 x in single precision
// (log2 x to a relative 2^-8) against a bound below 125 by that margin. The double-precision
// levels compute those lanes all the same (t held within [-160, 136], so that the conversion
// to single overflows, rounds into the subnormal range or to zero, with its flags), and their
// routine only attaches the status; the fast level's routine settles by t' the results that
// certainly overflow or round to zero. What is left, and every pair the formulas do not take,
// goes to complete_pow: Annex F's special values, poles, domain errors, then 2^(y log2 |x|) on
// the double-precision core (log2 to 2^-50, exp2 to 2^-52) with the sign for an odd integer y.
// Lanes a formula does not compute get x = 1 and y = 0 first, so that they raise no flag.
//
// Worst errors measured on Intel(R) Xeon(R) Processor over 21 million pairs against MPFR
// (tests/two_input, VECMATH_PAIRS=4194304: log-uniform over all finite floats, results in and
// beyond range, x near 1 with large |y|, results near 2^128 and below 2^-126, strided x with
// y in {2, 3, 1/2, -1, -2, 1/3}): accurate 0.500009 ULP at (0x1.005838p+0, 0x1.ee0a3ep+15),
// balanced 0.511 ULP at (0x1.ffed56p-1, -0x1.1859eap+19), fast relative 2^-12.26 at
// (0x1.f46f34p-1, -0x1.d4dccep+11).
#pragma once

#include <immintrin.h>

#include <cmath>
#include <cstdint>

#include "frame/platform.h"
#include "kernels/common/double_lanes.h"
#include "kernels/common/exp_reduction.h"
#include "kernels/common/polynomial.h"
#include "kernels/common/scalar.h"
#include "kernels/common/scalar_core.h"
#include "kernels/common/vector.h"
#include "kernels/explog/log_reduction.h"
#include "tables/pow_tables.h"
#include "vecmath.h"

namespace vecmath {

// ---- the estimate and the special lanes -------------------------------------------------------

// log2 x to a relative 2^-8 for positive normal x, on the accurate level's split (which the
// compiler then computes once for both); finite (and of no meaning) for any other pattern.
inline __m256 estimate_log2(__m256 x) {
    using K = tables::pow_estimate;
    using R = tables::pow_rows;
    const ExponentMantissa s = split_exponent_mantissa(x, R::offset, R::mantissa_mask, K::one);
    return _mm256_fmadd_ps(s.f, horner(K::p, s.f), _mm256_cvtepi32_ps(s.exponent));
}

// |y| held within [2^-60, 2^64], on the pattern.
inline __m256 held_magnitude(__m256 y) {
    using K = tables::pow_estimate;
    const __m256i held = _mm256_max_epi32(as_int(magnitude(y)), splat(K::y_low));
    return as_float(_mm256_min_epi32(held, splat(K::y_high)));
}

// All-ones where x is not a positive normal number or y is not finite: the lanes no formula takes.
inline __m256 pow_outside_formulas(__m256 x, __m256 y) {
    using K = tables::pow_estimate;
    const __m256 y_not_finite =
        as_float(_mm256_cmpgt_epi32(as_int(magnitude(y)), splat(K::infinity - 1)));
    return _mm256_or_ps(outside_positive_normals(x), y_not_finite);
}

// t' = y log2 |x| to a relative 2^-8 for normal x (finite for any x and y).
inline __m256 estimate_t(__m256 x, __m256 y) {
    return _mm256_mul_ps(with_sign_of(y, held_magnitude(y)), estimate_log2(magnitude(x)));
}

// The arguments the formulas compute: x = 1 and y = 0 in the lanes outside them, which then raise
// no flag. (A plain blend: the same in the formula and in the test, so computed once for both.)
struct FormulaArguments {
    __m256 outside, x, y;
};
inline FormulaArguments formula_arguments(__m256 x, __m256 y) {
    const __m256 outside = pow_outside_formulas(x, y);
    return {outside, _mm256_blendv_ps(x, splat(1.0f), outside), _mm256_andnot_ps(outside, y)};
}

// Those, and the lanes where |y log2 x| may reach 125.
inline __m256 pow_special_lanes(__m256 x, __m256 y) {
    using K = tables::pow_estimate;
    const FormulaArguments a = formula_arguments(x, y);
    const __m256 t = _mm256_mul_ps(held_magnitude(a.y), magnitude(estimate_log2(a.x)));
    return _mm256_or_ps(a.outside, compare_quiet<_CMP_GT_OQ>(t, splat(K::bound)));
}

// Quiet range mode: among the special lanes, those whose result certainly overflows get +-inf and
// those whose result certainly rounds to zero get +-0, without a status; the sign is that of x
// where y is an odd integer. Lanes with normal x and finite y qualify, negative x only with an
// integer y (otherwise the result is a domain error). Returns the special lanes left.
inline uint32_t settle_pow_quiet_range(uint32_t mode, __m256 x, __m256 y, __m256& r,
                                       uint32_t lanes) {
    using K = tables::pow_estimate;
    if ((mode & VECMATH_MODE_ERRMODE_MASK) != VECMATH_MODE_QUIET_RANGE) return lanes;
    const __m256 t = estimate_t(x, y);
    const __m256 integer = _mm256_cmp_ps(
        _mm256_round_ps(y, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC), y, _CMP_EQ_OQ);
    // Integers from 2^24 on are even; |y| is held there so that the conversion stays in range.
    const __m256i held = _mm256_min_epi32(as_int(magnitude(y)), splat(K::two_24));
    const __m256i odd = _mm256_slli_epi32(_mm256_cvttps_epi32(as_float(held)), 31);
    const __m256 sign = _mm256_and_ps(sign_of(x), _mm256_and_ps(integer, as_float(odd)));
    const __m256 y_finite =
        as_float(_mm256_cmpgt_epi32(splat(K::infinity), as_int(magnitude(y))));
    const __m256 x_positive = as_float(_mm256_cmpgt_epi32(as_int(x), splat(-1)));
    const __m256 qualifies = _mm256_andnot_ps(
        outside_normals(x), _mm256_and_ps(y_finite, _mm256_or_ps(integer, x_positive)));
    const __m256 above = _mm256_and_ps(qualifies, compare_quiet<_CMP_GT_OQ>(t, splat(K::T_hi)));
    const __m256 below = _mm256_and_ps(qualifies, compare_quiet<_CMP_LT_OQ>(t, splat(K::T_lo)));
    r = _mm256_blendv_ps(r, _mm256_or_ps(as_float(splat(K::infinity)), sign), above);
    r = _mm256_blendv_ps(r, sign, below);
    return lanes & ~static_cast<uint32_t>(_mm256_movemask_ps(_mm256_or_ps(above, below)));
}

// ---- the scalar routine ---------------------------------------------------------------------

// pow for any x and y (under denormals-are-zero a subnormal arrives as zero): Annex F's values
// first, then 2^(y log2 |x|) on the double core, with the sign of x for an odd integer y.
inline int32_t complete_pow(float x, float y, float* out) {
    using K = tables::pow_special;
    const double dx = x, dy = y;
    if (dy == 0.0 || dx == 1.0) {  // pow(x, +-0) = 1 and pow(1, y) = 1, even for a NaN
        *out = 1.0f;
        return kStatusOk;
    }
    if (std::isnan(x) || std::isnan(y)) {
        *out = x + y;  // a quiet NaN
        return kStatusOk;
    }
    const double ax = std::fabs(dx);
    const bool y_integer = std::isinf(dy) || std::nearbyint(dy) == dy;
    const bool y_odd = y_integer && std::fabs(dy) < K::two_24 && (static_cast<int64_t>(dy) & 1);
    const bool negative = std::signbit(x) && y_odd;  // the sign of the result
    if (ax == 0.0) {
        if (std::isinf(dy)) {  // exact and without an exception: +inf for y = -inf, +0 for +inf
            *out = dy < 0.0 ? INFINITY : 0.0f;
            return kStatusOk;
        }
        if (dy < 0.0) {  // a pole: +-inf, raising divide-by-zero
            *out = pole(negative ? -1.0 : 1.0, 0.0);
            return kStatusSingularity;
        }
        *out = negative ? x : 0.0f;
        return kStatusOk;
    }
    if (std::isinf(dy)) {  // exact: +0, 1 or +inf
        *out = ax == 1.0 ? 1.0f : (ax < 1.0) == (dy > 0.0) ? 0.0f : INFINITY;
        return kStatusOk;
    }
    if (std::isinf(dx)) {
        const float magnitude = dy > 0.0 ? INFINITY : 0.0f;
        *out = negative ? -magnitude : magnitude;
        return kStatusOk;
    }
    if (dx < 0.0 && !y_integer) {
        *out = invalid_nan();
        return kStatusDomain;
    }
    const double t = dy * log2_double(ax);
    const double sign = negative ? -1.0 : 1.0;
    if (t > K::t_over) {
        *out = static_cast<float>(sign * (platform::opaque(K::H) * platform::opaque(K::H)));
        return kStatusOverflow;
    }
    if (t < K::t_under) {
        *out = static_cast<float>(sign * (platform::opaque(K::eps) * platform::opaque(K::eps)));
        return kStatusUnderflow;
    }
    const double w = sign * exp2_double(t);
    const float result = static_cast<float>(w);  // overflow and underflow raised here
    *out = result;
    if (std::isinf(result)) return kStatusOverflow;
    // A tiny result is inexact unless 2^t came out a single exactly (integer t).
    if (std::fabs(w) < K::smallest_normal && static_cast<double>(result) != w) return kStatusUnderflow;
    return kStatusOk;
}

// The routine of a special lane. Lanes with positive normal x and finite y are special only for
// the range of their result, and most of them are settled without computing it again:
// - where the formula covers the whole range (`Covered`: the double-precision levels compute
//   2^t for t clamped to [-160, 136], whose conversion to single overflows, rounds into the
//   subnormal range or to zero with the right flags), its result in *out stands: a normal one
//   without a status, +inf with status 3, +0 with status 4; a subnormal one is computed again,
//   since only the exact powers go without a status;
// - otherwise the estimate t' settles the results that certainly overflow or round to zero.
// Everything else goes to complete_pow.
template <bool Covered>
int32_t pow_special_value(const float* in_x, const float* in_y, float* out) {
    using E = tables::pow_estimate;
    using K = tables::pow_special;
    const float x = *in_x, y = *in_y;
    const bool formula_arguments = (bits(x) - 0x00800000u) < 0x7F000000u && std::isfinite(y);
    if (formula_arguments) {
        if constexpr (Covered) {
            const float r = *out;
            if (std::isinf(r)) return kStatusOverflow;
            if (r == 0.0f) return kStatusUnderflow;
            if (r >= K::smallest_normal) return kStatusOk;
        } else {
            const float t = _mm256_cvtss_f32(estimate_t(_mm256_set1_ps(x), _mm256_set1_ps(y)));
            if (t > E::T_hi) {
                *out = static_cast<float>(platform::opaque(K::H) * platform::opaque(K::H));
                return kStatusOverflow;
            }
            if (t < E::T_lo) {
                *out = static_cast<float>(platform::opaque(K::eps) * platform::opaque(K::eps));
                return kStatusUnderflow;
            }
        }
    }
    return complete_pow(x, y, out);
}

// ---- the levels -------------------------------------------------------------------------------

// What every level shares: the special lanes, their routine and the quiet range mode.
template <bool Covered>
struct PowLanes {
    static __m256 special(__m256 x, __m256 y) { return pow_special_lanes(x, y); }
    static int32_t special_value(const float* x, const float* y, float* out) {
        return pow_special_value<Covered>(x, y, out);
    }
    static uint32_t settle_in_vector(uint32_t mode, __m256 x, __m256 y, __m256& r,
                                     uint32_t lanes) {
        return settle_pow_quiet_range(mode, x, y, r, lanes);
    }
};

// 2^(y log2 x) for four lanes in double precision: m, E and the byte offsets of the log rows from
// the split of x, y as it is.
template <class K>
inline __m256d pow_half(__m128 m, __m128i e, __m128i row_offsets, __m128 y) {
    using R = tables::pow_rows;
    const DoublePair row = double_rows(R::log, row_offsets);  // 1/c and -log2(1/c)
    const __m256d r = _mm256_fmsub_pd(_mm256_cvtps_pd(m), row.first, _mm256_set1_pd(1.0));
    const __m256d log2x =
        _mm256_fmadd_pd(r, horner(K::p, r), _mm256_add_pd(_mm256_cvtepi32_pd(e), row.second));
    const __m256d t = _mm256_max_pd(_mm256_min_pd(_mm256_mul_pd(_mm256_cvtps_pd(y), log2x),
                                                   _mm256_set1_pd(R::t_max)),
                                    _mm256_set1_pd(R::t_min));
    const __m256d u = _mm256_fmadd_pd(t, _mm256_set1_pd(8.0), _mm256_set1_pd(R::S8));
    const __m256d k = _mm256_sub_pd(u, _mm256_set1_pd(R::S8));
    const __m256d rt = _mm256_fnmadd_pd(k, _mm256_set1_pd(R::eighth), t);  // exact
    const __m256d q = _mm256_mul_pd(rt, horner(K::q, rt));
    // 2^m' 2^(j/8): k << 49 added to the pattern of the row, which has j << 49 taken off.
    const __m256d s = _mm256_castsi256_pd(_mm256_add_epi64(
        _mm256_castpd_si256(lookup8(R::exp, u)), _mm256_slli_epi64(_mm256_castpd_si256(u), 49)));
    return _mm256_fmadd_pd(s, q, s);
}

// The lanes no formula takes get x = 1 and y = 0, which raise no flag; the others are computed
// whatever their range.
template <class K>
struct PowInDouble : PowLanes<true> {
    static __m256 eval(__m256 x, __m256 y) {
        using R = tables::pow_rows;
        const FormulaArguments a = formula_arguments(x, y);
        const __m256i u = _mm256_sub_epi32(as_int(a.x), splat(R::offset));
        const __m256i e = _mm256_srai_epi32(u, 23);
        const __m256 m = as_float(
            _mm256_add_epi32(_mm256_and_si256(u, splat(R::mantissa_mask)), splat(R::offset)));
        const __m256i offsets = _mm256_slli_epi32(
            _mm256_and_si256(_mm256_srli_epi32(u, R::cell_shift), splat(R::cell_mask)), 4);
        return to_single(
            pow_half<K>(low_half(m), low_half(e), low_half(offsets), low_half(a.y)),
            pow_half<K>(high_half(m), high_half(e), high_half(offsets), high_half(a.y)));
    }
};

using PowAccurate = PowInDouble<tables::pow_a1>;
using PowBalanced = PowInDouble<tables::pow_a0>;

// The lanes outside the formula get x = 1 and y = 0, the range lanes t held within [-125, 125],
// where the formula raises no flag (their results come from the routine).
struct PowFast : PowLanes<false> {
    static __m256 eval(__m256 x, __m256 y) {
        using K = tables::pow_a2;
        using R = tables::pow_rows;
        const FormulaArguments a = formula_arguments(x, y);
        // |y| held within [2^-60, 2^64]: y log2 x stays normal or zero (2^t rounds to 1 as
        // before) and cannot overflow, and the lanes beyond 2^64, whose |t| exceeds 2^41 unless
        // x = 1 (t = 0 all the same), are special lanes anyway.
        const __m256 yh = with_sign_of(a.y, held_magnitude(a.y));
        const ExponentMantissa s = split_exponent_mantissa(a.x, R::offset, R::mantissa_mask, K::one);
        const __m256 f = s.f;
        const __m256 p =
            _mm256_fmadd_ps(f, horner_in_pairs<1>(K::p, f, _mm256_mul_ps(f, f)), splat(K::p[0]));
        const __m256 t = _mm256_mul_ps(yh, _mm256_fmadd_ps(f, p, _mm256_cvtepi32_ps(s.exponent)));
        const __m256 held = _mm256_max_ps(_mm256_min_ps(t, splat(K::t_max)), splat(-K::t_max));
        const ExpReduction e = reduce_exp(held, K::one, K::S, K::one);
        return scale_by_two_to_k(horner(K::c, e.r), e.u);
    }
};

}  // namespace vecmath
