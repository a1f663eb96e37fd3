// The error function erf(x) = (2/sqrt(pi)) * integral of e^(-s^2) from 0 to x. Every level works
// on y = |x| and gives the result the sign of x, so erf(-x) = -erf(x) bit for bit, and finishes
// every input in the vector formula: there is no special lane and no report.
//
//   level 2   x p(x^2)^2 with p of degree 5, +-1 from |x| = T = 21/8 on
//   level 0   table of (erf, erf') at x_k = k/128: A + B (d + d^2 (C d - x_k)), d = y - x_k
//   level 1   table at x_k = k/256: base (1 + F cf) + F B d (1 + P), the base value carrying a
//             6-bit correction cf, 1 + P ~ (1 + e0)(1 - t + (2/3) t^2 - d^2/3), t = x_k d
//
// Levels 0 and 1 clamp y to 4 (erf rounds to 1 from 3.92 on), so infinities give +-1 from the
// table's last row, and a NaN reads that row too: its lanes are turned into NaNs at the end (an
// all-ones pattern ORed in), and the unordered comparison that finds them raises invalid for a
// signalling NaN only. Level 2 saturates by a blend on s = x^2 + 2^-120, which is NaN for a NaN.
//
// Where erf rounds to 1 level 2 still evaluates its formula: from |x| of about 195 on x p(s)^2
// overflows, and the overflow flag (with inexact) reaches the caller although the result is +-1,
// exactly. Nothing else raises a flag that the result does not call for: the
// 2^-120 added to x^2 keeps s normal for the smallest normal x (x*x would underflow), and the
// other levels drop their d^2 terms where those would leave the normal range.
#include <immintrin.h>

#include "frame/traverse.h"
#include "kernels/common/kernel_level.h"
#include "kernels/common/polynomial.h"
#include "kernels/common/vector.h"
#include "kernels/erf/grid.h"
#include "kernels/kernels.h"
#include "tables/erf_tables.h"

namespace vecmath {
namespace {

// r with the sign of x, or a NaN where x is a NaN.
inline __m256 signed_or_nan(__m256 r, __m256 x) {
    return _mm256_or_ps(r, _mm256_or_ps(sign_of(x), _mm256_cmp_ps(x, x, _CMP_UNORD_Q)));
}

struct ErfFast : KernelLevel<Function::erf, Level::fast> {
    static __m256 eval(__m256 x) {
        using K = tables::erf_a2;
        const __m256 s = _mm256_fmadd_ps(x, x, splat(K::s_floor));
        const __m256 p = horner(K::c, s);
        const __m256 y = _mm256_mul_ps(x, _mm256_mul_ps(p, p));
        const __m256 saturated = compare_quiet<_CMP_GE_OQ>(s, splat(K::T2));
        return _mm256_blendv_ps(y, _mm256_or_ps(splat(K::one), sign_of(x)), saturated);
    }
};

// Row 0 serves y <= 1/256 with A = 0 and B = 2/sqrt(pi); for y <= D, where d^2/3 is below the
// single's precision, the d^2 terms are dropped (their products would fall below the normal range
// for the smallest y and raise underflow).
struct ErfBalanced : KernelLevel<Function::erf, Level::balanced> {
    static __m256 eval(__m256 x) {
        using K = tables::erf_a0;
        const __m256 y = clamped_magnitude(x, K::clamp);
        const ErfGridPoint g = nearest_grid_point(y, K::S);
        const __m256 d = _mm256_sub_ps(y, g.xk);
        const __m256 dbig = _mm256_and_ps(d, compare_quiet<_CMP_GT_OQ>(y, splat(K::D)));
        const __m256 v = _mm256_fmsub_ps(dbig, splat(K::C), g.xk);
        const __m256 w = _mm256_fmadd_ps(_mm256_mul_ps(dbig, dbig), v, d);
        const WordPair row = table_rows(K::table, K::S, g.u);
        return signed_or_nan(_mm256_fmadd_ps(w, row.second, row.first), x);
    }
};

// erf(x_k + d) = erf(x_k) + erf'(x_k) d S(t, d^2), S = 1 - t + (2/3) t^2 - d^2/3 + ... With
// F B_k (1 + e0) = erf'(x_k) the table's B absorbs the constant 1 + e0 of 1 + P. Below G every y
// takes row 0 (x_k = 0, base 0, B = 1/F exactly): there d B = y/F is exact, P ~ erf(y)/y - 1 and
// the result F (d B + d B P) is rounded once. d^2 is formed as d^2 + 2^-120 in one fused
// operation, normal for every d. The test against G reads y (1 + 2^-23): that product raises
// underflow for every subnormal y whose erf is subnormal, where the scaling by F, exact, may not.
// The base value is stored as base/SC, its pattern's top 6 bits holding cf: base (1 + F cf 2^-23)
// gives erf(x_k) to about 2^-29. That is too little to tell on which side of 1 - 2^-25, where erf
// starts rounding to 1, erf lies close to it: the rows from 3.916 on (where 1 - erf < 0.55 2^-24)
// all give 1.
struct ErfAccurate : KernelLevel<Function::erf, Level::accurate> {
    static __m256 eval(__m256 x) {
        using K = tables::erf_a1;
        const __m256 y = clamped_magnitude(x, K::clamp);
        const __m256 nudged = _mm256_mul_ps(y, splat(K::nudge));
        const __m256 on_grid = _mm256_and_ps(y, compare_quiet<_CMP_GE_OQ>(nudged, splat(K::G)));
        const ErfGridPoint g = nearest_grid_point(on_grid, K::S);
        const __m256 d = _mm256_sub_ps(y, g.xk);
        const __m256 t = _mm256_mul_ps(g.xk, d);
        const __m256 d2 = _mm256_fmadd_ps(d, d, splat(K::d2_floor));
        const __m256 p = _mm256_fmadd_ps(t, _mm256_fmadd_ps(splat(K::c1), t, splat(K::c0)),
                                         _mm256_fmadd_ps(splat(K::e1), d2, splat(K::e0)));
        const WordPair row = table_rows(K::table, K::S, g.u);
        const __m256 base =
            _mm256_mul_ps(splat(K::SC), _mm256_and_ps(row.first, as_float(splat(K::MA))));
        const __m256 f = as_float(
            _mm256_or_si256(_mm256_srli_epi32(as_int(row.first), 26), as_int(splat(K::one))));
        const __m256 correction = _mm256_fmsub_ps(base, f, base);  // base cf 2^-23
        const __m256 db = _mm256_mul_ps(d, row.second);
        const __m256 w = _mm256_fmadd_ps(db, p, correction);
        return signed_or_nan(_mm256_fmadd_ps(splat(K::F), _mm256_add_ps(db, w), base), x);
    }
};

}  // namespace
}  // namespace vecmath

VECMATH_DEFINE_KERNELS(erf_f32_a2, vecmath::ErfFast)
VECMATH_DEFINE_KERNELS(erf_f32_a0, vecmath::ErfBalanced)
VECMATH_DEFINE_KERNELS(erf_f32_a1, vecmath::ErfAccurate)
