// atan2(y, x), the angle of the point (x, y), from a = min(|x|, |y|)/max(|x|, |y|) in [0, 1]:
//
//   A = arctan(a);  A -> pi/2 - A where |y| > |x|;  A -> pi - A where x is negative (its sign
//   bit set, so -0 counts);  the sign of y on the result
//
// that is base + (+-A) with base 0, pi/2 or pi, the sign of A flipped where exactly one of the two
// turns applies. The three levels differ in arctan(a):
//
//   accurate   in double precision on two halves of four lanes: j the nearest integer to 7a (from
//              a divided in single precision), c = j/7, t = (min - c max)/(max + c min), so
//              that |t| <= 0.0725 and arctan(a) = arctan(c) + t + t^3 R(t^2) (R of degree 3,
//              2^-50); base + (+-A) summed in double, rounded once to single
//   balanced   a by a division in single precision, arctan(a) = a + a u P1(u) with u = a^2, the
//              balanced arctangent's polynomial (tables::atan_a0), base as head + tail
//   fast       a by a division in single precision, the fast arctangent's polynomial
//              (tables::atan_a2: a division and four coefficients measured faster than the
//              reciprocal estimate with a Newton step on max scaled into its range)
//
// Special lanes: an infinite or NaN argument, both arguments zero or subnormal, and |y/x| below
// about 2^-123 (where the result approaches the subnormal range, and y = 0). They go to one scalar
// routine for every level: Annex F's zeros, pi and pi/2 of the right signs, infinities, NaNs,
// the tiny results with status 4 (underflow) and the rest by the accurate formula.
//
// Worst errors measured on Intel(R) Xeon(R) Processor over 8 million pairs against MPFR
// (tests/two_input, VECMATH_PAIRS=4194304: log-uniform over all finite floats, and |y/x| = 2^k
// for |k| <= 130 or within 2^-10 of 1, any signs): accurate 0.500000 ULP (to six digits) at
// (y, x) = (-0x1.844a56p+98, 0x1.abd4c6p+113), balanced 1.670 ULP at (-0x1.09ab3p-86,
// 0x1.098aeap-83), fast relative 2^-11.92 at (0x1.273904p-29, 0x1.b37cf6p-29).
#pragma once

#include <immintrin.h>

#include <cmath>
#include <cstdint>

#include "frame/platform.h"
#include "kernels/common/double_lanes.h"
#include "kernels/common/polynomial.h"
#include "kernels/common/scalar.h"
#include "kernels/common/vector.h"
#include "tables/atan2_tables.h"
#include "tables/invtrig_tables.h"

namespace vecmath {

// All-ones where the formulas cannot finish the lane (first argument y, second x).
inline __m256 atan2_special_lanes(__m256 y, __m256 x) {
    using K = tables::atan2_lanes;
    const __m256i ax = as_int(magnitude(x)), ay = as_int(magnitude(y));
    const __m256i larger = _mm256_max_epi32(ax, ay);
    const __m256i not_finite = _mm256_cmpgt_epi32(larger, splat(K::infinity - 1));
    const __m256i both_tiny = _mm256_cmpgt_epi32(splat(K::smallest_normal), larger);
    const __m256i tiny_ratio =
        _mm256_cmpgt_epi32(_mm256_sub_epi32(ax, ay), splat(K::tiny_ratio - 1));
    return as_float(_mm256_or_si256(_mm256_or_si256(not_finite, both_tiny), tiny_ratio));
}

// The parts of the reduction every level shares, on the lanes' magnitudes.
struct Atan2Parts {
    __m256 smaller, larger;
    __m256 swapped;  // |y| > |x|: A -> pi/2 - A
    __m256 x_sign;   // the sign bit of x: A -> pi - A
    __m256 y_sign;
};

// Special lanes get y = x = 1, which every formula finishes without a flag. Where |y| > |x| or
// x < 0 the quotient goes beside pi/2 or pi, and one below 2^-64 changes no result there: the
// smaller magnitude is raised to 2^-64 times the larger (on the pattern, so that no product can
// underflow), and the quotient then never leaves the normal range, which would raise underflow
// for a result of about pi/2 or pi.
inline Atan2Parts atan2_parts(__m256 y, __m256 x) {
    const __m256 special = atan2_special_lanes(y, x);
    const __m256 ay = select(special, magnitude(y), splat(tables::atan2_lanes::one));
    const __m256 ax = select(special, magnitude(x), splat(tables::atan2_lanes::one));
    const __m256 larger = _mm256_max_ps(ax, ay), swapped = _mm256_cmp_ps(ay, ax, _CMP_GT_OQ);
    const __m256i floor = _mm256_max_epi32(_mm256_sub_epi32(as_int(larger), splat(64 << 23)),
                                           _mm256_setzero_si256());
    const __m256 raised = as_float(_mm256_max_epi32(as_int(_mm256_min_ps(ax, ay)), floor));
    const __m256 beside_a_turn = _mm256_or_ps(swapped, as_float(_mm256_srai_epi32(as_int(x), 31)));
    return {select(beside_a_turn, _mm256_min_ps(ax, ay), raised), larger, swapped, sign_of(x),
            sign_of(y)};
}

// The single-precision levels' ending: base + (+-A) with base as head + tail, where the tail and
// +-A are summed first.
inline __m256 atan2_turn(const Atan2Parts& p, __m256 A) {
    using T = tables::atan2_turns;
    const __m256 negative = as_float(_mm256_srai_epi32(as_int(p.x_sign), 31));
    const __m256 hi = select(p.swapped, _mm256_and_ps(negative, splat(T::pi_hi)), splat(T::half_pi_hi));
    const __m256 lo = select(p.swapped, _mm256_and_ps(negative, splat(T::pi_lo)), splat(T::half_pi_lo));
    const __m256 flip = _mm256_and_ps(_mm256_xor_ps(p.swapped, negative), splat(-0.0f));
    return _mm256_xor_ps(_mm256_add_ps(hi, _mm256_add_ps(_mm256_xor_ps(A, flip), lo)), p.y_sign);
}

// ---- accurate ---------------------------------------------------------------------------------

// Four lanes: arctan(smaller/larger) + the turns, in double, from the centre's index j.
inline __m256d atan2_half(__m128 smaller, __m128 larger, __m128i j, __m128 swapped, __m128 negative) {
    using K = tables::atan2_a1;
    const __m256d s = _mm256_cvtps_pd(smaller), l = _mm256_cvtps_pd(larger);
    const __m256i j64 = _mm256_cvtepi32_epi64(j);
    const __m256d c = _mm256_mul_pd(_mm256_cvtepi32_pd(j), _mm256_set1_pd(K::seventh));
    // min - c max and max + c min, each rounded once, and their quotient to 2^-52 (a division:
    // the reciprocal estimate refined in double measured slower).
    const __m256d N = _mm256_fnmadd_pd(c, l, s), D = _mm256_fmadd_pd(c, s, l);
    const __m256d t = _mm256_div_pd(N, D);
    const __m256d t2 = _mm256_mul_pd(t, t);
    const __m256d A = _mm256_add_pd(lookup8(K::atan_c, _mm256_castsi256_pd(j64)),
                                    _mm256_fmadd_pd(_mm256_mul_pd(t, t2), horner(K::r, t2), t));
    const __m256d swap = _mm256_castsi256_pd(_mm256_cvtepi32_epi64(_mm_castps_si128(swapped)));
    const __m256d neg = _mm256_castsi256_pd(_mm256_cvtepi32_epi64(_mm_castps_si128(negative)));
    const __m256d base = _mm256_blendv_pd(_mm256_and_pd(neg, _mm256_set1_pd(K::pi)),
                                          _mm256_set1_pd(K::half_pi), swap);
    const __m256d flip = _mm256_and_pd(_mm256_xor_pd(swap, neg), _mm256_set1_pd(-0.0));
    return _mm256_add_pd(base, _mm256_xor_pd(A, flip));
}

struct Atan2Lanes {
    static __m256 special(__m256 y, __m256 x) { return atan2_special_lanes(y, x); }
    static int32_t special_value(const float* y, const float* x, float* out);
};

struct Atan2Accurate : Atan2Lanes {
    static __m256 eval(__m256 y, __m256 x) {
        using K = tables::atan2_a1;
        const Atan2Parts p = atan2_parts(y, x);
        const __m256 estimate = _mm256_div_ps(p.smaller, p.larger);
        const __m256i j = _mm256_cvtps_epi32(_mm256_mul_ps(estimate, splat(K::seven)));
        const __m256 negative = as_float(_mm256_srai_epi32(as_int(p.x_sign), 31));
        const __m256 result = to_single(
            atan2_half(low_half(p.smaller), low_half(p.larger), low_half(j), low_half(p.swapped),
                       low_half(negative)),
            atan2_half(high_half(p.smaller), high_half(p.larger), high_half(j),
                       high_half(p.swapped), high_half(negative)));
        return _mm256_xor_ps(result, p.y_sign);
    }
};

// ---- balanced and fast ------------------------------------------------------------------------

// The atan kernels' polynomial of the level (its table K, its coefficients C) on the quotient.
template <class K, const auto& C>
struct Atan2Single : Atan2Lanes {
    static __m256 eval(__m256 y, __m256 x) {
        const Atan2Parts p = atan2_parts(y, x);
        const __m256 a = _mm256_div_ps(p.smaller, p.larger);
        const __m256 u = _mm256_fmadd_ps(a, a, splat(K::square_floor));
        return atan2_turn(p, _mm256_fmadd_ps(a, _mm256_mul_ps(u, horner<1>(C, u)), a));
    }
};

using Atan2Balanced = Atan2Single<tables::atan_a0, tables::atan_a0::e>;
using Atan2Fast = Atan2Single<tables::atan_a2, tables::atan_a2::d>;

// ---- the scalar routine ---------------------------------------------------------------------

// atan2 for any y and x (under denormals-are-zero a subnormal arrives as zero).
inline int32_t Atan2Lanes::special_value(const float* in_y, const float* in_x, float* out) {
    using K = tables::atan2_lanes;
    using A = tables::atan2_a1;
    const float y = *in_y, x = *in_x;
    if (std::isnan(x) || std::isnan(y)) {
        *out = x + y;  // a quiet NaN
        return kStatusOk;
    }
    const double dy = y, dx = x;
    const double ay = std::fabs(dy), ax = std::fabs(dx);
    const bool x_negative = std::signbit(x);
    double angle;  // of (|x| or x, |y|), the sign of y applied at the end
    int32_t status = kStatusOk;
    if (ay == 0.0) {
        angle = x_negative ? A::pi : 0.0;  // +-0 or +-pi, exact as Annex F has them
    } else if (ax == 0.0) {
        angle = A::half_pi;
    } else if (std::isinf(ay)) {
        angle = std::isinf(ax) ? (x_negative ? A::three_quarter_pi : A::quarter_pi) : A::half_pi;
    } else if (std::isinf(ax)) {
        angle = x_negative ? A::pi : 0.0;
    } else if (ay < ax * K::small_ratio) {
        // arctan(a) = a (1 - a^2/3 ...) rounds as a does, a the quotient to 2^-53.
        const double a = ay / ax;
        angle = x_negative ? A::pi - a : a;
        if (!x_negative && a < K::smallest_normal_double) {
            platform::opaque(platform::opaque(K::eps) * K::eps);  // tiny and inexact
            status = kStatusUnderflow;
        }
    } else {
        // Both tiny: scaled by a power of two, which leaves the angle as it is.
        const double scale = (ax < K::scale_below && ay < K::scale_below) ? K::scale : 1.0;
        const float sy = static_cast<float>(ay * scale);
        const float sx = static_cast<float>(dx * scale);
        alignas(32) float lanes[8];
        _mm256_store_ps(lanes, Atan2Accurate::eval(_mm256_set1_ps(sy), _mm256_set1_ps(sx)));
        angle = lanes[0];
    }
    const float r = static_cast<float>(angle);
    *out = std::signbit(y) ? -r : r;
    return status;
}

}  // namespace vecmath
