// The processor state the guard touches: x87 control word, MXCSR, upper halves of the vector
// registers. Everything compiler-specific about reaching that state is here. GCC and clang (also
// clang-cl) take this file as it is. MSVC has no inline assembly on x86-64 and no intrinsic for
// the x87 control word: there the four x87 functions become calls of a few MASM instructions
// (fnstcw, fnstsw, fnclex, fldcw), and opaque() a round trip through a volatile variable; the
// MXCSR and vzeroupper functions already use the intrinsics MSVC has too.
#pragma once

#include <immintrin.h>

#include <cstdint>

namespace vecmath::platform {

inline uint16_t x87_control_word() {
    uint16_t cw;
    asm volatile("fnstcw %0" : "=m"(cw));
    return cw;
}

inline uint16_t x87_status_word() {
    uint16_t sw;
    asm volatile("fnstsw %0" : "=m"(sw));
    return sw;
}

// Clears the pending x87 exception flags so that unmasking them again cannot raise a stale one.
inline void x87_clear_exceptions() { asm volatile("fnclex"); }

inline void x87_load_control_word(uint16_t cw) { asm volatile("fldcw %0" : : "m"(cw)); }

inline uint32_t mxcsr() { return _mm_getcsr(); }

inline void load_mxcsr(uint32_t value) { _mm_setcsr(value); }

// Avoids the penalty of mixing dirty 256-bit state with the caller's legacy SSE code.
inline void clear_upper_halves() { _mm256_zeroupper(); }

// Hides a value from the optimiser, so that an operation meant to raise a floating-point flag
// (0/0, 1/0, huge*huge) is performed at run time instead of being folded away.
template <class T>
inline T opaque(T value) {
    asm volatile("" : "+x"(value));
    return value;
}

}  // namespace vecmath::platform
