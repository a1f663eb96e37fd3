// Double-double arithmetic for the scalar routines: a value as an unevaluated sum hi + lo of two
// doubles, the exact splits, sums and products that build such pairs, and the single rounding of
// a pair to a float.
#pragma once

#include <cmath>
#include <cstdint>

#include "frame/bits.h"

namespace vecmath {

struct DoubleDouble {
    double hi, lo;
};

// Veltkamp's split of v into a head of 53 - s significant bits (factor = 2^s + 1) and the exact
// remainder, so that products of heads are exact.
inline DoubleDouble split(double v, double factor) {
    const double scaled = v * factor;
    const double hi = scaled - (scaled - v);
    return {hi, v - hi};
}

// a + b = sum + error exactly.
struct Sum {
    double sum, error;
};
// For |a| >= |b| (Fast2Sum).
inline Sum fast_two_sum(double a, double b) {
    const double sum = a + b;
    return {sum, (a - sum) + b};
}
// Whichever is larger (Knuth's TwoSum).
inline Sum two_sum(double a, double b) {
    const double sum = a + b;
    const double b_part = sum - a;
    return {sum, (a - (sum - b_part)) + (b - b_part)};
}

// p q = hi + lo exactly (Dekker's product on Veltkamp's splits; factor as for split).
inline DoubleDouble exact_product(double p, double q, double factor) {
    const DoubleDouble ps = split(p, factor), qs = split(q, factor);
    const double hi = p * q;
    return {hi, ((ps.hi * qs.hi - hi) + ps.hi * qs.lo + ps.lo * qs.hi) + ps.lo * qs.lo};
}

// p w + c for a double w: the product's rounding error from a fused multiply-add, the sum's from
// TwoSum; the errors and the low parts, which are small, are summed in plain double.
inline DoubleDouble multiply_add(DoubleDouble p, double w, double c_hi, double c_lo) {
    const double product = p.hi * w;
    const double product_error = std::fma(p.hi, w, -product);
    const Sum s = two_sum(c_hi, product);
    const Sum r = fast_two_sum(s.sum, s.error + (product_error + std::fma(p.lo, w, c_lo)));
    return {r.sum, r.error};
}

inline DoubleDouble multiply(DoubleDouble a, DoubleDouble b) {
    const double hi = a.hi * b.hi;
    const double lo = std::fma(a.hi, b.hi, -hi) + std::fma(a.hi, b.lo, a.lo * b.hi);
    const Sum r = fast_two_sum(hi, lo);
    return {r.sum, r.error};
}

// head + tail (|tail| below half an ulp of head, the sum a normal single) rounded once to single.
// Rounding their double sum again would go wrong where that sum lands exactly on a midpoint
// between two singles: there it is moved by one unit toward the side the rest lies on.
inline float round_to_single(double head, double tail) {
    const double sum = head + tail;
    const double rest = (head - sum) + tail;
    uint64_t b = bits(sum);
    if ((b & 0x1FFFFFFFu) == 0x10000000u && rest != 0.0) b += (rest > 0.0) == (sum > 0.0) ? 1 : -1;
    return static_cast<float>(double_from_bits(b));
}

}  // namespace vecmath
