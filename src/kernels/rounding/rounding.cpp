// Exact rounding functions on the packed rounding instruction. Its immediate picks the direction
// (bits 0-1: 0 nearest-even, 1 down, 2 up, 3 toward zero), bit 2 takes the direction from the
// MXCSR instead (always nearest-even inside the guard) and bit 3 suppresses the inexact flag.
// None of these functions has special lanes: NaNs come out quiet (a signalling one raises
// invalid), infinities unchanged.
#include <immintrin.h>

#include <cmath>

#include "frame/traverse.h"
#include "kernels/common/kernel_level.h"
#include "kernels/common/vector.h"
#include "kernels/kernels.h"

namespace vecmath {
namespace {

constexpr int kNearestEven = 0, kDown = 1, kUp = 2, kTowardZero = 3;
constexpr int kFromMxcsr = 4, kNoInexact = 8;

// One exact kernel serves all three levels of the record (rint has a level-0 copy).
template <Function Fn, int Immediate, Level L = Level::accurate>
struct Rounding : KernelLevel<Fn, L> {
    static __m256 eval(__m256 x) { return _mm256_round_ps(x, Immediate); }
};

struct Ceil : Rounding<Function::ceil, kUp> {};
struct Floor : Rounding<Function::floor, kDown> {};
struct Nearbyint : Rounding<Function::nearbyint, kNearestEven | kNoInexact> {};
struct Rint : Rounding<Function::rint, kFromMxcsr> {};
// rint's level-0 kernel: the same instruction behind its own entry word.
struct RintLevel0 : Rounding<Function::rint, kFromMxcsr, Level::balanced> {};
struct Trunc : Rounding<Function::trunc, kTowardZero> {};

// Half away from zero: t = nearest-even(|x|) and d = |x| - t lie in [-0.5, 0.5] with d exact;
// d = +0.5 marks a tie that was rounded down, which gets the missing 1. Ties rounded up
// (d = -0.5) are already away from zero. OR-ing the sign back keeps round(-0.3) = -0.
// For |x| = inf, d would be inf - inf and raise invalid for an exact result, so t is only
// subtracted in finite lanes (d = inf there, quiet comparisons raise nothing on NaN lanes).
struct Round : KernelLevel<Function::round, Level::accurate> {
    static __m256 eval(__m256 x) {
        const __m256 sign_bit = as_float(splat(kSignBit));
        const __m256 s = _mm256_and_ps(x, sign_bit);
        const __m256 ax = _mm256_andnot_ps(sign_bit, x);
        const __m256 t = _mm256_round_ps(ax, kNearestEven);
        const __m256 finite = compare_quiet<_CMP_LT_OQ>(ax, splat(INFINITY));
        const __m256 d = _mm256_sub_ps(ax, _mm256_and_ps(t, finite));
        const __m256 tie_down = _mm256_cmp_ps(d, splat(0.5f), _CMP_EQ_OQ);
        const __m256 t_away = _mm256_add_ps(t, _mm256_and_ps(tie_down, splat(1.0f)));
        return _mm256_or_ps(t_away, s);
    }
};

// maskadd computes (x AND M) + C. With M clearing the sign bit and C = +0 it is the absolute
// value that also quiets signalling NaNs (raising invalid for them) and, under the flush mode,
// reads subnormals as zero, like every arithmetic function of the library.
struct Maskadd : KernelLevel<Function::maskadd, Level::accurate> {
    static constexpr int32_t kMask = kMagnitudeMask;
    static constexpr float kAddend = 0.0f;
    static __m256 eval(__m256 x) {
        return _mm256_add_ps(_mm256_and_ps(x, as_float(splat(kMask))), splat(kAddend));
    }
};

}  // namespace
}  // namespace vecmath

VECMATH_DEFINE_KERNELS(ceil_f32_a1, vecmath::Ceil)
VECMATH_DEFINE_KERNELS(floor_f32_a1, vecmath::Floor)
VECMATH_DEFINE_KERNELS(nearbyint_f32_a1, vecmath::Nearbyint)
VECMATH_DEFINE_KERNELS(rint_f32_a1, vecmath::Rint)
VECMATH_DEFINE_KERNELS(rint_f32_a0, vecmath::RintLevel0)
VECMATH_DEFINE_KERNELS(round_f32_a1, vecmath::Round)
VECMATH_DEFINE_KERNELS(trunc_f32_a1, vecmath::Trunc)
VECMATH_DEFINE_KERNELS(maskadd_f32_a1, vecmath::Maskadd)
