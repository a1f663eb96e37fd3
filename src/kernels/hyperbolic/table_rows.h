// Table rows fetched one per lane. The lanes' byte offsets leave the vector register two at a
// time, as 64-bit halves split in general registers: half the transfers of one per lane, which
// with the row loads themselves and the transposition that follows decide the cost of a lookup.
// (Gathers took two to three and a half times as long on the machine measured.)
#pragma once

#include <immintrin.h>

#include <cstdint>

namespace vecmath {

// The rows of four lanes, at table + the lanes' byte offsets.
struct FourRows {
    const char* at[4];
};

inline FourRows four_rows(const void* table, __m128i byte_offsets) {
    const char* base = static_cast<const char*>(table);
    const uint64_t low = static_cast<uint64_t>(_mm_cvtsi128_si64(byte_offsets));
    const uint64_t high = static_cast<uint64_t>(_mm_extract_epi64(byte_offsets, 1));
    return {{base + static_cast<uint32_t>(low), base + (low >> 32), base + static_cast<uint32_t>(high),
             base + (high >> 32)}};
}

}  // namespace vecmath
