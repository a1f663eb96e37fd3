// Common logarithm.
//
// Levels 2 and 0 split x = 2^E m, 2/3 <= m < 4/3, f = m - 1 (as the natural logarithm does):
//     level 2   log10 x = E log10(2) + f P(f),                         P of degree 4
//     level 0   log10 x = E (L_hi + L_lo) + f (c1 + c2 f + ... + c9 f^8), in pairs of powers
//
// Level 1 reduces with a table instead. With m the significand of x placed in [2^-9, 2^-8)
// (x = m 2^(E - 118), E the biased exponent) and K = 1/ln 10 rounded to single,
//     n = round(K rcp(m)) in 111 ... 222,   t = n m - K  (exact, |t| < 0.0023),
//     log10 x = (E - 118) log10(2) + log10(K/n) + log10(1 + t/K)
//             = E (L_hi + L_lo) + (Y_n + y_n) + t (1 + d1) + d2 t^2 + d3 t^3,
// where the row (Y_n, y_n) is addressed by the pattern of n itself. The head sum
// s = t + (E L_hi + Y_n) is compensated, everything small is added to its rounding error.
//
// Lanes that are not positive normal numbers go to the scalar routine (single precision, a
// 65-row table r_j ~ K/(1 + j/64) and Q on the reduced argument; subnormals scaled by 2^40).
// Level 1 sends it the 172 singles next to 1 as well, where its absolute error of about 1e-13
// is too much for the tiny result; the routine takes log10(1 + f) in double there.
#include <immintrin.h>

#include <cmath>
#include <cstdint>

#include "frame/platform.h"
#include "frame/traverse.h"
#include "kernels/common/kernel_level.h"
#include "kernels/common/polynomial.h"
#include "kernels/common/scalar.h"
#include "kernels/common/vector.h"
#include "kernels/explog/log_reduction.h"
#include "kernels/kernels.h"
#include "tables/log10_tables.h"

namespace vecmath {
namespace {

// The scalar routine of every level, on that level's constants.
template <class T, bool Fused>
int32_t log10_special(const float* in, float* out);

template <class T, Level L>
struct Log10Frame : KernelLevel<Function::log10, L> {
    // x < smallest normal, or not x <= largest finite (so NaN too).
    static __m256 special(__m256 x) {
        return _mm256_or_ps(compare_quiet<_CMP_LT_OQ>(x, splat(T::T_lo)),
                            compare_quiet<_CMP_NLE_UQ>(x, splat(T::T_hi)));
    }
};

struct Log10Fast : Log10Frame<tables::log10_a2, Level::fast> {
    using T = tables::log10_a2;
    static int32_t special_value(const float* in, float* out) { return log10_special<T, true>(in, out); }

    static __m256 eval(__m256 x) {
        const ExponentMantissa s = split_exponent_mantissa(x, T::split, T::mantissa_mask, T::one);
        const __m256 e_log10_2 = _mm256_mul_ps(_mm256_cvtepi32_ps(s.exponent), splat(T::log10_2));
        return _mm256_fmadd_ps(horner(T::p, s.f), s.f, e_log10_2);
    }
};

struct Log10Balanced : Log10Frame<tables::log10_a0, Level::balanced> {
    using T = tables::log10_a0;
    static int32_t special_value(const float* in, float* out) { return log10_special<T, true>(in, out); }

    // c1 + f (c2 + c3 f + ... + c9 f^7), the latter in pairs of powers: the pairs are independent
    // of each other, which shortens the dependency chain.
    static __m256 eval(__m256 x) {
        const ExponentMantissa s = split_exponent_mantissa(x, T::split, T::mantissa_mask, T::one);
        const __m256 e = _mm256_cvtepi32_ps(s.exponent);
        const __m256 f = s.f;
        __m256 v = horner_in_pairs<2>(T::c, f, _mm256_mul_ps(f, f));
        v = _mm256_fmadd_ps(f, v, splat(T::c[1]));
        v = _mm256_fmadd_ps(f, v, _mm256_mul_ps(e, splat(T::L_lo)));
        return _mm256_fmadd_ps(splat(T::L_hi), e, v);
    }
};

// Two rows of the level-1 table (8 bytes each: Y, y) in one 128-bit register: Y_a y_a Y_b y_b.
inline __m128 load_rows(uintptr_t a, uintptr_t b) {
    const __m128 low = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a)));
    return _mm_loadh_pi(low, reinterpret_cast<const __m64*>(b));
}

// Four rows, row k in 64-bit lane k.
inline __m256 rows_in_lanes(uintptr_t a, uintptr_t b, uintptr_t c, uintptr_t d) {
    return _mm256_set_m128(load_rows(c, d), load_rows(a, b));
}

struct Log10Accurate : Log10Frame<tables::log10_a1, Level::accurate> {
    using T = tables::log10_a1;
    static int32_t special_value(const float* in, float* out);

    // The frame's lanes, and the singles next to 1 (patterns near_one_lo to near_one_hi), both
    // as integer range tests on the pattern: two operations each.
    static __m256 special(__m256 x) {
        return _mm256_or_ps(outside_positive_normals(x),
                            pattern_in_range(x, T::near_one_lo, T::near_one_hi));
    }

    // Byte offset of the row of n: the pattern of n shifted right by 13 keeps its exponent and
    // top significand bits, which step by 16 below 128 and by 8 above. The offset of the first
    // row is taken off the table's address instead of every lane.
    static constexpr uintptr_t kFirstRowKey = std::bit_cast<uint32_t>(T::first_row) >> 13;

    static __m256 eval(__m256 x) {
        const __m256i bits = as_int(x);
        const __m256 m = as_float(
            _mm256_or_si256(_mm256_and_si256(bits, splat(T::mantissa_mask)), splat(T::m_exponent)));
        const __m256 e = _mm256_cvtepi32_ps(_mm256_srli_epi32(bits, 23));
        const __m256 k = splat(T::K);
        // n = K rcp(m) rounded to the nearest integer (ties to even) by the shifter 1.5 2^23:
        // one fused multiply-add and one subtraction, the product rounded only once.
        const __m256 shifter = splat(T::n_shifter);
        const __m256 n = _mm256_sub_ps(_mm256_fmadd_ps(k, _mm256_rcp_ps(m), shifter), shifter);
        const __m256 t = _mm256_fmsub_ps(n, m, k);

        // The eight keys go through memory: a store and eight plain loads are cheaper than
        // extracting them from the vector (the asm keeps the compiler from doing the latter).
        alignas(32) uint32_t keys[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(keys), _mm256_srli_epi32(as_int(n), 13));
        asm("" : "+m"(keys));
        const uintptr_t base = reinterpret_cast<uintptr_t>(T::vector_table) - kFirstRowKey;
        const auto row = [&](int lane) { return base + keys[lane]; };
        // Rows 0, 1, 4, 5 and 2, 3, 6, 7: one shuffle per half gives Y and y in lane order.
        const __m256 rows_0145 = rows_in_lanes(row(0), row(1), row(4), row(5));
        const __m256 rows_2367 = rows_in_lanes(row(2), row(3), row(6), row(7));
        const __m256 y_hi = _mm256_shuffle_ps(rows_0145, rows_2367, _MM_SHUFFLE(2, 0, 2, 0));
        const __m256 y_lo = _mm256_shuffle_ps(rows_0145, rows_2367, _MM_SHUFFLE(3, 1, 3, 1));

        const __m256 a = _mm256_fmadd_ps(splat(T::L_hi), e, y_hi);
        const __m256 s = _mm256_add_ps(t, a);
        const __m256 s_error = _mm256_sub_ps(t, _mm256_sub_ps(s, a));
        const __m256 b = _mm256_fmadd_ps(splat(T::L_lo), e, y_lo);
        const __m256 v = _mm256_fmadd_ps(t, horner<1>(T::d, t), b);
        return _mm256_add_ps(_mm256_add_ps(v, s_error), s);
    }
};

// p q + s, fused or rounded twice: the level-1 routine keeps every product separately rounded.
template <bool Fused>
float mul_add(float p, float q, float s) {
    if constexpr (Fused) {
        return std::fma(p, q, s);
    } else {
        return p * q + s;  // not contracted: the library is built with -ffp-contract=off
    }
}

template <bool Fused, size_t N>
float q_polynomial(const float (&q)[N], float t) {
    if constexpr (Fused) {
        return horner(q, t);
    } else {
        return horner_unfused(q, t);
    }
}

// log10 g = E log10(2) + log10(K/r_j) + log10(1 + t/K), t = l r_j - K, 1 <= l < 2.
template <class T, bool Fused>
int32_t log10_special(const float* in, float* out) {
    const float x = *in;
    const uint32_t pattern = bits(x);
    if (is_non_finite(x)) {
        if (pattern == kMinusInfinity) {
            const float zero = platform::opaque(0.0f);
            *out = zero / zero;
            return kStatusDomain;
        }
        *out = x * x;  // +inf, or the NaN quieted
        return kStatusOk;
    }
    // Zeros and subnormals are scaled into the normal range (with denormals-are-zero, a
    // subnormal reads as zero here and stays zero).
    const bool tiny = (pattern & 0x7F800000u) == 0;
    const float g = tiny ? x * T::s_scale : x;
    const int32_t correction = tiny ? -40 : 0;
    const float zero = platform::opaque(0.0f);
    if (g > zero) {
        const float c = g - T::s_one;
        if (std::fabs(c) <= T::s_T_near) {
            const float c1 = c * T::s_K;
            *out = mul_add<Fused>(c1, q_polynomial<Fused>(T::q, c1), c1);
            return kStatusOk;
        }
        const uint32_t gbits = bits(g);
        const float e = static_cast<float>(static_cast<int32_t>(gbits >> 23) - 127 + correction);
        const float l = float_from_bits((gbits & 0x007FFFFFu) | 0x3F800000u);
        const uint32_t j = bits(l + T::s_S1) & 0x7F;
        const tables::Log10SpecialRow& row = T::special_table[j];
        const float a = e * T::s_L_hi + row.a;  // exact: s_L_hi keeps 16 bits
        const float b = e * T::s_L_lo + row.b;
        const float l_hi = (l + T::s_S2) - T::s_S2;
        const float l_lo = l - l_hi;
        const float t_hi = mul_add<Fused>(l_hi, row.r, -T::s_K);  // exact either way
        const float t_lo = row.r * l_lo;
        const float s = t_hi + a;
        const float t = t_hi + t_lo;
        const float q = q_polynomial<Fused>(T::q, t);
        float w;
        if constexpr (Fused) {
            w = t_lo + std::fma(q, t_lo, b);
            w = std::fma(t_hi, q, w);
        } else {
            w = t_lo + (b + t_lo * q);
            w = w + t_hi * q;
        }
        *out = s + w;
        return kStatusOk;
    }
    if (g == zero) {
        *out = T::s_minus_one / zero;  // -inf, raising divide-by-zero
        return kStatusSingularity;
    }
    *out = zero / zero;  // NaN, raising invalid
    return kStatusDomain;
}

// Level 1 also takes the singles next to 1, where f = x - 1 is exact and the series of
// log10(1 + f) in double is correctly rounded to single but in the rarest cases.
int32_t Log10Accurate::special_value(const float* in, float* out) {
    const int32_t pattern = static_cast<int32_t>(bits(*in));
    if (pattern >= T::near_one_lo && pattern <= T::near_one_hi) {
        *out = static_cast<float>(horner(T::g, static_cast<double>(*in) - 1.0));
        return kStatusOk;
    }
    return log10_special<T, false>(in, out);
}

}  // namespace
}  // namespace vecmath

VECMATH_DEFINE_KERNELS_AND_ROUTINE(log10_f32_a2, vecmath::Log10Fast)
VECMATH_DEFINE_KERNELS_AND_ROUTINE(log10_f32_a0, vecmath::Log10Balanced)
VECMATH_DEFINE_KERNELS_AND_ROUTINE(log10_f32_a1, vecmath::Log10Accurate)
