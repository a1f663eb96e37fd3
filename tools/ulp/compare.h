// One result against its reference value: the error in units in the last place of the correctly
// rounded single result, the relative error, and the bit-for-bit comparison of special values.
// The accuracy tool measures with it, and the families' tests use the same arithmetic (it needs
// nothing but the C++ library, so the Windows build of the tests has it too).
#pragma once

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>

namespace vecmath::tools {

// The spacing of floats around the correctly rounded result y: 2^(e-23) in the binade of y, the
// subnormal spacing 2^-149 below 2^-126, and the spacing of the top binade for an overflow. Built
// from the bits: this runs for every element.
inline double ulp_of(float y) {
    const uint32_t field = (std::bit_cast<uint32_t>(y) >> 23) & 0xFFu;
    const uint32_t e = field == 0 ? 1 : field == 0xFF ? 0xFE : field;
    return std::bit_cast<double>(static_cast<uint64_t>(e - 150 + 1023) << 52);
}

struct Comparison {
    bool bit_compared;  // NaN or infinite input, NaN, infinite or zero true result, or `representable`
    bool mismatch;      // a bit-compared result that differs (any NaN matches any NaN)
    double ulp;         // |result - exact| / ulp(correctly rounded result); 0 when bit-compared
    double relative;    // |result - exact| / max(|exact|, 2^-126)
};

// What every result for one input is compared with, computed once per input. Under the flush
// mode `x` is the input as the library reads it (a subnormal as a zero of its sign) and a
// subnormal true result is expected as a zero of its sign.
struct Expected {
    double exact;          // the reference value
    float rounded;         // rounded to single
    bool special;          // NaN or infinite input, NaN, infinite or zero true value
    double inverse_ulp;    // 1 / ulp_of(rounded)
    double inverse_scale;  // 1 / max(|exact|, 2^-126)
};

inline Expected expect(float x, double exact, bool flush = false) {
    float rounded = static_cast<float>(exact);
    const bool flushed = flush && rounded != 0.0f && std::fabs(rounded) < FLT_MIN;
    if (flushed) rounded = std::copysign(0.0f, rounded);
    const bool special =
        std::isnan(x) || std::isinf(x) || std::isnan(exact) || std::isinf(exact) || exact == 0.0 || flushed;
    return {exact, rounded, special, 1.0 / ulp_of(rounded),
            1.0 / std::max(std::fabs(exact), static_cast<double>(FLT_MIN))};
}

// `representable` asks for a bit-for-bit comparison because the true value is a float and the
// variant must deliver it exactly.
inline Comparison compare(const Expected& e, float result, bool representable) {
    if (e.special || representable) {
        const bool same = std::bit_cast<uint32_t>(result) == std::bit_cast<uint32_t>(e.rounded) ||
                          (std::isnan(result) && std::isnan(e.rounded));
        return {true, !same, 0.0, 0.0};
    }
    // An overflow to the right infinity is no error; a correctly rounded finite result still
    // counts its distance (up to half a unit) to the true value.
    if (std::isinf(e.rounded) && result == e.rounded) return {false, false, 0.0, 0.0};
    // A NaN or an infinity where the true value is finite and non-zero is a special-value error,
    // not a large ULP figure.
    const double inf = std::numeric_limits<double>::infinity();
    if (!std::isfinite(result)) return {true, true, inf, inf};
    const double difference = std::fabs(static_cast<double>(result) - e.exact);
    return {false, false, difference * e.inverse_ulp, difference * e.inverse_scale};
}

// `exact` is the reference value of f(x).
inline Comparison compare(float x, float result, double exact, bool representable) {
    return compare(expect(x, exact), result, representable);
}

// The default bound of each level: ULP for balanced (0) and accurate (1), relative error for
// fast (2).
inline constexpr double kLevelBounds[3] = {4.0, 1.0, 0x1p-11};

// The error that a level's bound limits: relative error at the fast level, ULP otherwise.
inline double bounded_error(int level, const Comparison& c) { return level == 2 ? c.relative : c.ulp; }

}  // namespace vecmath::tools
