// What the arcsine and the arccosine share. For a = |x|:
//
//   a < 1/2:   asin(a) = a + a z P(z),  z = a^2
//   a >= 1/2:  asin(a) = pi/2 - 2 asin(sqrt(y)),  y = (1 - a)/2 (exact),  z = y <= 1/4
//
// and acos(x) = pi/2 - asin(x), acos(a) = 2 asin(sqrt(y)), acos(-a) = pi - 2 asin(sqrt(y)). One
// pass computes both ranges: z = min(a^2, y), and the root W = 2 sqrt(y) = sqrt(2 (1 - a)) comes
// from the reciprocal-square-root estimate r of y, refined without a division:
//
//   R0 = r Y, Y = 2y;  r^2 y = 1 + e/2;  W = R0 (1 + e/2)^(-1/2) = R0 (1 - e/4 + 3e^2/32 - ...)
//
// to first order (level 2), second order (level 0), or as a head sh = r Y and a tail -g that
// carries the product's rounding error and the second-order correction (level 1).
//
// Flags: the lanes of the scalar routine (|x| > 1, and NaNs for the arccosine) run the formula
// on a NaN, so that |x| up to the largest float raises no overflow in a^2; the square is floored
// at 2^-62, so that a^2 and z^2 stay normal for a tiny x whose result is normal; and min(a^2, y)
// is taken on the bit patterns, because the floating-point minimum raises invalid for a NaN.
//
// The scalar routines are complete functions in double precision (see the end of this file).
#pragma once

#include <immintrin.h>

#include <cmath>
#include <cstdint>

#include "kernels/common/polynomial.h"
#include "kernels/common/scalar.h"
#include "kernels/common/vector.h"

namespace vecmath {

// ---- the vector formulas ------------------------------------------------------------------------

struct ArcsineReduction {
    __m256 Y;      // 2y = 1 - a
    __m256 z;      // the polynomial argument
    __m256 large;  // a >= 1/2, or a NaN
    __m256 r;      // rsqrt(y), y raised to T0 first
};

// |x|, and a NaN (all ones) in the lanes that the scalar routine finishes.
inline __m256 magnitude_or_nan(__m256 x, __m256 special) {
    return _mm256_or_ps(magnitude(x), special);
}

template <class K>
inline ArcsineReduction reduce_arcsine(__m256 a) {
    const __m256 half = splat(K::half);
    const __m256 y = _mm256_fnmadd_ps(half, a, half);
    // Both are non-negative or NaN, and non-negative floats order as their patterns do.
    const __m256 square = _mm256_fmadd_ps(a, a, splat(K::square_floor));
    const __m256 z = as_float(_mm256_min_epi32(as_int(square), as_int(y)));
    const __m256 large = compare_quiet<_CMP_NLT_UQ>(a, half);
    // For |x| = 1 the estimate of 1/sqrt(0) would be infinite and its products with Y = 0 NaNs:
    // y is raised to T0 (on the pattern, keeping a NaN), which gives a finite r and a root of 0.
    const __m256 r = _mm256_rsqrt_ps(as_float(_mm256_max_epi32(as_int(y), as_int(splat(K::T0)))));
    return {_mm256_add_ps(y, y), z, large, r};
}

enum class RootSign { plus, minus };

// W = 2 sqrt(y) (or -W) refined to first order (level 2) or second order (level 0).
template <class K, Level L, RootSign sign>
inline __m256 root(const ArcsineReduction& s) {
    const __m256 R0 = _mm256_mul_ps(s.r, s.Y);
    const __m256 e = _mm256_fmsub_ps(R0, s.r, splat(K::two));  // r^2 Y - 2, R0 rounded once
    __m256 k;
    if constexpr (L == Level::fast) {
        k = splat(K::k1);
    } else {
        k = _mm256_fmadd_ps(splat(K::k2), e, splat(K::k1));
    }
    const __m256 correction = _mm256_mul_ps(R0, e);
    return sign == RootSign::plus ? _mm256_fnmadd_ps(correction, k, R0)
                              : _mm256_fmsub_ps(correction, k, R0);
}

// Level 1: W = sh - g. sh = r Y and sl = r Y - sh exactly (a fused step; a product of Y's head
// with r is exact only if r has few bits, and the estimate's low bits are the processor's own),
// e = r^2 Y - 2 from both, and g = sh e (k1 + k2 e) - sl.
struct RootHeadTail {
    __m256 sh, g;
};

template <class K>
inline RootHeadTail root_head_tail(const ArcsineReduction& s) {
    const __m256 sh = _mm256_mul_ps(s.r, s.Y);
    const __m256 sl = _mm256_fmsub_ps(s.r, s.Y, sh);
    const __m256 e = _mm256_fmadd_ps(s.r, sl, _mm256_fmsub_ps(s.r, sh, splat(K::two)));
    const __m256 k = _mm256_fmadd_ps(splat(K::k2), e, splat(K::k1));
    return {sh, _mm256_fmsub_ps(_mm256_mul_ps(sh, e), k, sl)};
}

// The odd part's factor: asin(v) = v + v * factor. Level 2: p(z); levels 0 and 1: z P(z) with P
// as two linear pairs joined by z^2 and one Horner step.
template <class K, Level L>
inline __m256 odd_factor(__m256 z) {
    if constexpr (L == Level::fast) {
        return horner(K::c, z);
    } else {
        return _mm256_mul_ps(z, horner(K::c, z));
    }
}

// ---- the scalar routines -----------------------------------------------------------------------

// +-inf and NaNs: x/x, a quiet NaN that raises invalid for the infinities (outside the domain) and
// for a signalling NaN.
inline int32_t arcsine_of_non_finite(float x, float* out) {
    *out = x / x;
    return std::isnan(x) ? kStatusOk : kStatusDomain;
}

// A finite x beyond [-1, 1]: (x - x)/(x - x), a NaN that raises invalid.
inline int32_t outside_arcsine_domain(float x, float* out) {
    *out = (x - x) / (x - x);
    return kStatusDomain;
}

inline double head26(double v, double veltkamp) { return split(v, veltkamp).hi; }

// asin(d) for 0 < d < 1/2 as a head and a tail: d + G d^3 + H d^5 + d^7 S(d^2), with G and H as
// head + tail and the powers of d as exact sums of heads of 26 bits (whose products are exact)
// and tails formed with fused multiply-adds.
template <class T>
DoubleDouble arcsine_series(double d) {
    const double dh = head26(d, T::SPL);
    const double m2 = dh * dh;
    const double m2h = head26(m2, T::SPL);
    const double p3 = dh * m2h;
    const double p3h = head26(p3, T::SPL);
    const double A = (dh + d) * (d - dh);                       // d^2 - dh^2
    const double B = A + (m2 - m2h);                            // d^2 = m2h + B
    const double p3t = std::fma(B, d, m2h * (d - dh));          // d^3 = p3 + p3t
    const double p5 = m2h * p3h;
    const double p5h = head26(p5, T::SPL);
    const double p5t = std::fma(p3t + (p3 - p3h), m2h, B * (p3t + p3));  // d^5 = p5 + p5t
    const double m = m2 + A;                                    // d^2
    // Head: d + GH p3h + HH p5h, each product exact, each sum's error recovered.
    const double u1 = p3h * T::GH + d;
    const double w = u1 + p5h * T::HH;
    // Tail, the smallest terms first.
    double tau1 = (p5 + p5t) * T::HL;
    tau1 = std::fma(p3t + p3, T::GL, tau1);
    tau1 = std::fma(p5 + p5t, m * horner(T::S, m), tau1);
    tau1 = std::fma(T::GH, p3t, tau1);
    tau1 = std::fma(T::GH, p3 - p3h, tau1);
    tau1 += (d - u1) + p3h * T::GH;
    const double w_error = (u1 - w) + p5h * T::HH;
    const double tau = std::fma(T::HH, p5t, std::fma(p5 - p5h, T::HH, w_error)) + tau1;
    return {w, tau};
}

// acos(d) for 1/2 <= d <= 1 as rho + rho': sqrt(f/2) Q(f), f = 1 - d (exact),
// Q(f) = q0 + q1 f + q2 f^2 + f^3 Psi(f).
// The root: f/2 = m 2^(2j) with m in [1, 4); theta ~ 1/sqrt(m) from the table, b = m theta^2 - 1,
// and sqrt(m) = m theta (1 + b)^(-1/2) = C theta + (m - C) theta + m theta b Phi(b), C the head
// of m.
template <class T>
DoubleDouble arccosine_root_series(double d) {
    const double f = T::one - d;
    const double half_f = f * T::half;
    const int32_t h = exponent_of(half_f);  // -1023 for f = 0, which gives a root of 0
    const double l = half_f * double_power_of_two(-h);
    const int32_t odd = h & 1;
    const double m = odd != 0 ? l + l : l;
    const int32_t j = (h - odd) / 2;
    const uint32_t index = (static_cast<uint32_t>(bits(l + T::SH)) & 0x1FF) + 256 * odd;
    const double theta = T::rsqrt_table[index];
    const double theta2 = theta * theta;  // exact: 26-bit seeds
    const double C = head26(m, T::SPM);
    const double b = std::fma(m - C, theta2, std::fma(C, theta2, -T::one));
    const double scale = double_power_of_two(j);
    const double D = theta * C * scale;
    const double root_tail = scale * ((m - C) * theta + m * (theta * (b * horner(T::phi, b))));
    // The series: F^2 q2H and F q1H are exact, their sum's and q0H's errors recovered.
    const double F = head26(f, T::SPL);
    const double F2 = F * F;
    const double G2 = head26(F2, T::SPL);
    const Sum I = fast_two_sum(F * T::q1H, G2 * T::q2H);
    const Sum J = fast_two_sum(T::q0H, I.sum);
    const double Jh = head26(J.sum, T::SPL);
    const double low = std::fma(std::fma(T::q2L, f, T::q1L), f, T::q0L);
    const double fF = f - F;
    double series_tail = f * f * f * horner(T::psi, f) + low;
    series_tail += std::fma(std::fma(fF, F + f, F2 - G2), T::q2H, fF * T::q1H);
    series_tail += (J.sum - Jh) + (J.error + I.error);
    const double Dh = head26(D, T::SPL);
    const double rho = Dh * Jh;  // exact
    const double rho_tail = std::fma(Dh, series_tail, ((D - Dh) + root_tail) * (Jh + series_tail));
    return {rho, rho_tail};
}

// head + tail rounded once to single, and with the sign of x.
inline float rounded(DoubleDouble v) { return round_to_single(v.hi, v.lo); }
inline float rounded_with_sign_of(float x, DoubleDouble v) {
    return x < 0.0f ? -rounded(v) : rounded(v);
}

// c - (rho + rho') for a constant c = cH + cL, cH the larger: the head's rounding error recovered.
inline DoubleDouble subtract_from(double cH, double cL, DoubleDouble v) {
    const double U = cH - v.hi;
    return {U, ((cH - U) - v.hi) + (cL - v.lo)};
}

}  // namespace vecmath
