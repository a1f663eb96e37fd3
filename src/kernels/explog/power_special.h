// The special-value routine of exp2 and exp10, one for all levels of each: base^x = 2^t with
// t = x log2(base) by the double core, for any single x. For exp10, t is rounded once in double
// (relative 2^-53, absolute below 2^-45 for the |x| < 46 that reach the core), far below what the
// single result can show; for exp2, t = x.
//
// Overflow beyond T_over (status 3), +0 below T_under and subnormal results from T_den down
// (status 4, underflow raised also where the conversion happens to be exact: base^x is irrational
// there). The one exception are the exact powers 2^-127 ... 2^-149 of exp2: floats like any
// other, without a status or a flag. The subnormal results are rounded by below_normal, which
// raises no underflow itself.
#pragma once

#include <cmath>
#include <cstdint>

#include "frame/platform.h"
#include "kernels/common/kernel_level.h"
#include "kernels/common/quiet_range.h"
#include "kernels/common/scalar.h"
#include "kernels/common/scalar_core.h"
#include "kernels/common/vector.h"

namespace vecmath {

template <class K>
int32_t power_special(const float* in, float* out) {
    constexpr bool base_two = !requires { K::log2_base; };
    const float x = *in;
    if (is_non_finite(x)) {
        *out = bits(x) == kMinusInfinity ? 0.0f : x * x;  // +0, or +inf, or the NaN quieted
        return kStatusOk;
    }
    const double d = x;
    if (d > K::T_over) {
        *out = static_cast<float>(platform::opaque(K::H) * platform::opaque(K::H));
        return kStatusOverflow;
    }
    if (d < K::T_under) {
        *out = static_cast<float>(platform::opaque(K::eps) * platform::opaque(K::eps));
        return kStatusUnderflow;
    }
    double t = d;
    if constexpr (!base_two) t = d * K::log2_base;
    const double power = exp2_double(t);
    if (d >= K::T_den) {
        *out = static_cast<float>(power);
        return kStatusOk;
    }
    *out = flushing_to_zero() ? static_cast<float>(power) : below_normal(power).value;
    if (base_two && d == std::nearbyint(d)) return kStatusOk;
    platform::opaque(platform::opaque(K::eps) * K::eps);
    return kStatusUnderflow;
}

// What the levels of exp2 and exp10 share besides their formulas: the vector lanes of the
// interval [K::lo_bound, K::hi_bound], the quiet range mode, and the routine above on the
// function's Special constants.
template <Function Fn, class Special, class K, Level L>
struct PowerFrame : KernelLevel<Fn, L> {
    static __m256 special(__m256 x) { return outside_interval(x, K::lo_bound, K::hi_bound); }
    static uint32_t settle_in_vector(uint32_t mode, __m256 x, __m256& y, uint32_t lanes) {
        return settle_quiet_range<K>(mode, x, y, lanes);
    }
    static int32_t special_value(const float* in, float* out) {
        return power_special<Special>(in, out);
    }
};

}  // namespace vecmath
