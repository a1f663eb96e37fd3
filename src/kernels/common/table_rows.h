// Table rows fetched one per lane, without the processor's gathers: the lanes' byte offsets leave
// the vector register (two at a time, as 64-bit halves split in general registers, or through a
// store), each row is read whole with one or two loads, and shuffles transpose the rows into
// columns. Each fetch's measurement against the gathers it replaced: docs/decisions.md, "Gathers".
#pragma once

#include <immintrin.h>

#include <bit>
#include <cstdint>

#include "kernels/common/vector.h"

namespace vecmath {

// Four rows of four singles (r0 .. r3, one per lane of a half, both halves alike) as four columns.
inline void transpose_four(__m256 r0, __m256 r1, __m256 r2, __m256 r3, __m256* column) {
    const __m256 t0 = _mm256_unpacklo_ps(r0, r1), t1 = _mm256_unpackhi_ps(r0, r1);
    const __m256 t2 = _mm256_unpacklo_ps(r2, r3), t3 = _mm256_unpackhi_ps(r2, r3);
    column[0] = _mm256_shuffle_ps(t0, t2, 0x44);
    column[1] = _mm256_shuffle_ps(t0, t2, 0xEE);
    column[2] = _mm256_shuffle_ps(t1, t3, 0x44);
    column[3] = _mm256_shuffle_ps(t1, t3, 0xEE);
}

// Rows of two singles, rows 0 1 | 4 5 in `low` and 2 3 | 6 7 in `high`, as their first and second
// words in lane order.
struct WordPair {
    __m256 first, second;
};
inline WordPair split_pairs(__m256 low, __m256 high) {
    return {_mm256_shuffle_ps(low, high, 0x88), _mm256_shuffle_ps(low, high, 0xDD)};
}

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


// Rows of two singles (a head and a tail) at table + each lane's byte offset, without a gather:
// the offsets come out two at a time (one 64-bit extraction for a pair of lanes), each row is one
// 64-bit load, two rows fill a 128-bit half (rows 0 1 | 4 5 and rows 2 3 | 6 7), and two shuffles
// pick the heads and the tails out of the halves.
inline WordPair float_pairs(const float* table, __m256i byte_offsets) {
    const __m128i low_offsets = _mm256_castsi256_si128(byte_offsets);
    const __m128i high_offsets = _mm256_extracti128_si256(byte_offsets, 1);
    const uint64_t pairs[4] = {static_cast<uint64_t>(_mm_cvtsi128_si64(low_offsets)),
                               static_cast<uint64_t>(_mm_extract_epi64(low_offsets, 1)),
                               static_cast<uint64_t>(_mm_cvtsi128_si64(high_offsets)),
                               static_cast<uint64_t>(_mm_extract_epi64(high_offsets, 1))};
    const char* base = reinterpret_cast<const char*>(table);
    const auto two_rows = [&](int k) {
        const __m128 first = _mm_castsi128_ps(
            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(base + static_cast<uint32_t>(pairs[k]))));
        return _mm_loadh_pi(first, reinterpret_cast<const __m64*>(base + (pairs[k] >> 32)));
    };
    const __m256 low = _mm256_set_m128(two_rows(2), two_rows(0));   // rows 0 1 | 4 5
    const __m256 high = _mm256_set_m128(two_rows(3), two_rows(1));  // rows 2 3 | 6 7
    return split_pairs(low, high);
}

// The two 4-byte words of row k of a table of 8-byte rows, for every lane, where k is read from
// the pattern of a shifted argument:
// u = y + S, with S a power of two that rounds y to the table's grid, holds k in the low bits of
// its pattern: bits(u) = bits(S) + k, so row k lies 8 bits(u) bytes from a base placed 8 bits(S)
// bytes before the table, and the pattern is the row's index with no conversion to an integer.
// The eight rows are loaded whole, two to a 16-byte register, which the in-lane shuffles then
// split into the rows' first and second words.
inline WordPair table_rows(const void* table, float shifter, __m256 u) {
    const auto* base = reinterpret_cast<const double*>(
        reinterpret_cast<uintptr_t>(table) - (uintptr_t{std::bit_cast<uint32_t>(shifter)} << 3));
    const __m128i low = _mm256_castsi256_si128(as_int(u));
    const __m128i high = _mm256_extracti128_si256(as_int(u), 1);
    // Rows i and i + 1, whose indices are the low and high halves of `two_indices`.
    const auto pair = [base](uint64_t two_indices) {
        return _mm_loadh_pd(_mm_load_sd(base + static_cast<uint32_t>(two_indices)),
                            base + (two_indices >> 32));
    };
    const __m128d rows01 = pair(_mm_cvtsi128_si64(low)), rows23 = pair(_mm_extract_epi64(low, 1));
    const __m128d rows45 = pair(_mm_cvtsi128_si64(high)), rows67 = pair(_mm_extract_epi64(high, 1));
    const __m256 even = _mm256_castpd_ps(_mm256_set_m128d(rows45, rows01));
    const __m256 odd = _mm256_castpd_ps(_mm256_set_m128d(rows67, rows23));
    return split_pairs(even, odd);
}

// The four columns of eight table rows, one row per lane.
struct Columns {
    __m256 c0, c1, c2, c3;
};

// Eight rows of four singles (or words), 16 bytes each and 16-byte aligned, row k for lane k, as
// four columns: rows k and k + 4 in the two halves of a vector (a load, and a broadcast load
// blended in: cheaper than an insert), then a 4 x 4 transposition within the halves.
inline Columns columns_of(const char* const (&row)[8]) {
    const auto rows = [&](int k) {
        return _mm256_blend_ps(_mm256_castps128_ps256(_mm_load_ps(reinterpret_cast<const float*>(row[k]))),
                               _mm256_broadcast_ps(reinterpret_cast<const __m128*>(row[k + 4])), 0xF0);
    };
    __m256 c[4];
    transpose_four(rows(0), rows(1), rows(2), rows(3), c);
    return {c[0], c[1], c[2], c[3]};
}

// The rows at the lanes' byte offsets from the table's start, the offsets taken out of the
// register two lanes at a time.
inline Columns columns_at(const void* table, __m256i byte_offsets) {
    const FourRows low = four_rows(table, _mm256_castsi256_si128(byte_offsets));
    const FourRows high = four_rows(table, _mm256_extracti128_si256(byte_offsets, 1));
    return columns_of({low.at[0], low.at[1], low.at[2], low.at[3], high.at[0], high.at[1], high.at[2],
                       high.at[3]});
}

// The lanes' byte offsets read back from memory: one vector store and eight scalar loads, which
// leave the vector ports free, where taking them out of the register costs two or three vector
// operations a pair of lanes. For formulas that keep the vector ports busy (the trigonometric
// large arguments).
struct StoredOffsets {
    alignas(32) uint32_t at[8];

    explicit StoredOffsets(__m256i byte_offsets) {
        _mm256_store_si256(reinterpret_cast<__m256i*>(at), byte_offsets);
        // Without this the compiler reads the lanes out of the register again.
        asm("" : "+m"(at));
    }
};

// columns_at with the offsets read back from memory.
inline Columns columns_at_stored(const void* table, __m256i byte_offsets) {
    const StoredOffsets offset(byte_offsets);
    const char* base = static_cast<const char*>(table);
    const char* const row[8] = {base + offset.at[0], base + offset.at[1], base + offset.at[2],
                                base + offset.at[3], base + offset.at[4], base + offset.at[5],
                                base + offset.at[6], base + offset.at[7]};
    return columns_of(row);
}

// The same, for row numbers.
inline Columns table_columns(const float* table, __m256i row) {
    return columns_at(table, _mm256_slli_epi32(row, 4));
}

// One table row per lane, at the lanes' byte offsets from the table's start, read whole and
// transposed into columns. The loads are unaligned ones (rows of 40 bytes).
class Rows {
public:
    Rows(const void* table, __m256i byte_offset) {
        const StoredOffsets offset(byte_offset);
        for (int k = 0; k < 8; ++k) row_[k] = static_cast<const char*>(table) + offset.at[k];
    }

    // The four singles (or words) at `byte` in each row, as four columns.
    void four_columns(int byte, __m256* column) const {
        const auto pair = [&](int k) {
            return _mm256_set_m128(_mm_loadu_ps(at(k + 4, byte)), _mm_loadu_ps(at(k, byte)));
        };
        transpose_four(pair(0), pair(1), pair(2), pair(3), column);
    }

    // The two singles (or words) at `byte` in each row, as two columns.
    void two_columns(int byte, __m256* column) const {
        const auto pair = [&](int k) {
            const auto eight_bytes = [&](int row) {
                return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(at(row, byte)));
            };
            return _mm_castsi128_ps(_mm_unpacklo_epi64(eight_bytes(k), eight_bytes(k + 1)));
        };
        // Rows 0 1 | 4 5 and 2 3 | 6 7: the even and odd elements of each half, in lane order.
        const WordPair words = split_pairs(_mm256_set_m128(pair(4), pair(0)),
                                           _mm256_set_m128(pair(6), pair(2)));
        column[0] = words.first;
        column[1] = words.second;
    }

private:
    const float* at(int k, int byte) const { return reinterpret_cast<const float*>(row_[k] + byte); }
    const char* row_[8];
};

}  // namespace vecmath
