// The bit patterns of floats and doubles, for the scalar routines that work on exponent and
// significand fields directly.
#pragma once

#include <bit>
#include <cstdint>

namespace vecmath {

inline uint32_t bits(float x) { return std::bit_cast<uint32_t>(x); }
inline uint64_t bits(double x) { return std::bit_cast<uint64_t>(x); }
inline float float_from_bits(uint32_t b) { return std::bit_cast<float>(b); }
inline double double_from_bits(uint64_t b) { return std::bit_cast<double>(b); }

}  // namespace vecmath
