// The two argument reductions of the sine, cosine and tangent, written once for every function
// and level (the constants come from the level's block of tables/trig_tables.h), and what the
// three functions share around them: the special-lane tests, the settling of special lanes in
// the vector and the special-value routine.
//
// Ordinary reduction, for |x| <= L: N is the nearest integer to t INV (t = |x|, INV = 1/pi, or
// 2/pi for the tangent; the cosine takes (t + pi/2)/pi), read from the low bits of
// u = t INV + S, and r = t - N P with the step P = C1 + C2 (+ C3). With a fused multiply-add the
// first step t - N C1 is exact for a C1 of full width: N C1 and t lie on a common grid fine
// enough for the difference, which is below 2 in magnitude.
//
// Large-argument reduction (Payne-Hanek), for the lanes beyond L: the 24-bit significand of v
// times a 96-bit window of the bits of W = 1/K (K = 2 pi, or pi for the tangent), chosen by the
// exponent so that everything at or above weight 1 is left out, gives the fraction of v W to 64
// bits; its leading bits select the table row j (256 rows over the period, 128 for the tangent)
// and the rest, times K, is the reduced argument r_hi + r_lo. Only 16-bit digits are multiplied,
// so every product is exact in 32 bits; the 16-bit multiplications deliver each product as its
// two 16-bit halves, two products at a time, which is all the column sums need. The path only
// ever sees large lanes (and zeros in the lanes of its vector that are not large, which reduce
// to j = 0, r = 0): no lane is small enough to need v itself as the reduced argument.
#pragma once

#include <immintrin.h>

#include <bit>
#include <cstdint>
#include <cstring>

#include "frame/platform.h"
#include "kernels/common/scalar.h"
#include "kernels/common/table_rows.h"
#include "kernels/common/vector.h"

namespace vecmath::trig {

enum class Fn { sine, cosine, tangent };

inline constexpr int32_t pattern(float v) { return std::bit_cast<int32_t>(v); }

// ---- ordinary reduction ------------------------------------------------------------------------

// N held by the shifted value u, and as a single Nf (N - 1/2 for the cosine).
struct Quotient {
    __m256 u, nf;
};

template <Fn F, class K>
inline Quotient quotient(__m256 t) {
    __m256 y = t;
    if constexpr (F == Fn::cosine) y = _mm256_add_ps(t, splat(K::O));
    const __m256 u = _mm256_fmadd_ps(y, splat(K::INV), splat(K::S));
    __m256 nf = _mm256_sub_ps(u, splat(K::S));
    if constexpr (F == Fn::cosine) nf = _mm256_sub_ps(nf, splat(K::H));
    return {u, nf};
}

// The tangent's level 1 keeps every operation unfused: the product is rounded before the shift.
template <class K>
inline Quotient quotient_unfused(__m256 t) {
    const __m256 u = _mm256_add_ps(splat(K::S), _mm256_mul_ps(t, splat(K::INV)));
    return {u, _mm256_sub_ps(u, splat(K::S))};
}

// (-1)^N as a sign bit: bit 0 of N moved to bit 31.
inline __m256 parity_sign(const Quotient& q) {
    return as_float(_mm256_slli_epi32(as_int(q.u), 31));
}

// r = t - Nf C1 - Nf C2 (- Nf C3) in single, one fused multiply-add a part.
template <class K>
inline __m256 reduced(__m256 t, __m256 nf) {
    __m256 r = _mm256_fnmadd_ps(nf, splat(K::C1), t);
    r = _mm256_fnmadd_ps(nf, splat(K::C2), r);
    if constexpr (requires { K::C3; }) r = _mm256_fnmadd_ps(nf, splat(K::C3), r);
    return r;
}

// Eight lanes as two vectors of four doubles, lanes 0-3 and 4-7.
struct Doubles {
    __m256d low, high;
};

inline Doubles widen(__m256 v) {
    return {_mm256_cvtps_pd(_mm256_castps256_ps128(v)), _mm256_cvtps_pd(_mm256_extractf128_ps(v, 1))};
}

inline __m256 narrow(const Doubles& d) {
    return _mm256_set_m128(_mm256_cvtpd_ps(d.high), _mm256_cvtpd_ps(d.low));
}

// r = t - Nf C1 - Nf C2 in double, from the exact conversions of t and Nf: with fused operations
// (sine, cosine), or each product and difference rounded on its own with a C1 short enough for
// Nf C1 to be exact (tangent).
template <class K, bool Fused>
inline __m256d reduced_in_double(__m256d t, __m256d nf) {
    if constexpr (Fused) {
        return _mm256_fnmadd_pd(nf, _mm256_set1_pd(K::C2),
                                _mm256_fnmadd_pd(nf, _mm256_set1_pd(K::C1), t));
    } else {
        return _mm256_sub_pd(_mm256_sub_pd(t, _mm256_mul_pd(nf, _mm256_set1_pd(K::C1))),
                             _mm256_mul_pd(nf, _mm256_set1_pd(K::C2)));
    }
}

// ---- large-argument reduction ------------------------------------------------------------------

// v = j K/rows + r_hi + r_lo modulo K, |r_hi| at most about half a step.
struct LargeReduction {
    __m256i j;
    __m256 r_hi, r_lo;
};

// The rows of the level's inv_period_bits widened from 12 to 16 bytes (w0, w1, w2 and a zero),
// made from the generated table when the library is compiled: a lane's row is then one aligned
// 16-byte load at 16 e, and eight rows become the three columns by in-lane shuffles.
template <class K>
struct WindowRows {
    alignas(64) uint32_t words[256 * 4];
};

template <class K>
inline constexpr WindowRows<K> window_rows = [] {
    WindowRows<K> rows{};
    for (int e = 0; e < 256; ++e) {
        for (int k = 0; k < 3; ++k) rows.words[4 * e + k] = K::inv_period_bits[3 * e + k];
    }
    return rows;
}();

// A bit mask as floating-point lanes, for the logic operations whose constants the compiler takes
// from memory.
inline __m256 bits_of(int32_t mask) { return splat(std::bit_cast<float>(mask)); }

// The 16-bit halves of 32-bit lanes.
inline __m256i low_digit(__m256i v) { return _mm256_and_si256(v, splat(0xFFFF)); }
inline __m256i high_digit(__m256i v) { return _mm256_srli_epi32(v, 16); }

// The low 16 bits of the lanes' patterns in both halves of each lane, and bits 16-23 (the top
// of the significand and the exponent's last bit) the same way.
inline __m256i low_digit_twice(__m256i b) {
    return _mm256_shuffle_epi8(b, _mm256_setr_epi8(0, 1, 0, 1, 4, 5, 4, 5, 8, 9, 8, 9, 12, 13, 12, 13,
                                                   0, 1, 0, 1, 4, 5, 4, 5, 8, 9, 8, 9, 12, 13, 12, 13));
}
inline __m256i third_byte_twice(__m256i b) {
    constexpr char z = -1;  // a zero byte
    return _mm256_shuffle_epi8(b, _mm256_setr_epi8(2, z, 2, z, 6, z, 6, z, 10, z, 10, z, 14, z, 14, z,
                                                   2, z, 2, z, 6, z, 6, z, 10, z, 10, z, 14, z, 14, z));
}

// The fraction of v W as hi + lo + the last bits, in period units, after the index is taken out.
// `Fused` selects how hi + lo is scaled by the period (the tangent's level 1 has no fused
// operation anywhere).
template <class K, bool Fused>
inline LargeReduction reduce_large(__m256 v) {
    const __m256i b = as_int(v);
    // Row e of the window table, 16 e bytes in.
    const __m256i offset = as_int(_mm256_and_ps(as_float(_mm256_srli_epi32(b, 19)), bits_of(0xFF0)));
    const Columns window = columns_at(window_rows<K>.words, offset);
    const __m256i w0 = as_int(window.c0), w1 = as_int(window.c1), w2 = as_int(window.c2);
    // The 24-bit significand with its hidden bit as an 8-bit digit mh (the bit is set also for
    // subnormals, whose row is zero) and a 16-bit digit ml; the window as six 16-bit digits, two
    // in each word (A_hi A_lo in w0, B_hi B_lo in w1, C_hi C_lo in w2). A digit product X Y lies
    // at position k when it weighs 2^(16 k) window units; the fraction's 64 bits are positions
    // 2 to 5, and the sum keeps exactly these pieces: mh A_lo, mh B_hi, mh B_lo, mh C_hi whole,
    // the high halves of ml A_lo, ml B_hi, ml B_lo, ml C_hi and mh C_lo, the low halves of
    // ml A_hi, ml A_lo, ml B_hi and ml B_lo (mh A_hi lies wholly above the fraction, ml C_lo and
    // the low halves of ml C_hi and mh C_lo below the kept bits).
    // The 16-bit multiplications pair the digits as the words do: with a digit of m in both
    // halves of a lane, one gives the low (or high) halves of the products with both digits of
    // a word, each product exact, as two 16-bit digits in place.
    const __m256i ml = low_digit_twice(b);
    const __m256i mh = _mm256_or_si256(third_byte_twice(b), splat(0x00800080));
    const auto low_halves = [](__m256i p, __m256i q) { return _mm256_mullo_epi16(p, q); };
    const auto high_halves = [](__m256i p, __m256i q) { return _mm256_mulhi_epu16(p, q); };
    const __m256i ml_w0_low = low_halves(ml, w0), ml_w0_high = high_halves(ml, w0);  // 5 4, 6 5
    const __m256i ml_w1_low = low_halves(ml, w1), ml_w1_high = high_halves(ml, w1);  // 3 2, 4 3
    const __m256i ml_w2_high = high_halves(ml, w2);                                  // 2 1
    const __m256i mh_w0_low = low_halves(mh, w0);                                    // 6 5
    const __m256i mh_w1_low = low_halves(mh, w1), mh_w1_high = high_halves(mh, w1);  // 4 3, 5 4
    const __m256i mh_w2_low = low_halves(mh, w2), mh_w2_high = high_halves(mh, w2);  // 2 1, 3 2
    const auto add = [](__m256i p, __m256i q) { return _mm256_add_epi32(p, q); };
    // Sums at positions 2 and 3 (s2 also takes mh C_hi whole: both its halves are below 2^8, so
    // its high half adds at position 3 without overflow), then the fraction's low word and its
    // carry into the high word; in the high word, positions 4 and 5 wrap modulo 2^32 as the
    // fraction does, so whole words add there.
    const __m256i s2 = add(add(mh_w2_high, low_digit(ml_w1_low)),
                           add(high_digit(ml_w2_high), high_digit(mh_w2_low)));
    const __m256i s3 = add(high_digit(ml_w1_low), add(low_digit(ml_w1_high), low_digit(mh_w1_low)));
    const __m256i p_lo = add(_mm256_slli_epi32(s3, 16), s2);
    const __m256i carry = high_digit(add(s3, high_digit(s2)));
    const __m256i p_hi = add(add(add(ml_w0_low, mh_w1_high),
                                 _mm256_slli_epi32(add(ml_w0_high, mh_w0_low), 16)),
                             add(add(high_digit(ml_w1_high), high_digit(mh_w1_low)), carry));
    // Three singles with the sign of v under fixed exponents: 1 + the top 23 bits, the next 23
    // bits (weights 2^-24 .. 2^-46) and the last 18 (2^-47 .. 2^-64); the subtractions are exact.
    // The masks go by pairs of shifts and the sign by floating-point logic, whose constants the
    // compiler takes from memory (integer ones it builds in registers, three operations each).
    const __m256 sign = sign_of(v);
    const __m256 one = _mm256_xor_ps(sign, splat(1.0f));
    const __m256 two_m23 = _mm256_xor_ps(sign, splat(0x1p-23f));
    const __m256 two_m46 = _mm256_xor_ps(sign, splat(0x1p-46f));
    const __m256 f1 = _mm256_or_ps(as_float(_mm256_srli_epi32(p_hi, 9)), one);
    const __m256i middle = _mm256_or_si256(_mm256_srli_epi32(_mm256_slli_epi32(p_hi, 23), 9),
                                           _mm256_srli_epi32(p_lo, 18));
    const __m256 f2 = _mm256_sub_ps(_mm256_or_ps(as_float(middle), two_m23), two_m23);
    const __m256i last = _mm256_srli_epi32(_mm256_slli_epi32(p_lo, 14), 9);
    const __m256 f3 = _mm256_sub_ps(_mm256_or_ps(as_float(last), two_m46), two_m46);
    // The index: f1 rounded to the table step by the shifter; the whole period (the leading 1)
    // falls out of the mask, and a negative v wraps to (-round(rows fraction)) mod rows.
    const __m256 s = _mm256_add_ps(f1, splat(K::SJ));
    const __m256i j = _mm256_and_si256(as_int(s), splat(K::index_mask));
    const __m256 rem = _mm256_sub_ps(f1, _mm256_sub_ps(s, splat(K::SJ)));
    const __m256 hi = _mm256_add_ps(rem, f2);
    const __m256 lo = _mm256_add_ps(_mm256_add_ps(f2, _mm256_sub_ps(rem, hi)), f3);
    __m256 r_hi, r_lo;
    if constexpr (Fused) {
        r_hi = _mm256_mul_ps(hi, splat(K::K_hi));
        const __m256 error = _mm256_fmsub_ps(hi, splat(K::K_hi), r_hi);
        r_lo = _mm256_fmadd_ps(splat(K::K_hi), lo, _mm256_fmadd_ps(splat(K::K_lo), hi, error));
    } else {
        // hh = hi cut by G, so that hh K2 is exact; the other products carry what it leaves.
        const __m256 hh = _mm256_and_ps(hi, as_float(splat(K::G)));
        const __m256 hl = _mm256_sub_ps(hi, hh);
        const __m256 t1 = _mm256_mul_ps(hh, splat(K::K2));
        const __m256 t2 = _mm256_add_ps(
            _mm256_add_ps(_mm256_mul_ps(hl, splat(K::K2)), _mm256_mul_ps(hh, splat(K::K3))),
            _mm256_add_ps(_mm256_mul_ps(lo, splat(K::K1)), _mm256_mul_ps(hl, splat(K::K3))));
        r_hi = _mm256_add_ps(t1, t2);
        r_lo = _mm256_add_ps(t2, _mm256_sub_ps(t1, r_hi));
    }
    return {j, r_hi, r_lo};
}

// ---- special lanes -----------------------------------------------------------------------------

// The lanes the formulas leave: large (|x| > L, and NaN: NOT (t <= L) as on the patterns, where
// the infinities and NaNs lie above every finite magnitude) and, for the sine and tangent, tiny
// (|x| < TINY, zeros and subnormals among them). One comparison of the magnitude's pattern.
template <class K, bool Tiny>
inline __m256 outside_ordinary_range(__m256 x) {
    const __m256i t = as_int(magnitude(x));
    if constexpr (Tiny) {
        constexpr int32_t lo = pattern(K::TINY), hi = pattern(K::L);
        const __m256i moved = _mm256_sub_epi32(t, splat(lo ^ kSignBit));
        return as_float(_mm256_cmpgt_epi32(moved, splat((hi - lo) ^ kSignBit)));
    } else {
        return as_float(_mm256_cmpgt_epi32(t, splat(pattern(K::L))));
    }
}

// The argument the ordinary formula works on: t, or 0 in the lanes the test selects, whose
// results come from elsewhere. On those lanes themselves the formula would raise flags their
// results do not have (overflow in r^2 for huge ones, underflow in r^2 for tiny ones, invalid
// from inf - inf).
inline __m256 ordinary_magnitude(__m256 x, __m256 special) {
    return _mm256_andnot_ps(special, magnitude(x));
}

// Settles the selected lanes that are not infinite or NaN: tiny lanes (sine, tangent) take
// x + x TINY_NUDGE, which is x rounded and raises underflow exactly for a subnormal x (the sign
// of a zero survives: the nudge is positive); if a lane is large, the large-argument path runs
// over the vector with every other lane set to 0 (which it reduces without a flag) and its
// results replace the large lanes. Returns the infinite and NaN lanes, for the routine.
template <class K, bool Tiny, class LargePath>
inline uint32_t settle_trig_lanes(__m256 x, __m256& y, uint32_t lanes, LargePath large_path) {
    if (lanes == 0) return 0;
    const __m256i t = as_int(magnitude(x));
    const __m256 large = as_float(_mm256_cmpgt_epi32(t, splat(pattern(K::L))));
    const uint32_t large_lanes = static_cast<uint32_t>(_mm256_movemask_ps(large));
    // The selected lanes that are not large are tiny.
    if constexpr (Tiny) {
        if ((lanes & ~large_lanes) != 0) {
            const __m256 tiny = as_float(_mm256_cmpgt_epi32(splat(pattern(K::TINY)), t));
            y = _mm256_blendv_ps(y, _mm256_fmadd_ps(x, splat(K::TINY_NUDGE), x), tiny);
        }
    }
    if (large_lanes == 0xFF) {
        y = large_path(x);  // the common case of arrays of large arguments: no blend
    } else if ((large_lanes & lanes) != 0) {
        y = _mm256_blendv_ps(y, large_path(_mm256_and_ps(x, large)), large);
    }
    const __m256 non_finite = as_float(_mm256_cmpgt_epi32(t, splat(kExponentField - 1)));
    return lanes & static_cast<uint32_t>(_mm256_movemask_ps(non_finite));
}

// The routine of every level: +-inf gives the NaN inf Z (raising invalid) with status 1, a NaN
// itself quieted (x x) without a status; a finite lane is left as the vector made it.
template <class K>
int32_t trig_special(const float* in, float* out) {
    const float x = *in;
    if (!is_non_finite(x)) return kStatusOk;
    if ((bits(x) & 0x007FFFFFu) == 0) {
        *out = x * platform::opaque(K::Z);
        return kStatusDomain;
    }
    *out = x * x;
    return kStatusOk;
}

}  // namespace vecmath::trig
