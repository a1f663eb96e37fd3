// Reciprocal cube root by the table method of cube_root_scale.h: A = scale * T[rho][j] ~ 1/cbrt(x)
// at the column's middle, corrected by (1 + r)^(-1/3) = 1 + r P(r) (the fast
// level takes the balanced kernel):
//   level 0: A + P(r) (r A),          P = p0 + p1 r + p2 r^2
//   level 1: A + (A_lo + P(r) (r A)), P of degree 3, T split into T + T_lo
// The scale carries the sign, so invcbrt(-x) = -invcbrt(x) exactly. Zeros (a pole, reported),
// subnormals, infinities and NaNs go to a scalar routine working in double precision.
#include <immintrin.h>

#include <cmath>

#include "frame/traverse.h"
#include "kernels/common/kernel_level.h"
#include "kernels/common/polynomial.h"
#include "kernels/common/scalar.h"
#include "kernels/common/vector.h"
#include "kernels/kernels.h"
#include "kernels/roots/cube_root_scale.h"
#include "tables/roots_tables.h"

namespace vecmath {
namespace {

// The routine of every level, for any input. For a finite nonzero x = +-2^h l (l in [1, 2)),
// h = 3q + rho gives 1/cbrt(x) = +-2^-q / cbrt(l_rho) with l_rho = 2^rho l. The seed
// T = (2^rho l_i)^(-1/3) of the nearest l_i = 1 + i/32 leaves the residual w = 1 - T^3 l_rho of
// at most 2^-6, and 1/cbrt(l_rho) = T (1 - w)^(-1/3) = T (1 + w/3 + w^2 Q(w)). The residual is
// formed from a split l_rho, and the w/3 term is summed in exact pieces with one third split
// into its double and the remainder q1.
template <class C>
int32_t reciprocal_cube_root_special(const float* in, float* out) {
    const float x = *in;
    if (is_non_finite(x)) {
        *out = std::isnan(x) ? x / x : 0.0f / x;  // the quieted NaN, or +-0 for +-inf
        return kStatusOk;
    }
    const double d = x;  // a subnormal reads as zero under the flush mode
    if (d == 0.0) {
        *out = pole(1.0, d);  // +-inf, raising divide-by-zero
        return kStatusSingularity;
    }
    const int32_t h = exponent_of(d);
    // floor(h/3): the high word of h * 0x55555556 is h/3 within one, corrected so that the
    // remainder rho is 0, 1 or 2.
    int32_t q = static_cast<int32_t>((static_cast<int64_t>(h) * 0x55555556LL) >> 32);
    if (h - 3 * q < 0) q -= 1;
    if (h - 3 * q > 2) q += 1;
    const int32_t rho = h - 3 * q;
    const double l = significand(d);
    double l_rho = l;
    for (int k = 0; k < rho; ++k) l_rho += l_rho;
    const int32_t i = static_cast<int32_t>(bits(l + C::special_shifter) & 0x3F);  // round(32 (l - 1))
    const double tv = C::special_table[32 * rho + i];
    const DoubleDouble ls = split(l_rho, C::special_split);
    const double t3 = tv * (tv * tv);
    const double t = std::fma(-ls.hi, t3, 1.0);
    const double w = t - ls.lo * t3;
    const DoubleDouble ts = split(t, C::special_split);
    const double poly = horner(C::special_q, w);
    const Sum sum = fast_two_sum(tv, tv * ts.hi * C::special_third);
    const double correction = std::fma(w, C::special_q1, w * w * poly) -
                              ls.lo * t3 * C::special_third + ts.lo * C::special_third;
    const double scale = std::copysign(double_power_of_two(-q), d);
    *out = static_cast<float>((sum.sum + std::fma(correction, tv, sum.error)) * scale);
    return kStatusOk;
}

template <class T, Level L>
struct InvcbrtLevel : KernelLevel<Function::invcbrt, L> {
    static __m256 special(__m256 x) { return outside_normals(x); }
    static __m256 eval(__m256 x) {
        return cube_root_formula<CubeRootKind::reciprocal_cube, T, L>(x, special(x));
    }
    static int32_t special_value(const float* in, float* out) {
        return reciprocal_cube_root_special<T>(in, out);
    }
};

}  // namespace
}  // namespace vecmath

// The fast level takes the balanced kernel (src/registry.py says why).
VECMATH_DEFINE_LEVEL_OF(VECMATH_DEFINE_KERNELS_AND_ROUTINE, invcbrt, InvcbrtLevel, 0, balanced)
VECMATH_DEFINE_LEVEL_OF(VECMATH_DEFINE_KERNELS_AND_ROUTINE, invcbrt, InvcbrtLevel, 1, accurate)
