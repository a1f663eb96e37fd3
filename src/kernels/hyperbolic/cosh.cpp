// The hyperbolic cosine, on a = |x| cut at a grid point g (cosh_sinh.h):
//
//   level 2   a = k ln2 + r, cosh a = cosh g + r (sinh g o + r cosh g e), o and e in r^2
//   level 0   the same with cosh r - 1 and sinh r - r to about 2^-28 and 2^-19, r exact
//   level 1   a = k ln2/16 + r, the expansion about g from a 256-row table
//
// Every level runs its formula on a moved into [2^-30, bound] (as patterns, so without a flag):
// cosh rounds to 1 below 2^-12 and on 2^-30 every product stays normal (r/2 at level 2 would
// fall below the normal range for a < 2^-125 and raise underflow with a result of 1), and
// special lanes compute on the bound instead of raising invalid from inf - inf. They are
// |x| >= 87.33653 at levels 2 and 0 and |x| > 88.70117 at level 1, infinities and NaNs, and go
// to one double-precision routine per level: finite results up to T_over (status 0), +inf with
// an overflow report beyond.
#include <immintrin.h>

#include <cmath>

#include "frame/platform.h"
#include "frame/traverse.h"
#include "kernels/common/kernel_level.h"
#include "kernels/common/scalar.h"
#include "kernels/common/vector.h"
#include "kernels/hyperbolic/cosh_sinh.h"
#include "kernels/kernels.h"
#include "tables/hyperbolic_tables.h"

namespace vecmath {
namespace {

template <class K>
inline __m256 cosh_argument(__m256 x) {
    const __m256i a = _mm256_min_epi32(as_int(magnitude(x)), splat(K::bound));
    return as_float(_mm256_max_epi32(a, splat(K::floor)));
}

// The routine of every level:
//   b < 2^-53:   1 + b
//   b >= T_over: H H, +inf with the overflow flag, reported
//   b >= T_mid:  e^b / 2
//   otherwise:   (M + O) cosh r + (M - O) sinh r, with M + O as an exact sum and error, the
//                tails M_lo and O_lo carried through e^+-r to first order, and the small terms
//                added before the leading one; rounded once to single at the end.
template <class K>
int32_t cosh_routine(const float* in, float* out) {
    const float x = *in;
    if (is_non_finite(x)) {
        *out = x * x;  // +inf for either infinity, a NaN quieted
        return kStatusOk;
    }
    const double b = std::fabs(static_cast<double>(x));
    if (exponent_of(b) < -53) {
        *out = static_cast<float>(K::one + b);
        return kStatusOk;
    }
    if (b >= K::T_over) {
        *out = static_cast<float>(platform::opaque(K::H) * platform::opaque(K::H));
        return kStatusOverflow;
    }
    const RoutineGrid g = routine_grid<K>(b);
    if (b >= K::T_mid) {
        *out = static_cast<float>(half_exp<K>(g));
        return kStatusOk;
    }
    const double r = reduced<K>(g);
    const Halves h = halves<K>(g);
    const EvenOdd p = even_odd<K>(r);
    const Sum sum = fast_two_sum(h.M, h.O);
    const double difference = h.M - h.O;
    const double tails = (r * (h.M_lo - h.O_lo) + h.O_lo) + h.M_lo;
    *out = static_cast<float>(
        sum.sum + ((((sum.error + tails) + p.odd * difference) + p.even * sum.sum) + r * difference));
    return kStatusOk;
}

template <class K, Level L>
struct CoshOnGrid : KernelLevel<Function::cosh, L> {
    // bits(a) >= bound: the bound itself goes to the routine.
    static __m256 special(__m256 x) {
        return as_float(_mm256_cmpgt_epi32(as_int(magnitude(x)), splat(K::bound - 1)));
    }
    static __m256 eval(__m256 x) {
        const ReducedArgument g = grid_point<K>(cosh_argument<K>(x));
        return combine<K, L>(g, g.cosh_g, g.sinh_g);
    }
    static int32_t special_value(const float* in, float* out) { return cosh_routine<K>(in, out); }
};

using CoshFast = CoshOnGrid<tables::cosh_a2, Level::fast>;
using CoshBalanced = CoshOnGrid<tables::cosh_a0, Level::balanced>;

struct CoshAccurate : KernelLevel<Function::cosh, Level::accurate> {
    using K = tables::cosh_a1;
    static __m256 special(__m256 x) {
        return as_float(_mm256_cmpgt_epi32(as_int(magnitude(x)), splat(K::bound)));
    }
    static __m256 eval(__m256 x) {
        return expansion_from_table<K, Hyperbolic::cosh>(cosh_argument<K>(x));
    }
    static int32_t special_value(const float* in, float* out) { return cosh_routine<K>(in, out); }
};

}  // namespace
}  // namespace vecmath

VECMATH_DEFINE_KERNELS_AND_ROUTINE(cosh_f32_a2, vecmath::CoshFast)
VECMATH_DEFINE_KERNELS_AND_ROUTINE(cosh_f32_a0, vecmath::CoshBalanced)
VECMATH_DEFINE_KERNELS_AND_ROUTINE(cosh_f32_a1, vecmath::CoshAccurate)
