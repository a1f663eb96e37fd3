// The hyperbolic sine, on a = |x| cut at a grid point g (cosh_sinh.h), with the sign of x put
// back at the end, so that sinh(-x) = -sinh(x) exactly:
//
//   level 2   a = k ln2 + r, sinh a = sinh g + r (cosh g o + r sinh g e), o and e in r^2
//   level 0   the same with cosh r - 1 and sinh r - r to about 2^-28 and 2^-19, r exact
//   level 1   a = k ln2/16 + r, the expansion about g from a 256-row table, whose rows 0..31
//             lead with a itself
//
// Tiny arguments, where sinh a rounds to a: level 2 computes a o[0] = a (o[0] = 1) and adds
// r 2^-30, level 0 computes r + r (r^2 + 2^-100) o, level 1 leads with a + a 2^-30. All three
// are inexact and round to a: underflow exactly for a subnormal a, as sinh's true value calls
// for, and never a product below the normal range for a normal one. Special lanes compute on the bound instead of
// raising invalid from inf - inf. They are |x| > 87.33653 at levels 2 and 0 and |x| > 88.70117
// at level 1, infinities and NaNs, and go to one double-precision routine per level: finite
// results up to T_over (status 0), +-inf with an overflow report beyond.
#include <immintrin.h>

#include <cmath>

#include "frame/platform.h"
#include "frame/traverse.h"
#include "kernels/common/kernel_level.h"
#include "kernels/common/polynomial.h"
#include "kernels/common/scalar.h"
#include "kernels/common/vector.h"
#include "kernels/hyperbolic/cosh_sinh.h"
#include "kernels/kernels.h"
#include "tables/hyperbolic_tables.h"

namespace vecmath {
namespace {

template <class K>
inline __m256 sinh_argument(__m256 x) {
    return as_float(_mm256_min_epi32(as_int(magnitude(x)), splat(K::bound)));
}

// sinh b for T_small <= b < T_big: (M - O) cosh r + (M + O) sinh r in double-double. r is
// carried as head and tail, M - O and M + O as sums with their rounding errors and the tails
// M_lo and O_lo; the one large product, (M + O) r, is made exact. The other products (with
// cosh r - 1, sinh r - r and the tails) are at most 2^-14 of the result: their roundings stay
// below 2^-67. Every small term is summed before the two leading ones.
template <class K>
double sinh_double_double(const RoutineGrid& g) {
    const Sum r = fast_two_sum(g.r_head, -g.kf * K::C2_64);
    const Halves h = halves<K>(g);
    const EvenOdd p = even_odd<K>(r.sum);
    const Sum difference = fast_two_sum(h.M, -h.O);
    const Sum sum = fast_two_sum(h.M, h.O);
    const double difference_lo = difference.error + (h.M_lo - h.O_lo);
    const double sum_lo = sum.error + (h.M_lo + h.O_lo);
    const DoubleDouble sum_r = exact_product(sum.sum, r.sum, K::K);
    const Sum lead = fast_two_sum(difference.sum, sum_r.hi);
    const double small = sum_r.lo + difference_lo + difference.sum * p.even + sum.sum * p.odd +
                         sum.sum * r.error + sum_lo * r.sum;
    return lead.sum + (lead.error + small);
}

// The routine of every level, on b = |x| in double; the sign of x goes on every finite result:
//   b < 2^-53 (zeros too): (1 + eps) x, inexact unless x = 0
//   b >= T_over: x H, +-inf with the overflow flag, reported
//   b >= T_big:  e^b / 2
//   b >= T_small: sinh_double_double
//   otherwise:   b + b f P(f), f = b^2
template <class K>
int32_t sinh_routine(const float* in, float* out) {
    const float x = *in;
    if (is_non_finite(x)) {
        *out = x + x;  // the infinity itself, a NaN quieted
        return kStatusOk;
    }
    const double d = x;
    const double b = std::fabs(d);
    if (exponent_of(b) < -53) {
        *out = static_cast<float>((K::one + K::eps) * d);
        return kStatusOk;
    }
    if (b >= K::T_over) {
        *out = static_cast<float>(d * platform::opaque(K::H));
        return kStatusOverflow;
    }
    double y;
    if (b >= K::T_big) {
        y = half_exp<K>(routine_grid<K>(b));
    } else if (b >= K::T_small) {
        y = sinh_double_double<K>(routine_grid<K>(b));
    } else {
        const double f = b * b;
        y = b + b * (f * horner(K::p, f));
    }
    *out = static_cast<float>(std::copysign(y, d));
    return kStatusOk;
}

template <class K, Level L>
struct SinhOnGrid : KernelLevel<Function::sinh, L> {
    // bits(a) > bound: the bound itself stays in the vector path.
    static __m256 special(__m256 x) {
        return as_float(_mm256_cmpgt_epi32(as_int(magnitude(x)), splat(K::bound)));
    }
    static __m256 eval(__m256 x) {
        const ReducedArgument g = grid_point<K>(sinh_argument<K>(x));
        __m256 y = combine<K, L>(g, g.sinh_g, g.cosh_g);
        if constexpr (L == Level::fast) y = _mm256_fmadd_ps(g.r, splat(K::nudge), y);
        return with_sign_of(x, y);
    }
    static int32_t special_value(const float* in, float* out) { return sinh_routine<K>(in, out); }
};

using SinhFast = SinhOnGrid<tables::sinh_a2, Level::fast>;
using SinhBalanced = SinhOnGrid<tables::sinh_a0, Level::balanced>;

struct SinhAccurate : KernelLevel<Function::sinh, Level::accurate> {
    using K = tables::sinh_a1;
    static __m256 special(__m256 x) {
        return as_float(_mm256_cmpgt_epi32(as_int(magnitude(x)), splat(K::bound)));
    }
    static __m256 eval(__m256 x) {
        return with_sign_of(x, expansion_from_table<K, Hyperbolic::sinh>(sinh_argument<K>(x)));
    }
    static int32_t special_value(const float* in, float* out) { return sinh_routine<K>(in, out); }
};

}  // namespace
}  // namespace vecmath

VECMATH_DEFINE_KERNELS_AND_ROUTINE(sinh_f32_a2, vecmath::SinhFast)
VECMATH_DEFINE_KERNELS_AND_ROUTINE(sinh_f32_a0, vecmath::SinhBalanced)
VECMATH_DEFINE_KERNELS_AND_ROUTINE(sinh_f32_a1, vecmath::SinhAccurate)
