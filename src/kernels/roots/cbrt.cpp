// Cube root by the table method of cube_root_scale.h: A = scale * T[rho][j] ~ cbrt(x) at the
// column's middle, corrected by (1 + r)^(1/3) = 1 + r P(r) (the fast
// level takes the balanced kernel):
//   level 0: A + P(r) (r A),       P = p0 + p1 r
//   level 1: A + (A_lo + P(r) (r A)), P = p0 + p1 r + p2 r^2 + p3 r^3, T split into T + T_lo
// The scale carries the sign, so cbrt(-x) = -cbrt(x) exactly. Zeros, subnormals, infinities and
// NaNs go to a scalar routine (single precision, the level-1 method), which never reports.
#include <immintrin.h>

#include "frame/platform.h"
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

// The routine of every level, for any input; it never reports. b = x * 1 reads a subnormal as
// zero under the flush mode. A subnormal is scaled by 2^126 = (2^42)^3 into the normal range,
// its root computed by the level-1 method (each operation rounded on its own) and scaled back
// by 2^-42; both scalings are exact.
template <class T>
int32_t cube_root_special(const float* in, float* out) {
    const float b = *in * platform::opaque(1.0f);
    if (is_non_finite(b)) {
        *out = b + b;  // +-inf, or the quieted NaN
        return kStatusOk;
    }
    if (b == 0.0f) {
        *out = b;
        return kStatusOk;
    }
    const bool subnormal = (bits(b) & 0x7F800000u) == 0;
    const float y = subnormal ? b * 0x1p126f : b;
    const CubeRootParts c =
        cube_root_parts<CubeRootKind::cube>(_mm256_set1_ps(y), _mm256_setzero_ps(), T::special_reciprocal);
    const int32_t index = _mm256_cvtsi256_si32(c.root_index);
    const float scale = _mm256_cvtss_f32(c.scale);
    const float r = _mm256_cvtss_f32(c.r);
    const float a = scale * T::special_root[2 * index];
    const float a_lo = scale * T::special_root[2 * index + 1];
    const float root = a + (a_lo + horner_unfused(T::special_p, r) * (r * a));
    *out = subnormal ? root * 0x1p-42f : root;
    return kStatusOk;
}

template <class T, Level L>
struct CbrtLevel : KernelLevel<Function::cbrt, L> {
    static __m256 special(__m256 x) { return outside_normals(x); }
    static __m256 eval(__m256 x) { return cube_root_formula<CubeRootKind::cube, T, L>(x, special(x)); }
    static int32_t special_value(const float* in, float* out) { return cube_root_special<T>(in, out); }
};

}  // namespace
}  // namespace vecmath

// The fast level takes the balanced kernel (src/registry.py says why).
VECMATH_DEFINE_LEVEL_OF(VECMATH_DEFINE_KERNELS_AND_ROUTINE, cbrt, CbrtLevel, 0, balanced)
VECMATH_DEFINE_LEVEL_OF(VECMATH_DEFINE_KERNELS_AND_ROUTINE, cbrt, CbrtLevel, 1, accurate)
