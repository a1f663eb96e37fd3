// The tangent: N = round(2t/pi), r = t - N pi/2 with |r| <= pi/4, and one rational function
// tan r ~ P(r)/Q(r), P = r (p0 + p1 r^2), Q = q0 + q1 r^2 + q2 r^4, taken as P/Q for an even N
// and as -Q/P for an odd one (tan(r + pi/2) = -1/tan r), so that no reciprocal of a tangent near
// zero is ever formed; the sign of x and the minus of the odd case come in by XOR, so that
// tan(-x) = -tan(x) bit for bit.
//
//   level 0   single, pi/2 as C1 + C2 + C3, one single division (the fast level takes this kernel)
//   level 1   double from the reduction on, one double division, no fused operation anywhere
//             (also not in its quotient, nor in its large-argument path)
//
// Lanes beyond the level's bound L (and NaNs) take the large-argument path on |x|: the fraction
// of |x|/pi to 64 bits gives the row j of a 128-row table at a_j = pi j/128 and R = |x| - a_j,
// and tan(a_j + R) = F2/(d_j - R) + a polynomial in R, with d_j = pi/2 - a_j the distance to the
// pole, which therefore keeps its relative accuracy next to the pole. Both levels take the
// reciprocal of the distance to about 2^-40 (a head cut short so that its error term is exact,
// a third-order correction and the tail of the distance) and carry the rounding errors of the
// head sums. Lanes below 2^-12 (zeros and subnormals among them) give x itself; infinities give
// NaN with a domain report.
#include <immintrin.h>

#include "frame/traverse.h"
#include "kernels/common/kernel_level.h"
#include "kernels/common/polynomial.h"
#include "kernels/common/vector.h"
#include "kernels/kernels.h"
#include "kernels/trig/reduction.h"
#include "tables/trig_tables.h"

namespace vecmath::trig {
namespace {

// Row j of the level's tan_large_table, F0 to F9.
struct TangentRow {
    __m256 f[10];
};

template <class K>
inline TangentRow tangent_row(__m256i j) {
    // 40 bytes a row: 32 j + 8 j.
    const Rows rows(K::large_table, _mm256_add_epi32(_mm256_slli_epi32(j, 5), _mm256_slli_epi32(j, 3)));
    TangentRow row;
    rows.four_columns(0, &row.f[0]);
    rows.four_columns(16, &row.f[4]);
    rows.two_columns(32, &row.f[8]);
    return row;
}

inline __m256 cut(__m256 v, int32_t mask) { return _mm256_and_ps(v, as_float(splat(mask))); }

// tan(a_j + R) for |x| beyond L, signed at the end. Inlined into the special-lane step, which then
// holds the constants across its vectors instead of building them again at every call.
template <class K, Level L>
[[gnu::always_inline]] inline __m256 large_tangent(__m256 x) {
    const __m256 v = magnitude(x);
    const LargeReduction reduction = reduce_large<K, L != Level::accurate>(v);
    const TangentRow row = tangent_row<K>(reduction.j);
    const __m256* f = row.f;
    const __m256 one = splat(K::ONE);
    __m256 result;
    if constexpr (L == Level::balanced) {
        const __m256 r = _mm256_add_ps(reduction.r_lo, reduction.r_hi);
        // The distance F0 + F1 - R as a head Dh of 12 bits and a tail dlo.
        const __m256 d = _mm256_sub_ps(f[0], r);
        const __m256 d_error = _mm256_sub_ps(_mm256_sub_ps(f[0], d), r);
        const __m256 dh = cut(d, K::G);
        const __m256 dlo = _mm256_add_ps(d_error, _mm256_add_ps(_mm256_sub_ps(d, dh), f[1]));
        // 1/Dh: the estimate cut to 12 bits, so that e = 1 - y Dh is exact, and y (1 + e)(1 + e^2).
        const __m256 y = cut(_mm256_rcp_ps(dh), K::G);
        const __m256 e = _mm256_fnmadd_ps(y, dh, one);
        const __m256 y3 = _mm256_mul_ps(_mm256_fmadd_ps(e, y, y), _mm256_fmadd_ps(e, e, one));
        // 1/(Dh + dlo) - y = y3 (e - delta + delta^2), delta = dlo y3.
        const __m256 delta = _mm256_mul_ps(dlo, y3);
        const __m256 correction =
            _mm256_mul_ps(y3, _mm256_fmadd_ps(delta, delta, _mm256_sub_ps(e, delta)));
        // The head F2 y + F3 + F5 R and the rounding errors of its two sums.
        const __m256 a0 = _mm256_fmadd_ps(r, f[5], f[3]);
        const __m256 a0_error = _mm256_fmadd_ps(r, f[5], _mm256_sub_ps(f[3], a0));
        const __m256 h = _mm256_fmadd_ps(y, f[2], a0);
        const __m256 h_error = _mm256_add_ps(a0, _mm256_fmsub_ps(f[2], y, h));
        const __m256 low = _mm256_add_ps(
            f[4], _mm256_add_ps(_mm256_fmadd_ps(f[2], correction, a0_error), h_error));
        const __m256 a1 = _mm256_fmadd_ps(r, f[7], f[6]);
        const __m256 a2 = _mm256_fmadd_ps(r, f[9], f[8]);
        const __m256 b = _mm256_fmadd_ps(a2, _mm256_mul_ps(r, r), a1);
        result = _mm256_add_ps(h, _mm256_fmadd_ps(r, b, low));
    } else {
        // Level 0's evaluation with every product and sum rounded on its own, and r_lo kept
        // apart from R.
        const auto add = [](__m256 p, __m256 q) { return _mm256_add_ps(p, q); };
        const auto sub = [](__m256 p, __m256 q) { return _mm256_sub_ps(p, q); };
        const auto mul = [](__m256 p, __m256 q) { return _mm256_mul_ps(p, q); };
        const __m256 r = reduction.r_hi, rl = reduction.r_lo;
        const __m256 d = sub(f[0], r);
        const __m256 d_error = sub(sub(sub(f[0], d), r), rl);
        const __m256 dh = cut(d, K::G);
        const __m256 dlo = add(d_error, add(f[1], sub(d, dh)));
        const __m256 y = cut(_mm256_rcp_ps(dh), K::G);
        const __m256 e = sub(one, mul(dh, y));
        const __m256 y1 = add(y, mul(y, e));
        const __m256 y3 = add(y1, mul(mul(e, e), y1));
        const __m256 delta = mul(dlo, y3);
        const __m256 correction = mul(y3, sub(mul(delta, delta), sub(delta, e)));
        const __m256 t0 = mul(f[2], y);
        const __m256 a0 = add(f[3], mul(r, f[5]));
        const __m256 a0_error = add(sub(f[3], a0), mul(r, f[5]));
        const __m256 h = add(t0, a0);
        const __m256 h_error = add(a0, sub(t0, h));
        const __m256 low = add(add(add(add(mul(f[2], correction), a0_error), h_error),
                                   mul(add(f[6], f[5]), rl)),
                               f[4]);
        const __m256 poly = mul(r, add(add(f[6], mul(r, f[7])), mul(add(f[8], mul(r, f[9])), mul(r, r))));
        result = add(h, add(low, poly));
    }
    return _mm256_xor_ps(result, sign_of(x));
}

template <class K, Level L>
struct Tangent : KernelLevel<Function::tan, L> {
    static __m256 special(__m256 x) { return outside_ordinary_range<K, true>(x); }

    static __m256 eval(__m256 x) {
        const __m256 t = ordinary_magnitude(x, special(x));
        const Quotient q = L == Level::accurate ? quotient_unfused<K>(t) : quotient<Fn::tangent, K>(t);
        // (-1)^N and the sign of x: -Q/P for an odd N, and tan(-x) = -tan(x).
        const __m256 sign = _mm256_xor_ps(parity_sign(q), sign_of(x));
        if constexpr (L == Level::accurate) {
            // Even N: bit 0 of N moved to the sign bit leaves zero; the mask widened to doubles.
            const __m256i even = _mm256_cmpeq_epi32(as_int(parity_sign(q)), _mm256_setzero_si256());
            const __m256d even_low = _mm256_castsi256_pd(_mm256_cvtepi32_epi64(_mm256_castsi256_si128(even)));
            const __m256d even_high = _mm256_castsi256_pd(_mm256_cvtepi32_epi64(_mm256_extracti128_si256(even, 1)));
            const Doubles td = widen(t), nd = widen(q.nf);
            const auto tangent_of_r = [](__m256d t, __m256d nf, __m256d even) {
                const __m256d r = reduced_in_double<K, false>(t, nf);
                const __m256d r2 = _mm256_mul_pd(r, r);
                const __m256d p = _mm256_add_pd(r, _mm256_mul_pd(r2, _mm256_mul_pd(_mm256_set1_pd(K::p[1]), r)));
                const __m256d q = _mm256_add_pd(
                    _mm256_set1_pd(K::q[0]),
                    _mm256_mul_pd(r2, _mm256_add_pd(_mm256_set1_pd(K::q[1]),
                                                    _mm256_mul_pd(_mm256_set1_pd(K::q[2]), r2))));
                return _mm256_div_pd(_mm256_blendv_pd(q, p, even), _mm256_blendv_pd(p, q, even));
            };
            return _mm256_xor_ps(narrow({tangent_of_r(td.low, nd.low, even_low),
                                         tangent_of_r(td.high, nd.high, even_high)}),
                                 sign);
        } else {
            // Odd N: bits 0 and 1 of N moved to bits 30 and 31 leave a non-zero single (2 or -2)
            // exactly when bit 0 is set; -0 compares equal to 0.
            const __m256 odd = _mm256_cmp_ps(as_float(_mm256_slli_epi32(as_int(q.u), 30)),
                                             _mm256_setzero_ps(), _CMP_NEQ_UQ);
            const __m256 r = reduced<K>(t, q.nf);
            const __m256 r2 = _mm256_mul_ps(r, r);
            const __m256 p = _mm256_mul_ps(r, horner(K::p, r2));
            const __m256 qr = horner(K::q, r2);
            const __m256 num = _mm256_blendv_ps(p, qr, odd);
            const __m256 den = _mm256_blendv_ps(qr, p, odd);
            return _mm256_xor_ps(_mm256_div_ps(num, den), sign);
        }
    }

    static uint32_t settle_in_vector(uint32_t, __m256 x, __m256& y, uint32_t lanes) {
        return settle_trig_lanes<K, true>(x, y, lanes, large_tangent<K, L>);
    }
    static int32_t special_value(const float* in, float* out) { return trig_special<K>(in, out); }
};

using TanBalanced = Tangent<tables::tan_a0, Level::balanced>;
using TanAccurate = Tangent<tables::tan_a1, Level::accurate>;

}  // namespace
}  // namespace vecmath::trig

// The fast level takes the balanced kernel (src/registry.py says why).
VECMATH_DEFINE_KERNELS_AND_ROUTINE(tan_f32_a0, vecmath::trig::TanBalanced)
VECMATH_DEFINE_KERNELS_AND_ROUTINE(tan_f32_a1, vecmath::trig::TanAccurate)
