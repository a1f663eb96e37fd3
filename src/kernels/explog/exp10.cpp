// Exponential to base ten, on the binary exponential's frame: x = k log10(2)/N + r with k the
// nearest integer to N x log2(10), so that 10^x = 2^(k/N) 10^r with |r| <= log10(2)/(2N):
//
//   level 2      N = 1   r = x - k C, 10^r by a degree-3 polynomial with c0 = 1, k added to its
//                        exponent field
//   levels 0, 1  N = 4   r = (x - k C1) - k C2, k = 4m + j, 2^(j/4) = hi (1 + lo) from the
//                        4-row table, 10^r - 1 = r (a1 + a2 r + a3 r^2 + a4 r^3), one final
//                        rounding
//
// The balanced level is the accurate one: a degree-5 polynomial on |r| <= log10(2)/2 saves little
// and errs by up to 2 ulp, which would lose the exact powers 10^0 ... 10^10 that the table method
// keeps (its error before the last rounding is far below half an ulp).
//
// The vector formulas serve -126 log10(2) <= x <= 127.25 log10(2), where k runs from -126 (the
// result stays normal) to 127 (it stays finite). The other lanes go to the double-precision
// routine of power_special.h, one for every level. Under quiet range mode the lanes beyond T_hi
// and T_lo are settled in the vector instead.
#include <immintrin.h>

#include "frame/traverse.h"
#include "kernels/common/exp_reduction.h"
#include "kernels/common/kernel_level.h"
#include "kernels/common/polynomial.h"
#include "kernels/common/quiet_range.h"
#include "kernels/common/vector.h"
#include "kernels/explog/power_special.h"
#include "kernels/kernels.h"
#include "tables/exp10_tables.h"

namespace vecmath {
namespace {

template <class K, Level L>
using Exp10Frame = PowerFrame<Function::exp10, tables::exp10_special, K, L>;

struct Exp10Fast : Exp10Frame<tables::exp10_a2, Level::fast> {
    using K = tables::exp10_a2;
    static __m256 eval(__m256 x) {
        const ExpReduction e = reduce_exp(ordinary_lanes_only(x, special(x)), K::L, K::S, K::C);
        return scale_by_two_to_k(horner(K::c, e.r), e.u);
    }
};

// r a1 with a1 ~ ln 10 > 1 stays normal for every normal x: no lower bound on |x| is needed.
template <class K, Level L>
struct Exp10Table : Exp10Frame<K, L> {
    static __m256 eval(__m256 x) {
        const __m256 ordinary = ordinary_lanes_only(x, Exp10Table::special(x));
        const ExpReduction e = reduce_exp(ordinary, K::L4, K::S4, K::C1, K::C2);
        return scale_by_quarter_table(K::vector_table, e.u, e.r, horner<1>(K::a, e.r));
    }
};

using Exp10Balanced = Exp10Table<tables::exp10_a0, Level::balanced>;
using Exp10Accurate = Exp10Table<tables::exp10_a1, Level::accurate>;

}  // namespace
}  // namespace vecmath

VECMATH_DEFINE_KERNELS_AND_ROUTINE(exp10_f32_a2, vecmath::Exp10Fast)
VECMATH_DEFINE_KERNELS_AND_ROUTINE(exp10_f32_a0, vecmath::Exp10Balanced)
VECMATH_DEFINE_KERNELS_AND_ROUTINE(exp10_f32_a1, vecmath::Exp10Accurate)
