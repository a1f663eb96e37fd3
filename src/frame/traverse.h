// The array traversal shared by every kernel: blocks of B elements computed as B/8 vectors of
// eight lanes, a masked tail for contiguous arrays, pair / quad / vector walks and a scalar tail
// for strided ones, and the special-lane step that finishes the rare lanes one at a time.
//
// The walks are written once for every shape: one or two input arrays, one or two result
// arrays, each with its own stride. A function family supplies only a formula type F with
//   record, level                   the entry record and accuracy level it serves
//   unit_block, strided_block       elements per main-loop iteration (8/16/32; 2/4/8/16/32)
//   eval(x)                         the eight-lane formula; eval(a, b) for two inputs,
//                                   eval(x, s, c) writing both results for two results
// (the first four and `name` come from KernelLevel in src/kernels/common/kernel_level.h) and,
// when the function has special lanes,
//   name                            the FunctionName passed to the reporter (writable chars)
//   special(x)                      all-ones in the lanes the formula cannot finish
//                                   (special(a, b) for two inputs)
//   special_value(in, out)          the scalar routine for such a lane, returning a status
//                                   ((a, b, out) for two inputs, (in, s, c) for two results)
//   settle_in_vector(mode, x, y, m) optional: resolves some special lanes (bit mask m) in the
//                                   vector itself before any routine runs; returns those left
//                                   ((mode, a, b, y, m) and (mode, x, s, c, m) for the others)
//
// Lanes of a partial block that hold no element (the unit-stride tail, the quad walk's upper
// half, the strided scalar tail) repeat elements of the same block, the same element of every
// input array, instead of a fixed value: the formula then raises no flag there that the elements
// themselves do not raise, whatever the processor's approximation instructions return, so the
// flags of a call depend only on the values of its elements. Those lanes are left out of the
// special-lane test's mask.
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

// ---- the formula's shape -----------------------------------------------------------------------

// A formula of two inputs computes eval(a, b); one of two results eval(x, s, c), writing both.
template <class F>
concept TakesTwoInputs = requires(__m256 a, __m256 b) { F::eval(a, b); };
template <class F>
concept GivesTwoResults = requires(__m256 x, __m256& s, __m256& c) { F::eval(x, s, c); };

template <class F>
inline constexpr int kInputs = TakesTwoInputs<F> ? 2 : 1;
template <class F>
inline constexpr int kResults = GivesTwoResults<F> ? 2 : 1;

template <class F>
concept HasSpecialLanes = requires { &F::special_value; };
template <class F>
concept SettlesInVector = requires { &F::settle_in_vector; };

// N arrays' lanes of one block of G vectors: v[k][g] is group g of array k.
template <int N, int G>
struct Vectors {
    __m256 v[N][G];
};

template <class F, int G>
using InputsOf = Vectors<kInputs<F>, G>;
template <class F, int G>
using ResultsOf = Vectors<kResults<F>, G>;

// The formula, its special-lane test and its in-vector settling on group g, whatever the shape.
template <class F, int G>
inline void evaluate(const InputsOf<F, G>& x, ResultsOf<F, G>& y, int g) {
    if constexpr (TakesTwoInputs<F>) {
        y.v[0][g] = F::eval(x.v[0][g], x.v[1][g]);
    } else if constexpr (GivesTwoResults<F>) {
        F::eval(x.v[0][g], y.v[0][g], y.v[1][g]);
    } else {
        y.v[0][g] = F::eval(x.v[0][g]);
    }
}

template <class F, int G>
inline __m256 special_of(const InputsOf<F, G>& x, int g) {
    if constexpr (TakesTwoInputs<F>) {
        return F::special(x.v[0][g], x.v[1][g]);
    } else {
        return F::special(x.v[0][g]);
    }
}

template <class F, int G>
inline uint32_t settle(uint32_t mode, const InputsOf<F, G>& x, ResultsOf<F, G>& y, int g,
                       uint32_t lanes) {
    if constexpr (TakesTwoInputs<F>) {
        return F::settle_in_vector(mode, x.v[0][g], x.v[1][g], y.v[0][g], lanes);
    } else if constexpr (GivesTwoResults<F>) {
        return F::settle_in_vector(mode, x.v[0][g], y.v[0][g], y.v[1][g], lanes);
    } else {
        return F::settle_in_vector(mode, x.v[0][g], y.v[0][g], lanes);
    }
}

// The scalar routine on lane `lane` of the scratch copies (in[k], out[k]: array k's lanes).
template <class F, class In, class Out>
inline int32_t special_value_of(const In& in, Out& out, uint32_t lane) {
    if constexpr (TakesTwoInputs<F>) {
        return F::special_value(&in[0][lane], &in[1][lane], &out[0][lane]);
    } else if constexpr (GivesTwoResults<F>) {
        return F::special_value(&in[0][lane], &out[0][lane], &out[1][lane]);
    } else {
        return F::special_value(&in[0][lane], &out[0][lane]);
    }
}

// ---- elements and reports ----------------------------------------------------------------------

// Where the elements of the current block live (NI input arrays, NR result arrays), and how their
// reports are made. The element number goes to the reporter whole: a unit-stride count may exceed
// 2^31, and the input values go with it, because in place an element already holds its
// provisional result. A function of one input passes its input twice, one of one result its
// result array twice. The caller's control state goes with each report, for a handler that
// leaves by unwinding.
template <int NI, int NR>
struct UnitElements {
    const float* a[NI];
    float* r[NR];
    uint32_t first;
    const vecmath_caller_state* caller = nullptr;

    float* result(int k, uint32_t lane) const { return r[k] + first + lane; }
    void report(int32_t status, uint32_t lane, float input, float input_b, char* name) const {
        report_unit(status, first + lane, input, input_b, a[0], a[NI - 1], r[0], r[NR - 1], name,
                    caller);
    }
};

template <int NI, int NR>
struct StridedElements {
    const float* a[NI];
    int32_t inca[NI];
    float* r[NR];
    int32_t incr[NR];
    int32_t first;
    const vecmath_caller_state* caller = nullptr;

    float* result(int k, uint32_t lane) const {
        return r[k] + static_cast<ptrdiff_t>(first + static_cast<int32_t>(lane)) * incr[k];
    }
    // The index is the element number, not its position in memory.
    void report(int32_t status, uint32_t lane, float input, float input_b, char* name) const {
        report_strided(status, first + static_cast<int32_t>(lane), input, input_b, a[0], inca[0],
                       a[NI - 1], inca[NI - 1], r[0], incr[0], r[NR - 1], incr[NR - 1], name,
                       caller);
    }
};

// The special-lane step proper, kept out of line: a block without special lanes costs one test.
// Lanes go in ascending order; on a non-zero status every result of the lane is written to its
// element, the element is reported, and whatever the reporter left in the results is read back.
// Without a handler (which only a handler could set during the call) the report would just set
// the status bit.
template <class F, class In, class Out, class Elements>
[[gnu::noinline, gnu::cold]] void finish_special_lanes(uint32_t lanes, const In& in, Out& out,
                                                       const Elements& elements) {
    ThreadReporting& reporting = thread_reporting();
    for (; lanes != 0; lanes &= lanes - 1) {
        const uint32_t lane = static_cast<uint32_t>(std::countr_zero(lanes));
        const int32_t status = special_value_of<F>(in, out, lane);
        if (status != 0 && reporting.handler == nullptr) {
            reporting.status |= 1u << status;
        } else if (status != 0) {
            for (int k = 0; k < kResults<F>; ++k) *elements.result(k, lane) = out[k][lane];
            elements.report(status, lane, in[0][lane], in[kInputs<F> - 1][lane], F::name.data());
            for (int k = 0; k < kResults<F>; ++k) out[k][lane] = *elements.result(k, lane);
        }
    }
}

template <class F, int G>
inline uint32_t special_lanes(const InputsOf<F, G>& x) {
    uint32_t lanes = 0;
    if constexpr (HasSpecialLanes<F>) {
        for (int g = 0; g < G; ++g) {
            lanes |= static_cast<uint32_t>(_mm256_movemask_ps(special_of<F>(x, g))) << (8 * g);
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
inline void special_lane_step(const InputsOf<F, G>& x, ResultsOf<F, G>& y, uint32_t mode,
                              const Elements& elements, uint32_t live = kAllLanes<G>) {
    if constexpr (HasSpecialLanes<F>) {
        uint32_t lanes = special_lanes<F>(x) & live;
        if (lanes == 0) [[likely]] return;
        if constexpr (SettlesInVector<F>) {
            uint32_t left = 0;
            for (int g = 0; g < G; ++g) {
                left |= settle<F>(mode, x, y, g, (lanes >> (8 * g)) & 0xFF) << (8 * g);
            }
            lanes = left;
            if (lanes == 0) return;
        }
        alignas(64) float in[kInputs<F>][8 * G];
        alignas(64) float out[kResults<F>][8 * G];
        for (int g = 0; g < G; ++g) {
            for (int k = 0; k < kInputs<F>; ++k) _mm256_store_ps(in[k] + 8 * g, x.v[k][g]);
            for (int k = 0; k < kResults<F>; ++k) _mm256_store_ps(out[k] + 8 * g, y.v[k][g]);
        }
        finish_special_lanes<F>(lanes, in, out, elements);
        for (int g = 0; g < G; ++g) {
            for (int k = 0; k < kResults<F>; ++k) y.v[k][g] = _mm256_load_ps(out[k] + 8 * g);
        }
    }
}

// Computes a block of G vectors: the formula on every lane, then the special-lane step.
template <class F, int G, class Elements>
inline void compute_block(const InputsOf<F, G>& x, ResultsOf<F, G>& y, uint32_t mode,
                          const Elements& elements, uint32_t live) {
    for (int g = 0; g < G; ++g) evaluate<F>(x, y, g);
    special_lane_step<F>(x, y, mode, elements, live);
}

// A computed block whose test selected lanes, handed from the fast loop to finish_block.
template <class F, int G>
struct PendingBlock {
    InputsOf<F, G> x;
    ResultsOf<F, G> y;
};

// Finishes a pending block out of line: its special-lane step, then its store.
template <class F, class Walk>
[[gnu::noinline, gnu::cold]] void finish_block(const Walk& walk, typename Walk::Index i,
                                               PendingBlock<F, Walk::groups>& block, uint32_t mode) {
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
                                                            PendingBlock<F, Walk::groups>& pending) {
    constexpr int G = Walk::groups;
    // A local copy: the vector stores may alias anything, which would otherwise make the
    // compiler reload the array pointers after every store.
    const Walk walk = arrays;
    for (; i < end; i += Walk::step) {
        InputsOf<F, G> x;
        ResultsOf<F, G> y;
        walk.load(i, x);
        // The groups' special-lane tests are folded into one mask as each group is computed, so
        // only the results and that mask stay live across the groups.
        __m256 special = _mm256_setzero_ps();
        for (int g = 0; g < G; ++g) {
            evaluate<F>(x, y, g);
            if constexpr (HasSpecialLanes<F>) special = _mm256_or_ps(special, special_of<F>(x, g));
        }
        if (selects_live_lane<Walk>(special)) [[unlikely]] {
            // The inputs are read again rather than kept: nothing of the block is stored yet, and
            // the formula's registers need not hold them across its evaluation.
            walk.load(i, pending.x);
            pending.y = y;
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
    static_assert(Walk::inputs == kInputs<F> && Walk::results == kResults<F>);
    PendingBlock<F, Walk::groups> pending;
    for (typename Walk::Index i = 0; i < end; i += Walk::step) {
        i = blocks_until_special<F>(walk, i, end, pending);
        if (i >= end) return;
        finish_block<F>(walk, i, pending, mode);
    }
}

// ---- unit stride -------------------------------------------------------------------------------

// The arrays of a unit-stride call.
template <int NI, int NR>
struct UnitArrays {
    static constexpr int inputs = NI, results = NR;
    const float* a[NI];
    float* r[NR];
    const vecmath_caller_state* caller;

    UnitElements<NI, NR> elements(uint32_t i) const {
        UnitElements<NI, NR> e{};
        for (int k = 0; k < NI; ++k) e.a[k] = a[k];
        for (int k = 0; k < NR; ++k) e.r[k] = r[k];
        e.first = i;
        e.caller = caller;
        return e;
    }
};

// Contiguous blocks of 8 * G elements. All loads of a block happen before any store, so a result
// array may be an input array. Streaming stores bypass the caches: for results far larger than
// the caches they save reading every result line before writing it.
template <int G, int NI, int NR, bool Streaming = false>
struct UnitWalk : UnitArrays<NI, NR> {
    using Index = uint32_t;
    static constexpr int groups = G;
    static constexpr Index step = 8 * G;
    static constexpr uint32_t live = kAllLanes<G>;

    void load(Index i, Vectors<NI, G>& x) const {
        for (int k = 0; k < NI; ++k) {
            for (int g = 0; g < G; ++g) x.v[k][g] = _mm256_loadu_ps(this->a[k] + i + 8 * g);
        }
    }
    void store(Index i, const Vectors<NR, G>& y) const {
        for (int k = 0; k < NR; ++k) {
            float* r = this->r[k];
            for (int g = 0; g < G; ++g) {
                if constexpr (Streaming) {
                    // Two 16-byte halves: arrays from the usual allocators are 16-byte aligned.
                    _mm_stream_ps(r + i + 8 * g, _mm256_castps256_ps128(y.v[k][g]));
                    _mm_stream_ps(r + i + 8 * g + 4, _mm256_extractf128_ps(y.v[k][g], 1));
                } else {
                    _mm256_storeu_ps(r + i + 8 * g, y.v[k][g]);
                }
            }
        }
    }
};

// From this many elements on, result arrays aligned for streaming stores (16 bytes) get them:
// 16 MiB of results will not be read back from the caches anyway.
inline constexpr uint32_t kStreamingElements = 1u << 22;

// Unit-stride kernel: whole blocks of B, then at most B/8 masked blocks of eight that neither
// read nor write past element n - 1. Inlined into each shape's entry below, so that the arrays
// stay in the registers they arrived in rather than going through a structure in memory.
template <class F>
[[gnu::always_inline]] inline void unit_stride_arrays(uint32_t n, UnitArrays<kInputs<F>, kResults<F>> arrays) {
    constexpr int NI = kInputs<F>, NR = kResults<F>;
    constexpr uint32_t B = F::unit_block;
    static_assert(B == 8 || B == 16 || B == 32);
    FpEnvGuard guard;
    arrays.caller = guard.caller();
    const uint32_t n_main = n & ~(B - 1);
    bool aligned = true;
    for (float* r : arrays.r) aligned = aligned && reinterpret_cast<uintptr_t>(r) % 16 == 0;
    if (n_main >= kStreamingElements && aligned) {
        walk_blocks<F>(UnitWalk<B / 8, NI, NR, true>{arrays}, n_main, guard.mode());
        _mm_sfence();  // streaming stores are weakly ordered: finish them before returning
    } else {
        walk_blocks<F>(UnitWalk<B / 8, NI, NR>{arrays}, n_main, guard.mode());
    }
    for (uint32_t i = n_main; i < n; i += 8) {
        const uint32_t m = n - i < 8 ? n - i : 8;
        const __m256i load_mask = _mm256_load_si256(
            reinterpret_cast<const __m256i*>(tail_load_masks[m]));
        // Lanes m to 7 repeat element i (of every input).
        Vectors<NI, 1> x;
        for (int k = 0; k < NI; ++k) {
            x.v[k][0] = _mm256_blendv_ps(_mm256_broadcast_ss(arrays.a[k] + i),
                                         _mm256_maskload_ps(arrays.a[k] + i, load_mask),
                                         _mm256_castsi256_ps(load_mask));
        }
        Vectors<NR, 1> y;
        compute_block<F>(x, y, guard.mode(), arrays.elements(i), (1u << m) - 1);
        const __m256i store_mask = _mm256_load_si256(
            reinterpret_cast<const __m256i*>(tail_store_masks[m]));
        for (int k = 0; k < NR; ++k) _mm256_maskstore_ps(arrays.r[k] + i, store_mask, y.v[k][0]);
        if (m < 8) break;  // also keeps i + 8 from wrapping for counts near 2^32
    }
}

template <class F>
    requires(kInputs<F> == 1 && kResults<F> == 1)
void unit_stride(uint32_t n, const float* a, float* r) {
    unit_stride_arrays<F>(n, {{a}, {r}, nullptr});
}
template <class F>
    requires TakesTwoInputs<F>
void unit_stride(uint32_t n, const float* a, const float* b, float* r) {
    unit_stride_arrays<F>(n, {{a, b}, {r}, nullptr});
}
template <class F>
    requires GivesTwoResults<F>
void unit_stride(uint32_t n, const float* a, float* s, float* c) {
    unit_stride_arrays<F>(n, {{a}, {s, c}, nullptr});
}

// ---- strided -----------------------------------------------------------------------------------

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

// The arrays of a strided call, each with its stride.
template <int NI, int NR>
struct Arrays {
    static constexpr int inputs = NI, results = NR;
    const float* a[NI];
    int32_t inca[NI];
    float* r[NR];
    int32_t incr[NR];
    const vecmath_caller_state* caller;

    StridedElements<NI, NR> elements(int32_t i) const {
        StridedElements<NI, NR> e{};
        for (int k = 0; k < NI; ++k) e.a[k] = a[k], e.inca[k] = inca[k];
        for (int k = 0; k < NR; ++k) e.r[k] = r[k], e.incr[k] = incr[k];
        e.first = i;
        e.caller = caller;
        return e;
    }
    bool unit_strides() const {
        for (int32_t inc : inca) if (inc != 1) return false;
        for (int32_t inc : incr) if (inc != 1) return false;
        return true;
    }
};

// Pair walk, for functions without special lanes: lanes 0 and 1 hold elements, the rest zero
// (every function walked this way computes zero without a flag).
template <int NI, int NR>
struct Pair : Arrays<NI, NR> {
    using Index = int32_t;
    static constexpr int groups = 1;
    static constexpr Index step = 2;
    static constexpr uint32_t live = 0x3;

    void load(Index i, Vectors<NI, 1>& x) const {
        for (int k = 0; k < NI; ++k) {
            x.v[k][0] = _mm256_zextps128_ps256(_mm_setr_ps(
                *at(this->a[k], i, this->inca[k]), *at(this->a[k], i + 1, this->inca[k]), 0, 0));
        }
    }
    void store(Index i, const Vectors<NR, 1>& y) const {
        for (int k = 0; k < NR; ++k) {
            const __m128 low = _mm256_castps256_ps128(y.v[k][0]);
            *at(this->r[k], i, this->incr[k]) = _mm_cvtss_f32(low);
            *at(this->r[k], i + 1, this->incr[k]) = _mm_cvtss_f32(_mm_movehdup_ps(low));
        }
    }
};

// Quad walk: four elements loaded one by one into lanes 0 to 3 (repeated in lanes 4 to 7) and
// stored in ascending order.
template <int NI, int NR>
struct Quad : Arrays<NI, NR> {
    using Index = int32_t;
    static constexpr int groups = 1;
    static constexpr Index step = 4;
    static constexpr uint32_t live = 0xF;

    void load(Index i, Vectors<NI, 1>& x) const {
        for (int k = 0; k < NI; ++k) {
            const float* a = this->a[k];
            const int32_t inc = this->inca[k];
            const __m128 low = _mm_setr_ps(*at(a, i, inc), *at(a, i + 1, inc), *at(a, i + 2, inc),
                                           *at(a, i + 3, inc));
            x.v[k][0] = _mm256_set_m128(low, low);
        }
    }
    void store(Index i, const Vectors<NR, 1>& y) const {
        for (int k = 0; k < NR; ++k) {
            alignas(32) float out[8];
            _mm256_store_ps(out, y.v[k][0]);
            for (int j = 0; j < 4; ++j) *at(this->r[k], i + j, this->incr[k]) = out[j];
        }
    }
};

// Vector walk: G groups of eight, each loaded contiguously (stride 1), broadcast (stride 0) or
// element by element; stored contiguously (stride 1) or lane by lane in ascending order.
template <int G, int NI, int NR>
struct Vector : Arrays<NI, NR> {
    using Index = int32_t;
    static constexpr int groups = G;
    static constexpr Index step = 8 * G;
    static constexpr uint32_t live = kAllLanes<G>;

    void load(Index i, Vectors<NI, G>& x) const {
        for (int k = 0; k < NI; ++k) {
            const float* a = this->a[k];
            const int32_t inc = this->inca[k];
            for (int g = 0; g < G; ++g) {
                if (inc == 1) {
                    x.v[k][g] = _mm256_loadu_ps(a + i + 8 * g);
                } else if (inc == 0) {
                    x.v[k][g] = _mm256_broadcast_ss(a);
                } else {
                    x.v[k][g] = load_eight(at(a, i + 8 * g, inc), inc);
                }
            }
        }
    }
    void store(Index i, const Vectors<NR, G>& y) const {
        for (int k = 0; k < NR; ++k) {
            float* r = this->r[k];
            const int32_t inc = this->incr[k];
            if (inc == 1) {
                for (int g = 0; g < G; ++g) _mm256_storeu_ps(r + i + 8 * g, y.v[k][g]);
            } else {
                for (int g = 0; g < G; ++g) store_eight(at(r, i + 8 * g, inc), inc, y.v[k][g]);
            }
        }
    }
};

}  // namespace strided_walk

// The unit-stride kernel of F's record and level as the entry table holds it now, called with
// the strided call's arrays. The unit-stride kernel reads its count as unsigned: a negative count
// would become a walk of some four billion elements instead of none.
template <class F>
void hand_to_unit_kernel(int32_t n, const strided_walk::Arrays<kInputs<F>, kResults<F>>& arrays) {
    const uint32_t count = n < 0 ? 0u : static_cast<uint32_t>(n);
    const UnitKernel word = vecmath_unit_kernel_word(F::record, F::level);
    // The word holds a kernel of the record's own shape, whatever type the reader gives it.
    const auto as = [word]<class Kernel>(Kernel*) {
        return reinterpret_cast<Kernel*>(reinterpret_cast<void (*)()>(word));
    };
    if constexpr (TakesTwoInputs<F>) {
        using Kernel = void(uint32_t, const float*, const float*, float*);
        as(static_cast<Kernel*>(nullptr))(count, arrays.a[0], arrays.a[1], arrays.r[0]);
    } else if constexpr (GivesTwoResults<F>) {
        using Kernel = void(uint32_t, const float*, float*, float*);
        as(static_cast<Kernel*>(nullptr))(count, arrays.a[0], arrays.r[0], arrays.r[1]);
    } else {
        word(count, arrays.a[0], arrays.r[0]);
    }
}

// Strided kernel. With every stride 1 the whole call goes to the unit-stride kernel of the same
// record and level, through the entry table, before anything else happens. Inlined into each
// shape's entry below, as the unit-stride kernel is.
template <class F>
[[gnu::always_inline]] inline void strided_arrays(int32_t n, strided_walk::Arrays<kInputs<F>, kResults<F>> arrays) {
    constexpr int NI = kInputs<F>, NR = kResults<F>;
    constexpr int32_t B = F::strided_block;
    static_assert(B == 2 || B == 4 || B == 8 || B == 16 || B == 32);
    static_assert(B != 2 || !HasSpecialLanes<F>, "the pair walk has no special-lane step");
    if (arrays.unit_strides()) {
        hand_to_unit_kernel<F>(n, arrays);
        return;
    }
    FpEnvGuard guard;
    arrays.caller = guard.caller();
    const int32_t n_main = n & ~(B - 1);
    if constexpr (B == 2) {
        walk_blocks<F>(strided_walk::Pair<NI, NR>{arrays}, n_main, guard.mode());
    } else if constexpr (B == 4) {
        walk_blocks<F>(strided_walk::Quad<NI, NR>{arrays}, n_main, guard.mode());
    } else {
        walk_blocks<F>(strided_walk::Vector<B / 8, NI, NR>{arrays}, n_main, guard.mode());
    }
    // Scalar tail: one element in every lane, the same formula and test, the special-lane step on
    // lane 0.
    for (int32_t i = n_main < 0 ? 0 : n_main; i < n; ++i) {
        Vectors<NI, 1> x;
        for (int k = 0; k < NI; ++k) {
            x.v[k][0] = _mm256_broadcast_ss(strided_walk::at(arrays.a[k], i, arrays.inca[k]));
        }
        Vectors<NR, 1> y;
        compute_block<F>(x, y, guard.mode(), arrays.elements(i), 1);
        for (int k = 0; k < NR; ++k) {
            *strided_walk::at(arrays.r[k], i, arrays.incr[k]) = _mm256_cvtss_f32(y.v[k][0]);
        }
    }
}

template <class F>
    requires(kInputs<F> == 1 && kResults<F> == 1)
void strided(int32_t n, const float* a, int32_t inca, float* r, int32_t incr) {
    strided_arrays<F>(n, {{a}, {inca}, {r}, {incr}, nullptr});
}
template <class F>
    requires TakesTwoInputs<F>
void strided(int32_t n, const float* a, int32_t inca, const float* b, int32_t incb, float* r,
             int32_t incr) {
    strided_arrays<F>(n, {{a, b}, {inca, incb}, {r}, {incr}, nullptr});
}
template <class F>
    requires GivesTwoResults<F>
void strided(int32_t n, const float* a, int32_t inca, float* s, int32_t incs, float* c,
             int32_t incc) {
    strided_arrays<F>(n, {{a}, {inca}, {s, c}, {incs, incc}, nullptr});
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

// The kernels of a function of two inputs, kernel(n, a, b, r) and kernel_strided(n, a, inca, b,
// incb, r, incr), and with its routine kernel_special(a, b, out).
#define VECMATH_DEFINE_TWO_INPUT_KERNELS(kernel, F)                                            \
    extern "C" void kernel(uint32_t n, const float* a, const float* b, float* r) {             \
        ::vecmath::unit_stride<F>(n, a, b, r);                                                 \
    }                                                                                          \
    extern "C" void kernel##_strided(int32_t n, const float* a, int32_t inca, const float* b,  \
                                     int32_t incb, float* r, int32_t incr) {                   \
        ::vecmath::strided<F>(n, a, inca, b, incb, r, incr);                                   \
    }
#define VECMATH_DEFINE_TWO_INPUT_KERNELS_AND_ROUTINE(kernel, F)                                \
    VECMATH_DEFINE_TWO_INPUT_KERNELS(kernel, F)                                                \
    extern "C" int32_t kernel##_special(const float* a, const float* b, float* out) {          \
        return F::special_value(a, b, out);                                                    \
    }

// The kernels of a function of two results, kernel(n, a, s, c) and kernel_strided(n, a, inca, s,
// incs, c, incc), and with its routine kernel_special(in, s, c).
#define VECMATH_DEFINE_TWO_RESULT_KERNELS(kernel, F)                                           \
    extern "C" void kernel(uint32_t n, const float* a, float* s, float* c) {                   \
        ::vecmath::unit_stride<F>(n, a, s, c);                                                 \
    }                                                                                          \
    extern "C" void kernel##_strided(int32_t n, const float* a, int32_t inca, float* s,        \
                                     int32_t incs, float* c, int32_t incc) {                   \
        ::vecmath::strided<F>(n, a, inca, s, incs, c, incc);                                   \
    }
#define VECMATH_DEFINE_TWO_RESULT_KERNELS_AND_ROUTINE(kernel, F)                               \
    VECMATH_DEFINE_TWO_RESULT_KERNELS(kernel, F)                                               \
    extern "C" int32_t kernel##_special(const float* in, float* s, float* c) {                 \
        return F::special_value(in, s, c);                                                     \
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
