// What the scalar special-value routines share: tests and powers of two on the exponent field,
// special results computed so that they raise their flags, and (through double_double.h) the
// exact splits, sums and products of double-double arithmetic.
#pragma once

#include <cmath>
#include <cstdint>

#include "frame/bits.h"
#include "frame/platform.h"
#include "kernels/common/double_double.h"

namespace vecmath {

// Infinities and NaNs: the exponent field is all ones.
inline bool is_non_finite(float x) { return (bits(x) & 0x7F800000u) == 0x7F800000u; }

// 2^e built in the exponent field, e taken modulo the field's range (2^e for the exponents of
// normal numbers; the callers that wrap rely on the modulo).
inline float single_power_of_two(int32_t e) {
    return float_from_bits((static_cast<uint32_t>(e + 127) & 0xFF) << 23);
}
inline double double_power_of_two(int32_t e) {
    return double_from_bits(static_cast<uint64_t>(static_cast<uint32_t>(e + 1023) & 0x7FF) << 52);
}

// d = 2^e m with m in [1, 2), for a normal double d.
inline int32_t exponent_of(double d) { return static_cast<int32_t>((bits(d) >> 52) & 0x7FF) - 1023; }
inline double significand(double d) {
    return double_from_bits((bits(d) & 0x000FFFFFFFFFFFFFull) | 0x3FF0000000000000ull);
}

// 0/0 evaluated at run time: the default NaN, raising invalid.
inline float invalid_nan() {
    return static_cast<float>(platform::opaque(0.0) / platform::opaque(0.0));
}
// numerator / (+-0) evaluated at run time: an infinity, raising divide-by-zero.
inline float pole(double numerator, double zero) {
    return static_cast<float>(numerator / platform::opaque(zero));
}


// A subnormal result of floating-point arithmetic costs some 100 cycles on Intel processors,
// which finish it in microcode unless flush-to-zero is on. below_normal(d) is d (0 <= d < 2^-125,
// a double) rounded to single as the conversion rounds it, ties to even, without one: d + 2^-97
// rounds d to a multiple of 2^-149, the unit of the singles up to 2^-125 (and of the doubles from
// 2^-97 to 2^-96, 2^-97 being an even multiple of it), and the count of those units is the
// single's pattern. It raises inexact where the conversion would, and not underflow: `inexact`
// says whether the caller must raise that. Under flush-to-zero the caller converts as before.
struct BelowNormal {
    float value;
    bool inexact;
};
inline bool flushing_to_zero() { return (platform::mxcsr() & 0x8000u) != 0; }
inline BelowNormal below_normal(double d) {
    constexpr double grid = 0x1p-97;
    const double sum = d + grid;
    return {float_from_bits(static_cast<uint32_t>(bits(sum) - bits(grid))), sum - grid != d};
}

// |v| with the sign of x.
inline double with_sign_of(float x, double v) {
    const uint64_t sign = static_cast<uint64_t>(bits(x) >> 31) << 63;
    return double_from_bits((bits(v) & ~(1ull << 63)) | sign);
}

}  // namespace vecmath
