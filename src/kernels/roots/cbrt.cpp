// Cube root by the table method of cube_root_scale.h: A = scale * T[rho][j] ~ cbrt(x) at the
// column's middle, corrected by (1 + r)^(1/3) = 1 + r P(r):
//   level 2: A + c1 (r A)
//   level 0: A + P(r) (r A),       P = p0 + p1 r
//   level 1: A + (A_lo + P(r) (r A)), P = p0 + p1 r + p2 r^2 + p3 r^3, T split into T + T_lo
// The scale carries the sign, so cbrt(-x) = -cbrt(x) exactly. Zeros, subnormals, infinities and
// NaNs go to a scalar routine (single precision, the level-1 method), which never reports.
#include <immintrin.h>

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
struct CbrtKernel : Kernel<11, Level, 32, 32> {
    static __m256 special(__m256 x) { return outside_normals(x); }
};

struct CbrtFast : CbrtKernel<2> {
    static inline char name[] = "vecmath_cbrt_a2";
    static __m256 eval(__m256 x) {
        const CubeRootParts c = cube_root_parts<Root::cube>(x, special(x), t::cbrt_a2_reciprocal);
        const __m256 a = _mm256_mul_ps(c.scale, fetch(t::cbrt_a2_root, c.root_index));
        return _mm256_fmadd_ps(splat(t::cbrt_a2_p[0]), _mm256_mul_ps(c.r, a), a);
    }
    static int32_t special_value(const float* in, float* out) { return cbrt_f32_a2_special(in, out); }
};

struct CbrtBalanced : CbrtKernel<0> {
    static inline char name[] = "vecmath_cbrt_a0";
    static __m256 eval(__m256 x) {
        const CubeRootParts c = cube_root_parts<Root::cube>(x, special(x), t::cbrt_a0_reciprocal);
        const __m256 a = _mm256_mul_ps(c.scale, fetch(t::cbrt_a0_root, c.root_index));
        const __m256 p = _mm256_fmadd_ps(splat(t::cbrt_a0_p[1]), c.r, splat(t::cbrt_a0_p[0]));
        return _mm256_fmadd_ps(p, _mm256_mul_ps(c.r, a), a);
    }
    static int32_t special_value(const float* in, float* out) { return cbrt_f32_a0_special(in, out); }
};

struct CbrtAccurate : CbrtKernel<1> {
    static inline char name[] = "vecmath_cbrt_a1";
    static __m256 eval(__m256 x) {
        const CubeRootParts c = cube_root_parts<Root::cube>(x, special(x), t::cbrt_a1_reciprocal);
        const __m256 a = _mm256_mul_ps(c.scale, fetch<8>(t::cbrt_a1_root, c.root_index));
        const __m256 a_lo = _mm256_mul_ps(c.scale, fetch<8>(t::cbrt_a1_root + 1, c.root_index));
        return _mm256_add_ps(_mm256_fmadd_ps(_mm256_mul_ps(c.r, a), cubic(t::cbrt_a1_p, c.r), a_lo), a);
    }
    static int32_t special_value(const float* in, float* out) { return cbrt_f32_a1_special(in, out); }
};

struct CbrtSpecialTables {
    const float* reciprocal;  // 32 singles
    const float* root;        // 96 pairs
    const float* p;           // 4 coefficients
};

// The routine of every level, for any input; it never reports. b = x * 1 reads a subnormal as
// zero under the flush mode. A subnormal is scaled by 2^126 = (2^42)^3 into the normal range,
// its root computed by the level-1 method (each operation rounded on its own) and scaled back
// by 2^-42; both scalings are exact.
inline int32_t cube_root_special(const float* in, float* out, const CbrtSpecialTables& tab) {
    const float b = *in * platform::opaque(1.0f);
    const uint32_t exponent = bits(b) & 0x7F800000u;
    if (exponent == 0x7F800000u) {
        *out = b + b;  // +-inf, or the quieted NaN
        return 0;
    }
    if (b == 0.0f) {
        *out = b;
        return 0;
    }
    const bool subnormal = exponent == 0;
    const float y = subnormal ? b * 0x1p126f : b;
    const __m256 v = _mm256_set1_ps(y);
    const CubeRootParts c = cube_root_parts<Root::cube>(v, _mm256_setzero_ps(), tab.reciprocal);
    const int32_t index = _mm256_cvtsi256_si32(c.root_index);
    const float scale = _mm256_cvtss_f32(c.scale);
    const float r = _mm256_cvtss_f32(c.r);
    const float a = scale * tab.root[2 * index];
    const float a_lo = scale * tab.root[2 * index + 1];
    const float p = ((tab.p[3] * r + tab.p[2]) * r + tab.p[1]) * r + tab.p[0];
    const float root = a + (a_lo + p * (r * a));
    *out = subnormal ? root * 0x1p-42f : root;
    return 0;
}

}  // namespace
}  // namespace vecmath

VECMATH_DEFINE_KERNELS(cbrt_f32_a2, vecmath::CbrtFast)
VECMATH_DEFINE_KERNELS(cbrt_f32_a0, vecmath::CbrtBalanced)
VECMATH_DEFINE_KERNELS(cbrt_f32_a1, vecmath::CbrtAccurate)

#define CBRT_SPECIAL(level)                                                                   \
    extern "C" int32_t cbrt_f32_a##level##_special(const float* in, float* out) {             \
        static constexpr vecmath::CbrtSpecialTables constants{                                  \
            vecmath::tables::cbrt_a##level##_special_reciprocal,                              \
            vecmath::tables::cbrt_a##level##_special_root, vecmath::tables::cbrt_a##level##_special_p}; \
        return vecmath::cube_root_special(in, out, constants);                                   \
    }
CBRT_SPECIAL(2)
CBRT_SPECIAL(0)
CBRT_SPECIAL(1)
