// The hyperbolic tangent, without reduction: the exponent and leading fraction bits of |x| pick a
// table row, whose polynomial in a = |x| is evaluated in double precision and rounded once to
// single; the sign of x is put back at the end, so tanh(-x) = -tanh(x) exactly.
//
//   levels 2 and 0   a cubic per sixteenth of a binade, 134 rows of four doubles
//   level 1          a degree-7 polynomial per quarter binade, 27 rows of eight doubles
//
// Row 0 serves every |x| below its interval and has d0 = 0, so tanh(+-0) = +-0; the last row, the
// constant 1, serves every |x| above its interval up to 2^127 (1 + 1/16) (level 1: (1 + 1/4)).
// Larger magnitudes, infinities and NaNs go to tanh_f32_special, shared by every level: +-1 or
// the quieted NaN, never a report.
#include <immintrin.h>

#include <cstdint>

#include "frame/traverse.h"
#include "kernels/common/kernel_level.h"
#include "kernels/common/scalar.h"
#include "kernels/common/vector.h"
#include "kernels/common/table_rows.h"
#include "kernels/kernels.h"
#include "tables/hyperbolic_tables.h"

namespace vecmath {
namespace {

// The row polynomial of four lanes, Horner's rule from d[N-1] down with fused multiply-adds. The
// rows are loaded 32 bytes (four coefficients) at a time and each 4 x 4 block transposed: the
// pairs of lanes 0, 1 and 2, 3 are interleaved within the 16-byte halves, then the halves are
// exchanged. (Loading 16 bytes at a time and inserting the second half costs 5 % more here for
// the cubics, and a third more for level 1's eight coefficients.)
template <int N>
inline __m256d row_polynomial(const double* table, __m128i byte_offsets, __m256d a) {
    static_assert(N % 4 == 0);
    const FourRows rows = four_rows(table, byte_offsets);
    const auto quarter = [&](int lane, int q) {
        return _mm256_load_pd(reinterpret_cast<const double*>(rows.at[lane]) + 4 * q);
    };
    __m256d p = _mm256_setzero_pd();
    for (int q = N / 4 - 1; q >= 0; --q) {
        const __m256d r0 = quarter(0, q), r1 = quarter(1, q), r2 = quarter(2, q), r3 = quarter(3, q);
        const __m256d even01 = _mm256_unpacklo_pd(r0, r1), odd01 = _mm256_unpackhi_pd(r0, r1);
        const __m256d even23 = _mm256_unpacklo_pd(r2, r3), odd23 = _mm256_unpackhi_pd(r2, r3);
        const __m256d d[4] = {_mm256_permute2f128_pd(even01, even23, 0x20),
                              _mm256_permute2f128_pd(odd01, odd23, 0x20),
                              _mm256_permute2f128_pd(even01, even23, 0x31),
                              _mm256_permute2f128_pd(odd01, odd23, 0x31)};
        p = q == N / 4 - 1 ? d[3] : _mm256_fmadd_pd(p, a, d[3]);
        for (int c = 2; c >= 0; --c) p = _mm256_fmadd_pd(p, a, d[c]);
    }
    return p;
}

// The masked pattern t = bits(x) AND pattern_mask selects row (t - base) / 2^(23 - fraction bits),
// clamped to the first and the last row (t and base have zero low halves, so one unsigned
// saturating subtraction of the high halves gives max(t - base, 0)); its byte offset is that
// difference shifted right. Special lanes compute on |x| moved down to 2^127 (the last row, 1),
// where an infinity would give 0 inf in the constant row.
template <class K, int N>
inline __m256 tanh_formula(__m256 x) {
    const __m256i t = _mm256_and_si256(as_int(x), splat(K::pattern_mask));
    const __m256i u = _mm256_min_epi32(_mm256_subs_epu16(t, splat(K::base)),
                                       splat(K::largest_offset));
    const __m256i byte_offsets = _mm256_srli_epi32(u, K::shift);
    const __m256 a = as_float(_mm256_min_epi32(as_int(magnitude(x)), splat(K::bound)));
    const __m256d low = _mm256_cvtps_pd(_mm256_castps256_ps128(a));
    const __m256d high = _mm256_cvtps_pd(_mm256_extractf128_ps(a, 1));
    const __m128 y_low =
        _mm256_cvtpd_ps(row_polynomial<N>(K::table, _mm256_castsi256_si128(byte_offsets), low));
    const __m128 y_high = _mm256_cvtpd_ps(
        row_polynomial<N>(K::table, _mm256_extracti128_si256(byte_offsets, 1), high));
    return with_sign_of(x, _mm256_set_m128(y_high, y_low));
}

// NaN: x + x, quieted; otherwise +1 or -1 by the sign bit, which covers the infinities and the
// largest finite magnitudes.
inline float signed_one_or_nan(float x) {
    if ((bits(x) & kMagnitudeMask) > kPlusInfinity) return x + x;
    return tables::tanh_special::signed_one[bits(x) >> 31];
}

int32_t tanh_special(const float* in, float* out) {
    *out = signed_one_or_nan(*in);
    return kStatusOk;
}

template <class K, Level L, int N>
struct TanhLevel : KernelLevel<Function::tanh, L> {
    // The masked pattern beyond 2^127 (1 + 1/16) (level 1: 1 + 1/4), infinities and NaNs.
    static __m256 special(__m256 x) {
        const __m256i t = _mm256_and_si256(as_int(x), splat(K::pattern_mask));
        return as_float(_mm256_cmpgt_epi32(t, splat(K::bound)));
    }
    static __m256 eval(__m256 x) { return tanh_formula<K, N>(x); }
    static int32_t special_value(const float* in, float* out) { return tanh_special(in, out); }
};

using TanhFast = TanhLevel<tables::tanh_a2, Level::fast, 4>;
using TanhBalanced = TanhLevel<tables::tanh_a0, Level::balanced, 4>;
using TanhAccurate = TanhLevel<tables::tanh_a1, Level::accurate, 8>;

}  // namespace
}  // namespace vecmath

VECMATH_DEFINE_KERNELS(tanh_f32_a2, vecmath::TanhFast)
VECMATH_DEFINE_KERNELS(tanh_f32_a0, vecmath::TanhBalanced)
VECMATH_DEFINE_KERNELS(tanh_f32_a1, vecmath::TanhAccurate)

extern "C" int32_t tanh_f32_special(const float* in, float* out) {
    return vecmath::tanh_special(in, out);
}
