// Reciprocal cube root by the table method of cube_root_scale.h: A = scale * T[rho][j] ~ 1/cbrt(x)
// at the column's middle, corrected by (1 + r)^(-1/3) = 1 + r P(r):
//   level 2: A + c1 (r A)
//   level 0: A + P(r) (r A),          P = p0 + p1 r + p2 r^2
//   level 1: A + (A_lo + P(r) (r A)), P of degree 3, T split into T + T_lo
// The scale carries the sign, so invcbrt(-x) = -invcbrt(x) exactly. Zeros (a pole, reported),
// subnormals, infinities and NaNs go to a scalar routine working in double precision.
#include <immintrin.h>

#include <cmath>

#include "frame/traverse.h"
#include "kernels/kernels.h"
#include "kernels/roots/cube_root_scale.h"
#include "kernels/roots/roots_common.h"
#include "tables/roots_tables.h"

namespace vecmath {
namespace {

using namespace roots;
namespace t = tables;

template <uint32_t Level>
struct InvcbrtKernel : Kernel<12, Level, 32, 32> {
    static __m256 special(__m256 x) { return outside_normals(x); }
};

struct InvcbrtFast : InvcbrtKernel<2> {
    static inline char name[] = "vecmath_invcbrt_a2";
    static __m256 eval(__m256 x) {
        const CubeRootParts c =
            cube_root_parts<Root::reciprocal_cube>(x, special(x), t::invcbrt_a2_reciprocal);
        const __m256 a = _mm256_mul_ps(c.scale, fetch(t::invcbrt_a2_root, c.root_index));
        return _mm256_fmadd_ps(splat(t::invcbrt_a2_p[0]), _mm256_mul_ps(c.r, a), a);
    }
    static int32_t special_value(const float* in, float* out) { return invcbrt_f32_a2_special(in, out); }
};

struct InvcbrtBalanced : InvcbrtKernel<0> {
    static inline char name[] = "vecmath_invcbrt_a0";
    static __m256 eval(__m256 x) {
        const CubeRootParts c =
            cube_root_parts<Root::reciprocal_cube>(x, special(x), t::invcbrt_a0_reciprocal);
        const __m256 a = _mm256_mul_ps(c.scale, fetch(t::invcbrt_a0_root, c.root_index));
        const __m256 p = _mm256_fmadd_ps(
            _mm256_fmadd_ps(splat(t::invcbrt_a0_p[2]), c.r, splat(t::invcbrt_a0_p[1])), c.r,
            splat(t::invcbrt_a0_p[0]));
        return _mm256_fmadd_ps(p, _mm256_mul_ps(c.r, a), a);
    }
    static int32_t special_value(const float* in, float* out) { return invcbrt_f32_a0_special(in, out); }
};

struct InvcbrtAccurate : InvcbrtKernel<1> {
    static inline char name[] = "vecmath_invcbrt_a1";
    static __m256 eval(__m256 x) {
        const CubeRootParts c =
            cube_root_parts<Root::reciprocal_cube>(x, special(x), t::invcbrt_a1_reciprocal);
        const __m256 a = _mm256_mul_ps(c.scale, fetch<8>(t::invcbrt_a1_root, c.root_index));
        const __m256 a_lo = _mm256_mul_ps(c.scale, fetch<8>(t::invcbrt_a1_root + 1, c.root_index));
        return _mm256_add_ps(_mm256_fmadd_ps(_mm256_mul_ps(c.r, a), cubic(t::invcbrt_a1_p, c.r), a_lo),
                             a);
    }
    static int32_t special_value(const float* in, float* out) { return invcbrt_f32_a1_special(in, out); }
};

struct InvcbrtSpecialConstants {
    const double* table;  // 97 entries
    const double* q;      // 7 coefficients
    double third, q1, shifter, split;
};

// The routine of every level, for any input. For a finite nonzero x = +-2^h l (l in [1, 2)),
// h = 3q + rho gives 1/cbrt(x) = +-2^-q / cbrt(l_rho) with l_rho = 2^rho l. The seed
// T = (2^rho l_i)^(-1/3) of the nearest l_i = 1 + i/32 leaves the residual w = 1 - T^3 l_rho of
// at most 2^-6, and 1/cbrt(l_rho) = T (1 - w)^(-1/3) = T (1 + w/3 + w^2 Q(w)). The residual is
// formed from a split l_rho, and the w/3 term is summed in exact pieces with one third split
// into its double and the remainder q1.
inline int32_t reciprocal_cube_root_special(const float* in, float* out,
                                            const InvcbrtSpecialConstants& c) {
    const float x = *in;
    if ((bits(x) & 0x7F800000u) == 0x7F800000u) {
        *out = std::isnan(x) ? x / x : 0.0f / x;  // the quieted NaN, or +-0 for +-inf
        return 0;
    }
    const double d = x;  // a subnormal reads as zero under the flush mode
    if (d == 0.0) {
        *out = static_cast<float>(1.0 / platform::opaque(d));  // +-inf, raising divide-by-zero
        return 2;
    }
    const uint64_t db = bits(d);
    const int32_t h = static_cast<int32_t>((db >> 52) & 0x7FF) - 1023;
    // floor(h/3): the high word of h * 0x55555556 is h/3 within one, corrected so that the
    // remainder rho is 0, 1 or 2.
    int32_t q = static_cast<int32_t>((static_cast<int64_t>(h) * 0x55555556LL) >> 32);
    if (h - 3 * q < 0) q -= 1;
    if (h - 3 * q > 2) q += 1;
    const int32_t rho = h - 3 * q;
    const double l = double_from_bits((db & 0x000FFFFFFFFFFFFFull) | 0x3FF0000000000000ull);
    double l_rho = l;
    for (int k = 0; k < rho; ++k) l_rho += l_rho;
    const int32_t i = static_cast<int32_t>(bits(l + c.shifter) & 0x3F);  // round(32 (l - 1))
    const double tv = c.table[32 * rho + i];
    const Split ls = veltkamp(l_rho, c.split);
    const double t3 = tv * (tv * tv);
    const double t = std::fma(-ls.hi, t3, 1.0);
    const double w = t - ls.lo * t3;
    const Split ts = veltkamp(t, c.split);
    double poly = c.q[6];
    for (int k = 5; k >= 0; --k) poly = std::fma(poly, w, c.q[k]);
    const double v = tv * ts.hi * c.third;
    const double s = tv + v;
    const double e = (tv - s) + v;
    const double correction =
        std::fma(w, c.q1, w * w * poly) - ls.lo * t3 * c.third + ts.lo * c.third;
    const double scale = std::copysign(power_of_two(-q), d);
    *out = static_cast<float>((s + std::fma(correction, tv, e)) * scale);
    return 0;
}

}  // namespace
}  // namespace vecmath

VECMATH_DEFINE_KERNELS(invcbrt_f32_a2, vecmath::InvcbrtFast)
VECMATH_DEFINE_KERNELS(invcbrt_f32_a0, vecmath::InvcbrtBalanced)
VECMATH_DEFINE_KERNELS(invcbrt_f32_a1, vecmath::InvcbrtAccurate)

#define INVCBRT_SPECIAL(level)                                                                \
    extern "C" int32_t invcbrt_f32_a##level##_special(const float* in, float* out) {          \
        namespace t = vecmath::tables;                                                        \
        static constexpr vecmath::InvcbrtSpecialConstants c{                                  \
            t::invcbrt_a##level##_special_table, t::invcbrt_a##level##_special_q,             \
            t::invcbrt_a##level##_special_third, t::invcbrt_a##level##_special_q1,            \
            t::invcbrt_a##level##_special_shifter, t::invcbrt_a##level##_special_split};      \
        return vecmath::reciprocal_cube_root_special(in, out, c);                             \
    }
INVCBRT_SPECIAL(2)
INVCBRT_SPECIAL(0)
INVCBRT_SPECIAL(1)
