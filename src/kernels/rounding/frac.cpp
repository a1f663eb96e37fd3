// Signed fractional part, x - trunc(x), with the sign of x on zero results: frac(-3) = -0.
// The subtraction is exact for every finite x. Only infinities and NaNs are finished by the
// scalar routine.
#include <immintrin.h>

#include "frame/bits.h"
#include "frame/traverse.h"
#include "kernels/common/kernel_level.h"
#include "kernels/common/vector.h"
#include "kernels/kernels.h"

namespace vecmath {
namespace {

// The signed zeros of the routine, indexed by the sign bit of the input.
constexpr double kSignedZero[2] = {+0.0, -0.0};

struct Frac : KernelLevel<Function::frac, Level::accurate> {
    // Infinite lanes subtract 0 instead of t: inf - inf would raise invalid for a result the
    // routine gives exactly.
    static __m256 eval(__m256 x) {
        const __m256 t = _mm256_round_ps(x, 3);  // toward zero
        const __m256 d = _mm256_sub_ps(x, _mm256_andnot_ps(special(x), t));
        return with_sign_of(x, d);
    }
    static __m256 special(__m256 x) {
        const __m256i exponent = _mm256_and_si256(as_int(x), splat(kExponentField));
        return as_float(_mm256_cmpeq_epi32(exponent, splat(kExponentField)));
    }
    static int32_t special_value(const float* in, float* out);
};

// Complete scalar frac for any input, worked on the double image of x. With h the high word
// without the sign and E the unbiased exponent, the bits of the double worth less than 1 are its
// low 52 - E bits for 1 <= |x| < 2^52; clearing them leaves trunc(x).
int32_t Frac::special_value(const float* in, float* out) {
    const double x = *in;
    const uint64_t bits = vecmath::bits(x);
    const uint32_t sign = static_cast<uint32_t>(bits >> 63);
    const uint32_t h = static_cast<uint32_t>(bits >> 32) & 0x7FFFFFFF;
    const uint32_t low = static_cast<uint32_t>(bits);
    if (h - 0x3FF00000u < 0x3400000u) {  // 1 <= |x| < 2^52
        const int32_t e = static_cast<int32_t>(h >> 20) - 1023;
        const uint64_t fraction_bits = (uint64_t{1} << (52 - e)) - 1;
        if ((bits & fraction_bits) == 0) {
            *out = static_cast<float>(kSignedZero[sign]);
        } else {
            const uint64_t integral_bits = bits & ~fraction_bits;
            *out = static_cast<float>(x - double_from_bits(integral_bits));
        }
    } else if (h >= 0x7FF00000u) {
        if (h - 0x7FF00000u == 0 && low == 0) {
            *out = static_cast<float>(kSignedZero[sign]);  // frac(+-inf) = +-0
        } else {
            *out = *in + *in;  // the quieted NaN
        }
    } else if (h > 0x3FF00000u) {  // |x| >= 2^52: an integer
        *out = static_cast<float>(kSignedZero[sign]);
    } else {  // |x| < 1
        *out = *in;
    }
    return 0;
}

}  // namespace
}  // namespace vecmath

VECMATH_DEFINE_KERNELS_AND_ROUTINE(frac_f32_a1, vecmath::Frac)
