// Exact rounding functions on the packed rounding instruction. Its immediate picks the direction
// (bits 0-1: 0 nearest-even, 1 down, 2 up, 3 toward zero), bit 2 takes the direction from the
// MXCSR instead (always nearest-even inside the guard) and bit 3 suppresses the inexact flag.
// None of these functions has special lanes: NaNs come out quiet (a signalling one raises
// invalid), infinities unchanged.
#include <immintrin.h>

#include <cmath>

#include "frame/traverse.h"
#include "kernels/kernels.h"

namespace vecmath {
namespace {

constexpr int kNearestEven = 0, kDown = 1, kUp = 2, kTowardZero = 3;
constexpr int kFromMxcsr = 4, kNoInexact = 8;

// One exact kernel serves all three levels of the record.
template <uint32_t Record, int Immediate, int StridedBlock = 2>
struct Rounding {
    static constexpr uint32_t record = Record, level = 1;
    static constexpr uint32_t unit_block = 32;
    static constexpr int32_t strided_block = StridedBlock;
    static __m256 eval(__m256 x) { return _mm256_round_ps(x, Immediate); }
};

struct Ceil : Rounding<0, kUp> {};
struct Floor : Rounding<1, kDown> {};
struct Nearbyint : Rounding<3, kNearestEven | kNoInexact> {};
struct Rint : Rounding<4, kFromMxcsr> {};
// rint's level-0 kernel: the same instruction behind its own entry word.
struct RintLevel0 : Rint {
    static constexpr uint32_t level = 0;
};
struct Trunc : Rounding<6, kTowardZero> {};

// Half away from zero: t = nearest-even(|x|) and d = |x| - t lie in [-0.5, 0.5] with d exact;
// d = +0.5 marks a tie that was rounded down, which gets the missing 1. Ties rounded up
// (d = -0.5) are already away from zero. OR-ing the sign back keeps round(-0.3) = -0.
// For |x| = inf, d would be inf - inf and raise invalid for an exact result, so t is only
// subtracted in finite lanes (d = inf there, quiet comparisons raise nothing on NaN lanes).
struct Round : Rounding<5, kNearestEven, 8> {
    static __m256 eval(__m256 x) {
        const __m256 sign_bit = _mm256_castsi256_ps(_mm256_set1_epi32(INT32_MIN));
        const __m256 s = _mm256_and_ps(x, sign_bit);
        const __m256 ax = _mm256_andnot_ps(sign_bit, x);
        const __m256 t = _mm256_round_ps(ax, kNearestEven);
        const __m256 finite = _mm256_cmp_ps(ax, _mm256_set1_ps(INFINITY), _CMP_LT_OQ);
        const __m256 d = _mm256_sub_ps(ax, _mm256_and_ps(t, finite));
        const __m256 tie_down = _mm256_cmp_ps(d, _mm256_set1_ps(0.5f), _CMP_EQ_OQ);
        const __m256 t_away = _mm256_add_ps(t, _mm256_and_ps(tie_down, _mm256_set1_ps(1.0f)));
        return _mm256_or_ps(t_away, s);
    }
};

// maskadd computes (x AND M) + C. With M clearing the sign bit and C = +0 it is the absolute
// value that also quiets signalling NaNs (raising invalid for them) and, under the flush mode,
// reads subnormals as zero, like every arithmetic function of the library.
struct Maskadd {
    static constexpr uint32_t record = 7, level = 1;
    static constexpr uint32_t unit_block = 16;
    static constexpr int32_t strided_block = 2;
    static constexpr int32_t kMask = 0x7FFFFFFF;
    static constexpr float kAddend = 0.0f;
    static __m256 eval(__m256 x) {
        return _mm256_add_ps(_mm256_and_ps(x, _mm256_castsi256_ps(_mm256_set1_epi32(kMask))),
                             _mm256_set1_ps(kAddend));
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
