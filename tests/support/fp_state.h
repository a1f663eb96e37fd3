// Reading and setting the caller-side floating-point state that the library promises to keep.
#pragma once

#include <immintrin.h>

#include <cstdint>
#include <cstring>

namespace vecmath::test {

inline constexpr uint32_t kInvalid = 0x01, kDenormal = 0x02, kDivideByZero = 0x04,
                          kOverflow = 0x08, kUnderflow = 0x10, kInexact = 0x20;
inline constexpr uint32_t kAllFlags = 0x3F;

inline uint32_t mxcsr() { return _mm_getcsr(); }
inline void set_mxcsr(uint32_t v) { _mm_setcsr(v); }
inline uint32_t flags() { return _mm_getcsr() & kAllFlags; }
inline void clear_flags() { _mm_setcsr(_mm_getcsr() & ~kAllFlags); }

inline uint16_t x87_control_word() {
    uint16_t cw;
    asm volatile("fnstcw %0" : "=m"(cw));
    return cw;
}
inline void set_x87_control_word(uint16_t cw) { asm volatile("fldcw %0" : : "m"(cw)); }
inline uint16_t x87_status_word() {
    uint16_t sw;
    asm volatile("fnstsw %0" : "=m"(sw));
    return sw;
}
// Raises the x87 divide-by-zero flag (masked at the time, so it stays pending).
inline void raise_x87_divide_by_zero() {
    asm volatile("fld1\n\tfldz\n\tfdivrp %%st, %%st(1)\n\tfstp %%st(0)" ::: "st", "st(1)");
}
inline void clear_x87_exceptions() { asm volatile("fnclex"); }

inline uint32_t bits(float x) {
    uint32_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}
inline float from_bits(uint32_t b) {
    float x;
    std::memcpy(&x, &b, sizeof x);
    return x;
}

// Restores the test's own MXCSR and x87 control word when a test ends, whatever it changed.
class FpStateRestorer {
public:
    FpStateRestorer() : mxcsr_(mxcsr()), cw_(x87_control_word()) {}
    ~FpStateRestorer() {
        clear_x87_exceptions();
        set_x87_control_word(cw_);
        set_mxcsr(mxcsr_);
    }

private:
    uint32_t mxcsr_;
    uint16_t cw_;
};

}  // namespace vecmath::test
