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
// so every product is exact in a 32-bit lane.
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

inline __m256i low_digit(__m256i v) { return _mm256_and_si256(v, splat(0xFFFF)); }
inline __m256i high_digit(__m256i v) { return _mm256_srli_epi32(v, 16); }

// The fraction of v W as hi + lo + the last bits, in period units, after the index is taken out.
// `Fused` selects how hi + lo is scaled by the period (the tangent's level 1 has no fused
// operation anywhere).
template <class K, bool Fused>
inline LargeReduction reduce_large(__m256 v) {
    const __m256i b = as_int(v);
    // Row e of the table, 12 bytes a row: the offset 12 e as ((e << 1) + e) << 2.
    const __m256i e = _mm256_srli_epi32(_mm256_and_si256(b, splat(kExponentField)), 23);
    const __m256i offset = _mm256_slli_epi32(_mm256_add_epi32(_mm256_slli_epi32(e, 1), e), 2);
    const Rows rows(K::inv_period_bits, offset);
    __m256 w01[2];
    rows.two_columns(0, w01);
    const __m256i w0 = as_int(w01[0]), w1 = as_int(w01[1]), w2 = as_int(rows.column(8));
    // The significand with its hidden bit (added for subnormals too, whose row is zero), as an
    // 8-bit and a 16-bit digit; the window as six 16-bit digits, most significant first.
    const __m256i m = _mm256_add_epi32(_mm256_and_si256(b, splat(kMantissaField)), splat(0x00800000));
    const __m256i mh = high_digit(m), ml = low_digit(m);
    const __m256i a_hi = high_digit(w0), a_lo = low_digit(w0);
    const __m256i b_hi = high_digit(w1), b_lo = low_digit(w1);
    const __m256i c_hi = high_digit(w2), c_lo = low_digit(w2);
    const auto product = [](__m256i p, __m256i q) { return _mm256_mullo_epi32(p, q); };
    const auto add = [](__m256i p, __m256i q) { return _mm256_add_epi32(p, q); };
    // Column sums from weight 2^32 up (in units of the window's last bit). mh A_hi lies wholly
    // above the fraction and ml C_lo wholly below the kept bits: neither is formed.
    const __m256i ml_b_lo = product(ml, b_lo), ml_b_hi = product(ml, b_hi);
    const __m256i ml_a_lo = product(ml, a_lo);
    const __m256i s2 = add(add(product(mh, c_hi), high_digit(product(ml, c_hi))),
                           add(high_digit(product(mh, c_lo)), low_digit(ml_b_lo)));
    const __m256i s3 = add(add(product(mh, b_lo), high_digit(ml_b_lo)),
                           add(low_digit(ml_b_hi), high_digit(s2)));
    const __m256i s4 = add(add(product(mh, b_hi), high_digit(ml_b_hi)),
                           add(low_digit(ml_a_lo), high_digit(s3)));
    const __m256i s5 = add(add(product(mh, a_lo), high_digit(ml_a_lo)),
                           add(low_digit(product(ml, a_hi)), high_digit(s4)));
    // P_hi:P_lo, the fraction as 64 bits (bit 31 of P_hi weighs 1/2).
    const __m256i p_lo = add(_mm256_slli_epi32(s3, 16), low_digit(s2));
    const __m256i p_hi = add(_mm256_slli_epi32(s5, 16), low_digit(s4));
    // Three singles with the sign of v under fixed exponents: 1 + the top 23 bits, the next 23
    // bits (weights 2^-24 .. 2^-46) and the last 18 (2^-47 .. 2^-64); the subtractions are exact.
    const __m256i sign = _mm256_and_si256(b, splat(kSignBit));
    const __m256i one = _mm256_xor_si256(sign, splat(0x3F800000));
    const __m256i two_m23 = _mm256_xor_si256(sign, splat(0x34000000));
    const __m256i two_m46 = _mm256_xor_si256(sign, splat(0x28800000));
    const __m256 f1 = as_float(_mm256_or_si256(_mm256_srli_epi32(p_hi, 9), one));
    const __m256i middle = _mm256_or_si256(_mm256_slli_epi32(_mm256_and_si256(p_hi, splat(0x1FF)), 14),
                                           _mm256_srli_epi32(p_lo, 18));
    const __m256 f2 = _mm256_sub_ps(as_float(_mm256_or_si256(middle, two_m23)), as_float(two_m23));
    const __m256i last = _mm256_slli_epi32(_mm256_and_si256(p_lo, splat(0x3FFFF)), 5);
    const __m256 f3 = _mm256_sub_ps(as_float(_mm256_or_si256(last, two_m46)), as_float(two_m46));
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
    // Small magnitudes keep v itself: 64 fraction bits would leave them too few significant
    // bits. Their index is 0 already (v W is below half a step).
    const __m256 small = compare_quiet<_CMP_LE_OQ>(magnitude(v), splat(K::SMALL));
    return {j, _mm256_blendv_ps(r_hi, v, small), _mm256_andnot_ps(small, r_lo)};
}

// The byte offset of row j in a table of Width singles a row.
template <int Width>
inline __m256i row_offset(__m256i j) {
    static_assert(Width == 4 || Width == 10);
    if constexpr (Width == 4) return _mm256_slli_epi32(j, 4);
    // 40 bytes: 32 j + 8 j.
    return _mm256_add_epi32(_mm256_slli_epi32(j, 5), _mm256_slli_epi32(j, 3));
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
    const __m256 t = magnitude(x);
    if constexpr (Tiny) {
        const __m256 tiny = as_float(_mm256_cmpgt_epi32(splat(pattern(K::TINY)), as_int(t)));
        y = _mm256_blendv_ps(y, _mm256_fmadd_ps(x, splat(K::TINY_NUDGE), x), tiny);
    }
    const __m256 large = as_float(_mm256_cmpgt_epi32(as_int(t), splat(pattern(K::L))));
    if ((static_cast<uint32_t>(_mm256_movemask_ps(large)) & lanes) != 0) {
        y = _mm256_blendv_ps(y, large_path(_mm256_and_ps(x, large)), large);
    }
    const __m256 non_finite = as_float(_mm256_cmpgt_epi32(as_int(t), splat(kExponentField - 1)));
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
