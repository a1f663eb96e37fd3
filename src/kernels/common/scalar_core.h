// The double-precision exponential and logarithm that the special-value routines of exp2, exp10,
// expm1, log2 and log1p share. Each is accurate to about 2^-50 relative, so that the one rounding
// to single afterwards is right but where the exact value lies within 2^-20 of an ulp of a
// rounding boundary (and even there off by no more than that).
#pragma once

#include <cmath>
#include <cstdint>

#include "frame/bits.h"
#include "kernels/common/polynomial.h"
#include "kernels/common/scalar.h"
#include "tables/scalar_core_tables.h"

namespace vecmath {

// e^r - 1 for |r| <= ln2/128: r + r^2 P(r).
inline double expm1_near_zero(double r) {
    using K = tables::exp2_core;
    return std::fma(horner(K::e, r) * r, r, r);
}

// 2^t for |t| < 2^9: 64 t = 64 m + j + 64 r/ln2 with k = 64 m + j the nearest integer to 64 t,
// so 2^t = 2^m 2^(j/64) e^r, 2^(j/64) = hi (1 + lo) from the table. t - k/64 is exact (both lie
// on t's grid and they differ by at most 1/128). At an integer t, r = 0 and j = 0: the result is
// 2^t exactly, with no flag raised.
inline double exp2_double(double t) {
    using K = tables::exp2_core;
    const double g = t * 64.0 + K::S64;
    const int32_t k = static_cast<int32_t>(static_cast<uint32_t>(bits(g)));
    const double kf = g - K::S64;
    const double q = expm1_near_zero((t - kf * K::inv64) * K::ln2);
    const double hi = K::table[2 * (k & 63)];
    const double lo = K::table[2 * (k & 63) + 1];
    return ((q + lo) * hi + hi) * double_power_of_two(k >> 6);
}

// log2 d for a positive normal double d = 2^e m, sqrt(1/2) <= m <= sqrt(2): with
// t = (m - 1)/(m + 1), log2 m = t P(t^2). m - 1 and m + 1 are exact for the doubles of at most
// 52 significant bits that the callers pass. At a power of two t = 0 and the result is e exactly.
inline double log2_double(double d) {
    using K = tables::log2_core;
    double m = significand(d);
    double e = static_cast<double>(exponent_of(d));
    if (m > K::sqrt2) {
        m *= K::half;
        e += K::one;
    }
    const double t = (m - K::one) / (m + K::one);
    return std::fma(t, horner(K::p, t * t), e);
}

// ln(1 + x) for x > -1, x a single (so that 1 + x is exact in double from |x| >= 2^-20 up to 2^32,
// and carries a relative error of 2^-53 beyond), in double.
inline double log1p_double(double x) {
    using K = tables::log1p_series;
    if (std::fabs(x) < K::bound) return horner(K::s, x) * x;
    return log2_double(1.0 + x) * tables::exp2_core::ln2;
}

}  // namespace vecmath
