// The array traversal shared by every kernel: blocks of B elements computed as B/8 vectors of
// eight lanes, a masked tail for contiguous arrays, pair / quad / vector walks and a scalar tail
// for strided ones, and the special-lane step that finishes the rare lanes one at a time.
//
// A function family supplies only a formula type F with
//   record, level                   the entry record and accuracy level it serves
//   unit_block, strided_block       elements per main-loop iteration (8/16/32; 2/4/8/16/32)
//   fill                            an ordinary argument, written into unused lanes
//   eval(x)                         the eight-lane formula
// and, when the function has special lanes,
//   name                            the FunctionName passed to the reporter (writable char[])
//   special(x)                      all-ones in the lanes the formula cannot finish
//   special_value(in, out)          the scalar routine for such a lane, returning a status
//   settle_in_vector(mode, x, y, m) optional: resolves some special lanes (bit mask m) in the
//                                   vector itself before any routine runs; returns those left
#pragma once

#include <immintrin.h>

#include <concepts>
#include <cstddef>
#include <cstdint>

#include "entry/entry_table.h"
#include "frame/guard.h"
#include "frame/tail_masks.h"
#include "services/services.h"

namespace vecmath {

template <class F>
concept HasSpecialLanes = requires(__m256 x, const float* in, float* out) {
    F::special(x);
    { F::special_value(in, out) } -> std::same_as<int32_t>;
};

template <class F>
concept SettlesInVector = requires(uint32_t mode, __m256 x, __m256& y, uint32_t lanes) {
    { F::settle_in_vector(mode, x, y, lanes) } -> std::same_as<uint32_t>;
};

// Where the elements of the current block live, and how their reports are made.
struct UnitElements {
    const float* a;
    float* r;
    uint32_t first;

    float* result(uint32_t lane) const { return r + first + lane; }
    void report(int32_t status, uint32_t lane, char* name) const {
        report_unit(status, static_cast<int32_t>(first + lane), a, a, r, r, name);
    }
};

struct StridedElements {
    const float* a;
    int32_t inca;
    float* r;
    int32_t incr;
    int32_t first;

    float* result(uint32_t lane) const {
        return r + static_cast<ptrdiff_t>(first + static_cast<int32_t>(lane)) * incr;
    }
    // The index is the element number, not its position in memory.
    void report(int32_t status, uint32_t lane, char* name) const {
        report_strided(status, first + static_cast<int32_t>(lane), a, inca, a, inca, r, incr, r,
                       incr, name);
    }
};

// The special-lane step proper, kept out of line: a block without special lanes costs one test.
// Lanes go in ascending order; a non-zero status is written to the result element, reported,
// and whatever the reporter left there is read back as the lane's result.
template <class F, class Elements>
[[gnu::noinline, gnu::cold]] void finish_special_lanes(uint32_t lanes, const float* in, float* out,
                                                       const Elements& elements) {
    for (; lanes != 0; lanes &= lanes - 1) {
        const uint32_t lane = static_cast<uint32_t>(__builtin_ctz(lanes));
        const int32_t status = F::special_value(&in[lane], &out[lane]);
        if (status != 0) {
            float* element = elements.result(lane);
            *element = out[lane];
            elements.report(status, lane, F::name);
            out[lane] = *element;
        }
    }
}

// Computes a block of G vectors: the formula on every lane, then the special-lane step if the
// test selects any lane. Unused lanes hold the fill value, which the test never selects.
template <class F, int G, class Elements>
inline void compute_block(const __m256 (&x)[G], __m256 (&y)[G], uint32_t mode,
                          const Elements& elements) {
    for (int g = 0; g < G; ++g) y[g] = F::eval(x[g]);
    if constexpr (HasSpecialLanes<F>) {
        uint32_t lanes = 0;
        for (int g = 0; g < G; ++g) {
            lanes |= static_cast<uint32_t>(_mm256_movemask_ps(F::special(x[g]))) << (8 * g);
        }
        if (lanes == 0) [[likely]] return;
        if constexpr (SettlesInVector<F>) {
            uint32_t left = 0;
            for (int g = 0; g < G; ++g) {
                left |= F::settle_in_vector(mode, x[g], y[g], (lanes >> (8 * g)) & 0xFF)
                        << (8 * g);
            }
            lanes = left;
            if (lanes == 0) return;
        }
        alignas(64) float in[8 * G];
        alignas(64) float out[8 * G];
        for (int g = 0; g < G; ++g) {
            _mm256_store_ps(in + 8 * g, x[g]);
            _mm256_store_ps(out + 8 * g, y[g]);
        }
        finish_special_lanes<F>(lanes, in, out, elements);
        for (int g = 0; g < G; ++g) y[g] = _mm256_load_ps(out + 8 * g);
    }
}

// The unit-stride main loop over blocks without special lanes, from block i on; returns n_main,
// or the first block whose test selects a lane, unstored. It calls nothing, so the formula's
// constants stay in registers for the whole loop: were the special-lane step (a call, which may
// clobber every vector register) inside it, the compiler would keep them on the stack instead.
template <class F>
[[gnu::noinline]] uint32_t ordinary_blocks(const float* a, float* r, uint32_t i, uint32_t n_main) {
    constexpr uint32_t B = F::unit_block;
    constexpr int G = B / 8;
    for (; i < n_main; i += B) {
        // One group at a time, folding its special-lane test into one mask: only the results
        // and that mask stay live across the groups.
        __m256 y[G];
        __m256 special = _mm256_setzero_ps();
        for (int g = 0; g < G; ++g) {
            const __m256 x = _mm256_loadu_ps(a + i + 8 * g);
            y[g] = F::eval(x);
            if constexpr (HasSpecialLanes<F>) special = _mm256_or_ps(special, F::special(x));
        }
        if (!_mm256_testz_ps(special, special)) [[unlikely]] return i;
        for (int g = 0; g < G; ++g) _mm256_storeu_ps(r + i + 8 * g, y[g]);
    }
    return i;
}

// Unit-stride kernel: whole blocks of B, then at most B/8 masked blocks of eight that neither
// read nor write past element n - 1. A block with special lanes is computed again here, with
// the special-lane step, and the main loop resumes after it.
template <class F>
void unit_stride(uint32_t n, const float* a, float* r) {
    constexpr uint32_t B = F::unit_block;
    constexpr int G = B / 8;
    static_assert(B == 8 || B == 16 || B == 32);
    FpEnvGuard guard;
    const uint32_t n_main = n & ~(B - 1);
    uint32_t i = 0;
    while ((i = ordinary_blocks<F>(a, r, i, n_main)) < n_main) {
        __m256 x[G], y[G];
        for (int g = 0; g < G; ++g) x[g] = _mm256_loadu_ps(a + i + 8 * g);
        compute_block<F>(x, y, guard.mode(), UnitElements{a, r, i});
        for (int g = 0; g < G; ++g) _mm256_storeu_ps(r + i + 8 * g, y[g]);
        i += B;
    }
    const __m256 fill = _mm256_set1_ps(F::fill);
    while (i < n) {
        const uint32_t m = n - i < 8 ? n - i : 8;
        const __m256i load_mask = _mm256_load_si256(
            reinterpret_cast<const __m256i*>(tail_load_masks[m]));
        const __m256 x[1] = {_mm256_blendv_ps(fill, _mm256_maskload_ps(a + i, load_mask),
                                              _mm256_castsi256_ps(load_mask))};
        __m256 y[1];
        compute_block<F>(x, y, guard.mode(), UnitElements{a, r, i});
        _mm256_maskstore_ps(
            r + i, _mm256_load_si256(reinterpret_cast<const __m256i*>(tail_store_masks[m])), y[0]);
        if (m < 8) break;
        i += 8;
    }
}

namespace strided_walk {

inline const float* at(const float* base, int32_t i, int32_t inc) {
    return base + static_cast<ptrdiff_t>(i) * inc;
}
inline float* at(float* base, int32_t i, int32_t inc) {
    return base + static_cast<ptrdiff_t>(i) * inc;
}

// Pair walk, for functions without special lanes: lanes 0 and 1 hold elements, the rest zero.
template <class F>
inline void pair(const StridedElements& e) {
    static_assert(!HasSpecialLanes<F>, "the pair walk has no special-lane step");
    const __m256 x = _mm256_zextps128_ps256(
        _mm_setr_ps(*at(e.a, e.first, e.inca), *at(e.a, e.first + 1, e.inca), 0.0f, 0.0f));
    const __m128 y = _mm256_castps256_ps128(F::eval(x));
    *at(e.r, e.first, e.incr) = _mm_cvtss_f32(y);
    *at(e.r, e.first + 1, e.incr) = _mm_cvtss_f32(_mm_movehdup_ps(y));
}

// Quad walk: four elements loaded one by one into lanes 0 to 3.
template <class F>
inline void quad(const StridedElements& e, __m256 fill, uint32_t mode) {
    const __m128 low = _mm_setr_ps(*at(e.a, e.first, e.inca), *at(e.a, e.first + 1, e.inca),
                                   *at(e.a, e.first + 2, e.inca), *at(e.a, e.first + 3, e.inca));
    const __m256 x[1] = {_mm256_insertf128_ps(fill, low, 0)};
    __m256 y[1];
    compute_block<F>(x, y, mode, e);
    alignas(32) float out[8];
    _mm256_store_ps(out, y[0]);
    for (int j = 0; j < 4; ++j) *at(e.r, e.first + j, e.incr) = out[j];
}

// Vector walk: G groups of eight, each loaded contiguously (inca = 1), broadcast (inca = 0) or
// gathered; stored contiguously (incr = 1) or lane by lane in ascending order.
template <class F, int G>
inline void vector(const StridedElements& e, __m256i gather_offsets, uint32_t mode) {
    __m256 x[G], y[G];
    for (int g = 0; g < G; ++g) {
        const float* base = at(e.a, e.first + 8 * g, e.inca);
        if (e.inca == 1) {
            x[g] = _mm256_loadu_ps(base);
        } else if (e.inca == 0) {
            x[g] = _mm256_broadcast_ss(e.a);
        } else {
            x[g] = _mm256_i32gather_ps(base, gather_offsets, 4);
        }
    }
    compute_block<F>(x, y, mode, e);
    if (e.incr == 1) {
        for (int g = 0; g < G; ++g) _mm256_storeu_ps(e.r + e.first + 8 * g, y[g]);
    } else {
        alignas(32) float out[8 * G];
        for (int g = 0; g < G; ++g) _mm256_store_ps(out + 8 * g, y[g]);
        for (int j = 0; j < 8 * G; ++j) *at(e.r, e.first + j, e.incr) = out[j];
    }
}

// Scalar tail: one element in lane 0, the same formula and the same special-lane step.
template <class F>
inline void single(const StridedElements& e, __m256 fill, uint32_t mode) {
    const __m256 x[1] = {
        _mm256_blend_ps(fill, _mm256_castps128_ps256(_mm_load_ss(at(e.a, e.first, e.inca))), 1)};
    __m256 y[1];
    compute_block<F>(x, y, mode, e);
    *at(e.r, e.first, e.incr) = _mm256_cvtss_f32(y[0]);
}

}  // namespace strided_walk

// Strided kernel. With both strides 1 the whole call goes to the unit-stride kernel of the same
// record and level, through the entry table, before anything else happens.
template <class F>
void strided(int32_t n, const float* a, int32_t inca, float* r, int32_t incr) {
    constexpr int32_t B = F::strided_block;
    static_assert(B == 2 || B == 4 || B == 8 || B == 16 || B == 32);
    if (inca == 1 && incr == 1) {
        // The unit-stride kernel reads its count as unsigned: a negative count would become a
        // walk of some four billion elements instead of none.
        unit_kernel_word(F::record, F::level)(n < 0 ? 0u : static_cast<uint32_t>(n), a, r);
        return;
    }
    FpEnvGuard guard;
    const __m256 fill = _mm256_set1_ps(F::fill);
    const __m256i gather_offsets =
        _mm256_mullo_epi32(_mm256_set1_epi32(inca), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    const int32_t n_main = n & ~(B - 1);
    int32_t i = 0;
    for (; i < n_main; i += B) {
        const StridedElements e{a, inca, r, incr, i};
        if constexpr (B == 2) {
            strided_walk::pair<F>(e);
        } else if constexpr (B == 4) {
            strided_walk::quad<F>(e, fill, guard.mode());
        } else {
            strided_walk::vector<F, B / 8>(e, gather_offsets, guard.mode());
        }
    }
    for (; i < n; ++i) strided_walk::single<F>(StridedElements{a, inca, r, incr, i}, fill, guard.mode());
}

}  // namespace vecmath

// Defines the unit-stride kernel `kernel` and its strided twin `kernel_strided` for formula F.
#define VECMATH_DEFINE_KERNELS(kernel, F)                                                      \
    extern "C" void kernel(uint32_t n, const float* a, float* r) {                             \
        ::vecmath::unit_stride<F>(n, a, r);                                                    \
    }                                                                                          \
    extern "C" void kernel##_strided(int32_t n, const float* a, int32_t inca, float* r,        \
                                     int32_t incr) {                                           \
        ::vecmath::strided<F>(n, a, inca, r, incr);                                            \
    }
