// Binary exponential. Every level writes x = k/N + r with k the nearest integer to N x, so that
// r = x - k/N is exact and 2^x = 2^(k/N) 2^r with |r| <= 1/(2N):
//
//   level 2   N = 1   2^r by a degree-3 polynomial with c0 = 1, k added to its exponent field
//   level 0   N = 1   the same with a degree-5 polynomial
//   level 1   N = 4   k = 4m + j, 2^(j/4) = hi (1 + lo) from the 4-row table of the exponential's
//                     accurate level, 2^r - 1 = r (a1 + a2 r + a3 r^2 + a4 r^3), one final rounding
//
// At an integer x, r = 0 and every level computes 2^x exactly, without an inexact flag (c0 = 1,
// hi_0 = 1, lo_0 = 0, and every product with r is an exact zero).
//
// The vector formulas serve -126 <= x <= 127.25, where k runs from -126 (with r >= 0: the result
// stays normal) to 127 (with 2^r < 2^(1/2): the result stays finite), and at level 1 also
// |x| >= 2^-100 (for the tiniest normal x, r a1 would be subnormal). The other lanes go to the
// double-precision routine of power_special.h, one for every level. Under quiet range mode the
// lanes beyond T_hi and T_lo are settled in the vector instead.
#include <immintrin.h>

#include "frame/traverse.h"
#include "kernels/common/exp_reduction.h"
#include "kernels/common/kernel_level.h"
#include "kernels/common/polynomial.h"
#include "kernels/common/quiet_range.h"
#include "kernels/common/vector.h"
#include "kernels/explog/power_special.h"
#include "kernels/kernels.h"
#include "tables/exp2_tables.h"

namespace vecmath {
namespace {

template <class K, Level L>
using Exp2Frame = PowerFrame<Function::exp2, tables::exp2_special, K, L>;

template <class K, Level L>
struct Exp2Polynomial : Exp2Frame<K, L> {
    static __m256 eval(__m256 x) {
        const __m256 ordinary = ordinary_lanes_only(x, Exp2Polynomial::special(x));
        const ExpReduction e = reduce_exp(ordinary, K::L, K::S, K::C);
        return scale_by_two_to_k(horner(K::c, e.r), e.u);
    }
};

using Exp2Fast = Exp2Polynomial<tables::exp2_a2, Level::fast>;
using Exp2Balanced = Exp2Polynomial<tables::exp2_a0, Level::balanced>;

struct Exp2Accurate : Exp2Frame<tables::exp2_a1, Level::accurate> {
    using K = tables::exp2_a1;
    // Outside [-126, 127.25], or |x| < 2^-100 on its pattern (zeros included).
    static __m256 special(__m256 x) {
        const __m256 tiny = as_float(_mm256_cmpgt_epi32(splat(K::tiny), as_int(magnitude(x))));
        return _mm256_or_ps(outside_interval(x, K::lo_bound, K::hi_bound), tiny);
    }
    static __m256 eval(__m256 x) {
        const ExpReduction e =
            reduce_exp(ordinary_lanes_only(x, special(x)), K::L4, K::S4, K::C);
        return scale_by_quarter_table(K::vector_table, e.u, e.r, horner<1>(K::a, e.r));
    }
};

}  // namespace
}  // namespace vecmath

VECMATH_DEFINE_KERNELS_AND_ROUTINE(exp2_f32_a2, vecmath::Exp2Fast)
VECMATH_DEFINE_KERNELS_AND_ROUTINE(exp2_f32_a0, vecmath::Exp2Balanced)
VECMATH_DEFINE_KERNELS_AND_ROUTINE(exp2_f32_a1, vecmath::Exp2Accurate)
