// The sine and the cosine, both built on one odd polynomial for sin r, |r| <= pi/2, and sincos,
// which gives both at once:
//
//   sine     N = round(t/pi),          r = t - N pi,          sin x = sign(x) (-1)^N sin r
//   cosine   N = round((t + pi/2)/pi), r = t - (N - 1/2) pi,  cos x = (-1)^N sin r
//
//   level 2   single, pi as C1 + C2,       c1 r + c3 r^3 + c5 r^5 (c1 fitted)
//   level 0   single, pi as C1 + C2 + C3,  r + c3 r^3 + ... + c9 r^9
//   level 1   t and Nf converted to double, r and the degree-9 polynomial in double, one
//             rounding to single at the end
//
// The signs come in by XOR: (-1)^N from bit 0 of N, and for the sine the sign of x, so that
// sin(-x) = -sin(x) and cos(-x) = cos(x) bit for bit. Levels 2 and 0 clamp their results to
// [-1, 1]; where t + pi/2 rounds to pi/2 that clamp makes the cosine 1 (the polynomial is 1 or
// above there, checked over every such t), and level 1's double evaluation gives 1 by itself.
//
// Lanes beyond the level's bound L (and NaNs) take the large-argument path: the fraction of
// x/(2 pi) to 64 bits gives the row j of a 256-row table of f(a_j), f'(a_j) at a_j = 2 pi j/256
// and r = x - a_j, |r| <= pi/256, and f(a_j + r) = f(a_j) cos r + f'(a_j) sin r is summed in
// single with the rounding errors of its head carried along. The sine's lanes below 2^-12
// (zeros and subnormals among them) give x itself. Infinities give NaN with a domain report.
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

// f(a_j + r) from the row E0..E3 of the level's table (E1 + E2 = f(a_j), E0 + E3 = f'(a_j)):
// the head E1 + (E0 + E3) r as a compensated sum, the rest from the even and odd parts of
// cos r - 1 and sin r - r, and r_lo through the multiplier M = f'(a_j) - f(a_j) r.
template <class K>
inline __m256 large_sine_cosine(__m256 x) {
    const LargeReduction reduction = reduce_large<K, true>(x);
    const Columns row = columns_at_stored(K::large_table, _mm256_slli_epi32(reduction.j, 4));
    const __m256 e0 = row.c0, e1 = row.c1, e2 = row.c2, e3 = row.c3;
    const __m256 r = reduction.r_hi, r2 = _mm256_mul_ps(r, r);
    const __m256 h1 = _mm256_fmadd_ps(e3, r, e1);
    const __m256 h1_error = _mm256_fmadd_ps(e3, r, _mm256_sub_ps(e1, h1));
    const __m256 h2 = _mm256_fmadd_ps(r, e0, h1);
    const __m256 h2_error = _mm256_fmadd_ps(r, e0, _mm256_sub_ps(h1, h2));
    const __m256 compensation = _mm256_add_ps(h1_error, h2_error);
    const __m256 m = _mm256_fnmadd_ps(e1, r, _mm256_add_ps(e0, e3));
    const __m256 odd = _mm256_mul_ps(
        r, _mm256_mul_ps(r2, _mm256_fmadd_ps(splat(K::s2), r2, splat(K::s1))));
    const __m256 even = _mm256_mul_ps(r2, _mm256_fmadd_ps(splat(K::d2), r2, splat(K::d1)));
    const __m256 low = _mm256_add_ps(_mm256_fmadd_ps(e1, even, _mm256_fmadd_ps(m, reduction.r_lo, e2)),
                                     _mm256_fmadd_ps(m, odd, compensation));
    return _mm256_add_ps(h2, low);
}

// The single-precision polynomials of levels 2 and 0 overshoot 1 in magnitude near the peaks
// (measured over every float before the clamp: cos a2 -1.00011218 at 41742.3438, sin a2
// 1.00011241 at 68626.5234, cos a0 1.00000012 at 6.55651149e-07, sin a0 1.00000012 at
// 7.85392523), which no sine or cosine may do: acos(cos x) or sqrt(1 - sin^2 x) would be NaN.
// One maximum and one minimum bring the result back. It is never NaN here (the special lanes ran
// on 0), and the bound goes first so that a NaN would pass through: vmaxps and vminps return
// their second operand when either is NaN.
inline __m256 clamp_to_unit(__m256 y) {
    return _mm256_min_ps(splat(1.0f), _mm256_max_ps(splat(-1.0f), y));
}

template <Fn F, class K, Level L>
struct SineCosine : KernelLevel<F == Fn::sine ? Function::sin : Function::cos, L> {
    static constexpr bool kTiny = F == Fn::sine;

    static __m256 special(__m256 x) { return outside_ordinary_range<K, kTiny>(x); }

    // The sine of levels 2 and 0 reduces x itself instead of |x|: N = round(x/pi), r and the odd
    // polynomial all change sign with x exactly (rounding to nearest is symmetric, and the
    // shifter's low bits hold N's parity for a negative N as well), so the results are those of
    // |x| with the sign of x XORed in, bit for bit, without the two operations that XOR takes.
    static constexpr bool kSignedReduction = F == Fn::sine && L != Level::accurate;

    static __m256 eval(__m256 x) {
        const __m256 t = kSignedReduction ? _mm256_andnot_ps(special(x), x)
                                          : ordinary_magnitude(x, special(x));
        const Quotient q = quotient<F, K>(t);
        __m256 sign = parity_sign(q);
        if constexpr (F == Fn::sine && !kSignedReduction) {
            sign = _mm256_xor_ps(sign, sign_of(x));
        }
        if constexpr (L == Level::accurate) {
            const Doubles td = widen(t), nd = widen(q.nf);
            const auto sine_of_r = [](__m256d t, __m256d nf) {
                const __m256d r = reduced_in_double<K, true>(t, nf);
                const __m256d r2 = _mm256_mul_pd(r, r);
                return _mm256_fmadd_pd(r, _mm256_mul_pd(r2, horner(K::c, r2)), r);
            };
            return _mm256_xor_ps(narrow({sine_of_r(td.low, nd.low), sine_of_r(td.high, nd.high)}), sign);
        } else {
            // The odd polynomial in rs = +-r: its sign is the result's, exactly.
            const __m256 r = reduced<K>(t, q.nf);
            const __m256 r2 = _mm256_mul_ps(r, r);
            const __m256 rs = _mm256_xor_ps(r, sign);
            __m256 result;
            if constexpr (L == Level::fast) {
                result = _mm256_fmadd_ps(_mm256_mul_ps(rs, r2), horner<1>(K::c, r2),
                                         _mm256_mul_ps(rs, splat(K::c[0])));
            } else {
                result = _mm256_fmadd_ps(_mm256_mul_ps(rs, r2), horner(K::c, r2), rs);
            }
            return clamp_to_unit(result);
        }
    }

    static uint32_t settle_in_vector(uint32_t, __m256 x, __m256& y, uint32_t lanes) {
        return settle_trig_lanes<K, kTiny>(x, y, lanes, large_sine_cosine<K>);
    }
    static int32_t special_value(const float* in, float* out) { return trig_special<K>(in, out); }
};

using SinFast = SineCosine<Fn::sine, tables::sin_a2, Level::fast>;
using SinBalanced = SineCosine<Fn::sine, tables::sin_a0, Level::balanced>;
using SinAccurate = SineCosine<Fn::sine, tables::sin_a1, Level::accurate>;
using CosFast = SineCosine<Fn::cosine, tables::cos_a2, Level::fast>;
using CosBalanced = SineCosine<Fn::cosine, tables::cos_a0, Level::balanced>;
using CosAccurate = SineCosine<Fn::cosine, tables::cos_a1, Level::accurate>;

// sincos: the sine's and the cosine's formulas of the same level on one load of the argument, so
// that its two results are those of sin and cos bit for bit, special lanes, statuses and flags
// included. A lane is special when either function's test selects it; each function settles its
// own lanes in the vector, and the routine finishes the infinities and NaNs of both (their
// statuses agree: a domain error for an infinity, none for a NaN).
template <class Sine, class Cosine, Level L>
struct SineAndCosine : KernelLevel<Function::sincos, L> {
    static __m256 special(__m256 x) { return _mm256_or_ps(Sine::special(x), Cosine::special(x)); }
    static void eval(__m256 x, __m256& s, __m256& c) {
        s = Sine::eval(x);
        c = Cosine::eval(x);
    }
    static uint32_t settle_in_vector(uint32_t mode, __m256 x, __m256& s, __m256& c, uint32_t lanes) {
        const auto selected = [&](__m256 test) {
            return lanes & static_cast<uint32_t>(_mm256_movemask_ps(test));
        };
        return Sine::settle_in_vector(mode, x, s, selected(Sine::special(x))) |
               Cosine::settle_in_vector(mode, x, c, selected(Cosine::special(x)));
    }
    static int32_t special_value(const float* in, float* s, float* c) {
        const int32_t sine_status = Sine::special_value(in, s);
        const int32_t cosine_status = Cosine::special_value(in, c);
        return sine_status != 0 ? sine_status : cosine_status;
    }
};

using SinCosFast = SineAndCosine<SinFast, CosFast, Level::fast>;
using SinCosBalanced = SineAndCosine<SinBalanced, CosBalanced, Level::balanced>;
using SinCosAccurate = SineAndCosine<SinAccurate, CosAccurate, Level::accurate>;

}  // namespace
}  // namespace vecmath::trig

VECMATH_DEFINE_TWO_RESULT_KERNELS_AND_ROUTINE(sincos_f32_a2, vecmath::trig::SinCosFast)
VECMATH_DEFINE_TWO_RESULT_KERNELS_AND_ROUTINE(sincos_f32_a0, vecmath::trig::SinCosBalanced)
VECMATH_DEFINE_TWO_RESULT_KERNELS_AND_ROUTINE(sincos_f32_a1, vecmath::trig::SinCosAccurate)
VECMATH_DEFINE_KERNELS_AND_ROUTINE(sin_f32_a2, vecmath::trig::SinFast)
VECMATH_DEFINE_KERNELS_AND_ROUTINE(sin_f32_a0, vecmath::trig::SinBalanced)
VECMATH_DEFINE_KERNELS_AND_ROUTINE(sin_f32_a1, vecmath::trig::SinAccurate)
VECMATH_DEFINE_KERNELS_AND_ROUTINE(cos_f32_a2, vecmath::trig::CosFast)
VECMATH_DEFINE_KERNELS_AND_ROUTINE(cos_f32_a0, vecmath::trig::CosBalanced)
VECMATH_DEFINE_KERNELS_AND_ROUTINE(cos_f32_a1, vecmath::trig::CosAccurate)
