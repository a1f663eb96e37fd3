// The array traversal shared by every kernel: blocks of B elements computed as B/8 vectors of
// eight lanes, a masked tail for contiguous arrays, pair / quad / vector walks and a scalar tail
// for strided ones, and the special-lane step that finishes the rare lanes one at a time.
//
// A function family supplies only a formula type F with
//   record, level                   the entry record and accuracy level it serves
//   unit_block, strided_block       elements per main-loop iteration (8/16/32; 2/4/8/16/32)
//   eval(x)                         the eight-lane formula
// (the first four and `name` come from KernelLevel in src/kernels/common/kernel_level.h) and,
// when the function has special lanes,
//   name                            the FunctionName passed to the reporter (writable chars)
//   special(x)                      all-ones in the lanes the formula cannot finish
//   special_value(in, out)          the scalar routine for such a lane, returning a status
//   settle_in_vector(mode, x, y, m) optional: resolves some special lanes (bit mask m) in the
//                                   vector itself before any routine runs; returns those left
//
// Lanes of a partial block that hold no element (the unit-stride tail, the quad walk's upper
// half, the strided scalar tail) repeat elements of the same block instead of a fixed value: the
// formula then raises no flag there that the elements themselves do not raise, whatever the
// processor's approximation instructions return, so the flags of a call depend only on the values
// of its elements. Those lanes are left out of the special-lane test's mask.
#pragma once

#include <immintrin.h>

#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>

#include "frame/guard.h"
#include "frame/tail_masks.h"
#include "services/services.h"

namespace vecmath {

using UnitKernel = void (*)(uint32_t n, const float* a, float* r);

}  // namespace vecmath

// The unit-stride kernel that word `level` of entry record `record` holds at this moment, read
// afresh: the stride-1 shortcut hands its calls on through it. The entry layer defines it.
extern "C" vecmath::UnitKernel vecmath_unit_kernel_word(uint32_t record, uint32_t level);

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
// The element number goes to the reporter whole: a unit-stride count may exceed 2^31, and the
// input value goes with it, because in place the element already holds its provisional result.
// The caller's control state goes with each report, for a handler that leaves by unwinding.
struct UnitElements {
    const float* a;
    float* r;
    uint32_t first;
    const vecmath_caller_state* caller = nullptr;

    float* result(uint32_t lane) const { return r + first + lane; }
    void report(int32_t status, uint32_t lane, float input, char* name) const {
        report_unit(status, first + lane, input, a, a, r, r, name, caller);
    }
};

struct StridedElements {
    const float* a;
    int32_t inca;
    float* r;
    int32_t incr;
    int32_t first;
    const vecmath_caller_state* caller = nullptr;

    float* result(uint32_t lane) const {
        return r + static_cast<ptrdiff_t>(first + static_cast<int32_t>(lane)) * incr;
    }
    // The index is the element number, not its position in memory.
    void report(int32_t status, uint32_t lane, float input, char* name) const {
        report_strided(status, first + static_cast<int32_t>(lane), input, a, inca, a, inca, r,
                       incr, r, incr, name, caller);
    }
};

// The special-lane step proper, kept out of line: a block without special lanes costs one test.
// Lanes go in ascending order; a non-zero status is written to the result element, reported,
// and whatever the reporter left there is read back as the lane's result. Without a handler
// (which only a handler could set during the call) the report would just set the status bit.
template <class F, class Elements>
[[gnu::noinline, gnu::cold]] void finish_special_lanes(uint32_t lanes, const float* in, float* out,
                                                       const Elements& elements) {
    ThreadReporting& reporting = thread_reporting();
    for (; lanes != 0; lanes &= lanes - 1) {
        const uint32_t lane = static_cast<uint32_t>(std::countr_zero(lanes));
        const int32_t status = F::special_value(&in[lane], &out[lane]);
        if (status != 0 && reporting.handler == nullptr) {
            reporting.status |= 1u << status;
        } else if (status != 0) {
            float* element = elements.result(lane);
            *element = out[lane];
            elements.report(status, lane, in[lane], F::name.data());
            out[lane] = *element;
        }
    }
}

template <class F, int G>
inline uint32_t special_lanes(const __m256 (&x)[G]) {
    uint32_t lanes = 0;
    if constexpr (HasSpecialLanes<F>) {
        for (int g = 0; g < G; ++g) {
            lanes |= static_cast<uint32_t>(_mm256_movemask_ps(F::special(x[g]))) << (8 * g);
        }
    }
    return lanes;
}

// Every lane of a block of G vectors holds an element.
template <int G>
inline constexpr uint32_t kAllLanes = G == 4 ? ~0u : (1u << (8 * G)) - 1;

// The special-lane step of a computed block: lanes the test selects among those holding elements
// (`live`) are settled in the vector if the formula can, the rest finished one by one by the
// scalar routine.
template <class F, int G, class Elements>
inline void special_lane_step(const __m256 (&x)[G], __m256 (&y)[G], uint32_t mode,
                              const Elements& elements, uint32_t live = kAllLanes<G>) {
    if constexpr (HasSpecialLanes<F>) {
        uint32_t lanes = special_lanes<F>(x) & live;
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

// Computes a block of G vectors: the formula on every lane, then the special-lane step.
template <class F, int G, class Elements>
inline void compute_block(const __m256 (&x)[G], __m256 (&y)[G], uint32_t mode,
                          const Elements& elements, uint32_t live) {
    for (int g = 0; g < G; ++g) y[g] = F::eval(x[g]);
    special_lane_step<F>(x, y, mode, elements, live);
}

// A computed block whose test selected lanes, handed from the fast loop to finish_block.
template <int G>
struct PendingBlock {
    __m256 x[G], y[G];
};

// Finishes a pending block out of line: its special-lane step, then its store.
template <class F, class Walk>
[[gnu::noinline, gnu::cold]] void finish_block(const Walk& walk, typename Walk::Index i,
                                               PendingBlock<Walk::groups>& block, uint32_t mode) {
    special_lane_step<F>(block.x, block.y, mode, walk.elements(i), Walk::live);
    walk.store(i, block.y);
}

// Whether the special-lane test selected a lane of a walk's block that holds an element (the
// walks with partial blocks have one group of eight lanes).
template <class Walk>
inline bool selects_live_lane(__m256 special) {
    if constexpr (Walk::live == kAllLanes<Walk::groups>) {
        return !_mm256_testz_ps(special, special);
    } else {
        static_assert(Walk::groups == 1);
        return (_mm256_movemask_ps(special) & Walk::live) != 0;
    }
}

// Whole blocks from i until the first block with special lanes (left in `pending`, unstored)
// or end. Kept out of line so that it contains no call: the compiler then holds the formula's
// constants in registers for the whole loop instead of reloading them around a possible call.
template <class F, class Walk>
[[gnu::noinline]] typename Walk::Index blocks_until_special(const Walk& arrays,
                                                            typename Walk::Index i,
                                                            typename Walk::Index end,
                                                            PendingBlock<Walk::groups>& pending) {
    constexpr int G = Walk::groups;
    // A local copy: the vector stores may alias anything, which would otherwise make the
    // compiler reload the array pointers after every store.
    const Walk walk = arrays;
    for (; i < end; i += Walk::step) {
        __m256 x[G], y[G];
        walk.load(i, x);
        // The groups' special-lane tests are folded into one mask as each group is computed, so
        // only the results and that mask stay live across the groups.
        __m256 special = _mm256_setzero_ps();
        for (int g = 0; g < G; ++g) {
            y[g] = F::eval(x[g]);
            if constexpr (HasSpecialLanes<F>) special = _mm256_or_ps(special, F::special(x[g]));
        }
        if (selects_live_lane<Walk>(special)) [[unlikely]] {
            // The inputs are read again rather than kept: nothing of the block is stored yet, and
            // the formula's registers need not hold them across its evaluation.
            walk.load(i, pending.x);
            for (int g = 0; g < G; ++g) pending.y[g] = y[g];
            break;
        }
        walk.store(i, y);
    }
    return i;
}

// The main loop over the whole blocks [0, end): fast blocks in one stretch, each block with
// special lanes finished by finish_block, then the stretch resumes after it.
template <class F, class Walk>
inline void walk_blocks(const Walk& walk, typename Walk::Index end, uint32_t mode) {
    PendingBlock<Walk::groups> pending;
    for (typename Walk::Index i = 0; i < end; i += Walk::step) {
        i = blocks_until_special<F>(walk, i, end, pending);
        if (i >= end) return;
        finish_block<F>(walk, i, pending, mode);
    }
}

// Contiguous blocks of 8 * G elements. All loads of a block happen before any store, so the
// arrays may be the same. Streaming stores bypass the caches: for results far larger than the
// caches they save reading every result line before writing it.
template <int G, bool Streaming = false>
struct UnitWalk {
    using Index = uint32_t;
    static constexpr int groups = G;
    static constexpr Index step = 8 * G;
    static constexpr uint32_t live = kAllLanes<G>;
    const float* a;
    float* r;
    const vecmath_caller_state* caller;

    void load(Index i, __m256 (&x)[G]) const {
        for (int g = 0; g < G; ++g) x[g] = _mm256_loadu_ps(a + i + 8 * g);
    }
    void store(Index i, const __m256 (&y)[G]) const {
        for (int g = 0; g < G; ++g) {
            if constexpr (Streaming) {
                // Two 16-byte halves: arrays from the usual allocators are 16-byte aligned.
                _mm_stream_ps(r + i + 8 * g, _mm256_castps256_ps128(y[g]));
                _mm_stream_ps(r + i + 8 * g + 4, _mm256_extractf128_ps(y[g], 1));
            } else {
                _mm256_storeu_ps(r + i + 8 * g, y[g]);
            }
        }
    }
    UnitElements elements(Index i) const { return {a, r, i, caller}; }
};

// From this many elements on, a result array aligned for streaming stores (16 bytes) gets them:
// 16 MiB of results will not be read back from the caches anyway.
inline constexpr uint32_t kStreamingElements = 1u << 22;

// Unit-stride kernel: whole blocks of B, then at most B/8 masked blocks of eight that neither
// read nor write past element n - 1.
template <class F>
void unit_stride(uint32_t n, const float* a, float* r) {
    constexpr uint32_t B = F::unit_block;
    static_assert(B == 8 || B == 16 || B == 32);
    FpEnvGuard guard;
    const uint32_t n_main = n & ~(B - 1);
    if (n_main >= kStreamingElements && reinterpret_cast<uintptr_t>(r) % 16 == 0) {
        walk_blocks<F>(UnitWalk<B / 8, true>{a, r, guard.caller()}, n_main, guard.mode());
        _mm_sfence();  // streaming stores are weakly ordered: finish them before returning
    } else {
        walk_blocks<F>(UnitWalk<B / 8>{a, r, guard.caller()}, n_main, guard.mode());
    }
    for (uint32_t i = n_main; i < n; i += 8) {
        const uint32_t m = n - i < 8 ? n - i : 8;
        const __m256i load_mask = _mm256_load_si256(
            reinterpret_cast<const __m256i*>(tail_load_masks[m]));
        // Lanes m to 7 repeat element i.
        const __m256 x[1] = {_mm256_blendv_ps(_mm256_broadcast_ss(a + i),
                                              _mm256_maskload_ps(a + i, load_mask),
                                              _mm256_castsi256_ps(load_mask))};
        __m256 y[1];
        compute_block<F>(x, y, guard.mode(), UnitElements{a, r, i, guard.caller()}, (1u << m) - 1);
        _mm256_maskstore_ps(
            r + i, _mm256_load_si256(reinterpret_cast<const __m256i*>(tail_store_masks[m])), y[0]);
        if (m < 8) break;  // also keeps i + 8 from wrapping for counts near 2^32
    }
}

namespace strided_walk {

inline const float* at(const float* base, int32_t i, int32_t inc) {
    return base + static_cast<ptrdiff_t>(i) * inc;
}
inline float* at(float* base, int32_t i, int32_t inc) {
    return base + static_cast<ptrdiff_t>(i) * inc;
}

// Elements base[0], base[inc], base[2 inc], base[3 inc], loaded one by one into their lanes
// (addresses formed in 64 bits, so every 32-bit stride is valid), and the store that puts them
// back in ascending order. A gather instruction would load eight in one, but costs more than the
// loads and inserts (docs/decisions.md, "Gathers"). The stores go straight from the lanes,
// without a round trip through memory.
inline __m128 load_four(const float* p, int32_t inc) {
    __m128 v = _mm_load_ss(p);
    v = _mm_insert_ps(v, _mm_load_ss(at(p, 1, inc)), 0x10);
    v = _mm_insert_ps(v, _mm_load_ss(at(p, 2, inc)), 0x20);
    return _mm_insert_ps(v, _mm_load_ss(at(p, 3, inc)), 0x30);
}

inline void store_four(float* p, int32_t inc, __m128 v) {
    _mm_store_ss(p, v);
    _mm_store_ss(at(p, 1, inc), _mm_movehdup_ps(v));
    _mm_store_ss(at(p, 2, inc), _mm_unpackhi_ps(v, v));
    _mm_store_ss(at(p, 3, inc), _mm_shuffle_ps(v, v, 3));
}

inline __m256 load_eight(const float* base, int32_t inc) {
    return _mm256_set_m128(load_four(at(base, 4, inc), inc), load_four(base, inc));
}

inline void store_eight(float* base, int32_t inc, __m256 y) {
    store_four(base, inc, _mm256_castps256_ps128(y));
    store_four(at(base, 4, inc), inc, _mm256_extractf128_ps(y, 1));
}

struct Arrays {
    const float* a;
    int32_t inca;
    float* r;
    int32_t incr;
    const vecmath_caller_state* caller;

    StridedElements elements(int32_t i) const { return {a, inca, r, incr, i, caller}; }
};

// Pair walk, for functions without special lanes: lanes 0 and 1 hold elements, the rest zero
// (every function walked this way computes zero without a flag).
struct Pair : Arrays {
    using Index = int32_t;
    static constexpr int groups = 1;
    static constexpr Index step = 2;
    static constexpr uint32_t live = 0x3;

    void load(Index i, __m256 (&x)[1]) const {
        x[0] = _mm256_zextps128_ps256(_mm_setr_ps(*at(a, i, inca), *at(a, i + 1, inca), 0, 0));
    }
    void store(Index i, const __m256 (&y)[1]) const {
        const __m128 low = _mm256_castps256_ps128(y[0]);
        *at(r, i, incr) = _mm_cvtss_f32(low);
        *at(r, i + 1, incr) = _mm_cvtss_f32(_mm_movehdup_ps(low));
    }
};

// Quad walk: four elements loaded one by one into lanes 0 to 3 (repeated in lanes 4 to 7) and
// stored in ascending order.
struct Quad : Arrays {
    using Index = int32_t;
    static constexpr int groups = 1;
    static constexpr Index step = 4;
    static constexpr uint32_t live = 0xF;

    void load(Index i, __m256 (&x)[1]) const {
        const __m128 low = _mm_setr_ps(*at(a, i, inca), *at(a, i + 1, inca),
                                       *at(a, i + 2, inca), *at(a, i + 3, inca));
        x[0] = _mm256_set_m128(low, low);
    }
    void store(Index i, const __m256 (&y)[1]) const {
        alignas(32) float out[8];
        _mm256_store_ps(out, y[0]);
        for (int j = 0; j < 4; ++j) *at(r, i + j, incr) = out[j];
    }
};

// Vector walk: G groups of eight, each loaded contiguously (inca = 1), broadcast (inca = 0) or
// element by element; stored contiguously (incr = 1) or lane by lane in ascending order.
template <int G>
struct Vector : Arrays {
    using Index = int32_t;
    static constexpr int groups = G;
    static constexpr Index step = 8 * G;
    static constexpr uint32_t live = kAllLanes<G>;

    void load(Index i, __m256 (&x)[G]) const {
        for (int g = 0; g < G; ++g) {
            const float* base = at(a, i + 8 * g, inca);
            if (inca == 1) {
                x[g] = _mm256_loadu_ps(base);
            } else if (inca == 0) {
                x[g] = _mm256_broadcast_ss(a);
            } else {
                x[g] = load_eight(base, inca);
            }
        }
    }
    void store(Index i, const __m256 (&y)[G]) const {
        if (incr == 1) {
            for (int g = 0; g < G; ++g) _mm256_storeu_ps(r + i + 8 * g, y[g]);
        } else {
            for (int g = 0; g < G; ++g) store_eight(at(r, i + 8 * g, incr), incr, y[g]);
        }
    }
};

}  // namespace strided_walk

// Strided kernel. With both strides 1 the whole call goes to the unit-stride kernel of the same
// record and level, through the entry table, before anything else happens.
template <class F>
void strided(int32_t n, const float* a, int32_t inca, float* r, int32_t incr) {
    constexpr int32_t B = F::strided_block;
    static_assert(B == 2 || B == 4 || B == 8 || B == 16 || B == 32);
    static_assert(B != 2 || !HasSpecialLanes<F>, "the pair walk has no special-lane step");
    if (inca == 1 && incr == 1) {
        // The unit-stride kernel reads its count as unsigned: a negative count would become a
        // walk of some four billion elements instead of none.
        vecmath_unit_kernel_word(F::record, F::level)(n < 0 ? 0u : static_cast<uint32_t>(n), a, r);
        return;
    }
    FpEnvGuard guard;
    const strided_walk::Arrays arrays{a, inca, r, incr, guard.caller()};
    const int32_t n_main = n & ~(B - 1);
    if constexpr (B == 2) {
        walk_blocks<F>(strided_walk::Pair{arrays}, n_main, guard.mode());
    } else if constexpr (B == 4) {
        walk_blocks<F>(strided_walk::Quad{arrays}, n_main, guard.mode());
    } else {
        walk_blocks<F>(strided_walk::Vector<B / 8>{arrays}, n_main, guard.mode());
    }
    // Scalar tail: one element in every lane, the same formula and test, the special-lane step on
    // lane 0.
    for (int32_t i = n_main < 0 ? 0 : n_main; i < n; ++i) {
        const __m256 x[1] = {_mm256_broadcast_ss(strided_walk::at(a, i, inca))};
        __m256 y[1];
        compute_block<F>(x, y, guard.mode(), arrays.elements(i), 1);
        *strided_walk::at(r, i, incr) = _mm256_cvtss_f32(y[0]);
    }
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

// The same, and the special-value routine `kernel_special`, which is F::special_value.
#define VECMATH_DEFINE_KERNELS_AND_ROUTINE(kernel, F)                                          \
    VECMATH_DEFINE_KERNELS(kernel, F)                                                          \
    extern "C" int32_t kernel##_special(const float* in, float* out) {                         \
        return F::special_value(in, out);                                                      \
    }

// The kernels <fn>_f32_a0, _a1, _a2 (DEFINE: VECMATH_DEFINE_KERNELS or ..._AND_ROUTINE) of a
// function whose levels are one formula template Formula<tables::<fn>_a<L>, Level>.
#define VECMATH_DEFINE_LEVEL_OF(DEFINE, fn, Formula, n, level)                                  \
    namespace vecmath {                                                                        \
    namespace {                                                                                \
    using fn##_a##n##_formula = Formula<tables::fn##_a##n, Level::level>;                      \
    }                                                                                          \
    }                                                                                          \
    DEFINE(fn##_f32_a##n, vecmath::fn##_a##n##_formula)
#define VECMATH_DEFINE_EVERY_LEVEL(DEFINE, fn, Formula)                                         \
    VECMATH_DEFINE_LEVEL_OF(DEFINE, fn, Formula, 0, balanced)                                  \
    VECMATH_DEFINE_LEVEL_OF(DEFINE, fn, Formula, 1, accurate)                                  \
    VECMATH_DEFINE_LEVEL_OF(DEFINE, fn, Formula, 2, fast)
