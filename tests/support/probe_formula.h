// A formula for exercising the kernel frame on every block size and walk: y = x + 1000 on
// ordinary lanes; negative lanes are special, and their routine gives 2000 - x with status
// (-x) mod 5, so x = -1 .. -4 report statuses 1 .. 4 and x = -5 is special without a report.
// Every routine call is logged, so tests can see the order of routine calls and reports.
#pragma once

#include <immintrin.h>

#include <array>
#include <cstdint>
#include <vector>

#include "frame/traverse.h"

namespace vecmath::test {

// The frame's unit-stride and strided kernels of a formula type F.
template <class F>
void unit(uint32_t n, const float* a, float* r) {
    vecmath::unit_stride<F>(n, a, r);
}
template <class F>
void strided(int32_t n, const float* a, int32_t inca, float* r, int32_t incr) {
    vecmath::strided<F>(n, a, inca, r, incr);
}

// A record far beyond the named functions, which the frame tests borrow.
inline constexpr uint32_t kProbeRecord = 300;

struct ProbeLog {
    std::vector<float> routine_inputs;  // in call order
};
inline ProbeLog probe_log;

template <uint32_t UnitBlock, int32_t StridedBlock>
struct Probe {
    static constexpr uint32_t record = kProbeRecord, level = 0;
    static constexpr uint32_t unit_block = UnitBlock;
    static constexpr int32_t strided_block = StridedBlock;
    static inline std::array<char, 6> name{"probe"};
    static __m256 eval(__m256 x) { return _mm256_add_ps(x, _mm256_set1_ps(1000.0f)); }
    static __m256 special(__m256 x) { return _mm256_cmp_ps(x, _mm256_setzero_ps(), _CMP_LT_OQ); }
    static int32_t special_value(const float* in, float* out) {
        probe_log.routine_inputs.push_back(*in);
        *out = 2000.0f - *in;
        return static_cast<int32_t>(-*in) % 5;
    }
};

// The same formula without special lanes, for the pair walk.
template <uint32_t UnitBlock, int32_t StridedBlock>
struct PlainProbe {
    static constexpr uint32_t record = kProbeRecord, level = 0;
    static constexpr uint32_t unit_block = UnitBlock;
    static constexpr int32_t strided_block = StridedBlock;
    static __m256 eval(__m256 x) { return _mm256_add_ps(x, _mm256_set1_ps(1000.0f)); }
};

// The value the probe gives for x, special or not.
inline float probe_result(float x) { return x < 0 ? 2000.0f - x : x + 1000.0f; }

}  // namespace vecmath::test
