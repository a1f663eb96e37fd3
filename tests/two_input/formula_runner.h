// The two-input formulas run over arrays the way the frame runs them: blocks of eight lanes, the
// formula on every lane, then the scalar routine for the lanes the special-lane test selects
// (after the quiet range settlement, for a formula that has one); a partial last block repeats
// its first element in the empty lanes. Statuses are kept per element instead of reported.
#pragma once

#include <immintrin.h>

#include <bit>
#include <cstddef>
#include <cstdint>

namespace vecmath::test {

template <class F>
void run_formula(size_t n, const float* a, const float* b, float* r, int32_t* status,
                 uint32_t mode = 0) {
    for (size_t i = 0; i < n; i += 8) {
        const size_t count = n - i < 8 ? n - i : 8;
        alignas(32) float x[8], y[8], out[8];
        for (size_t j = 0; j < 8; ++j) {
            x[j] = a[i + (j < count ? j : 0)];
            y[j] = b[i + (j < count ? j : 0)];
        }
        const __m256 vx = _mm256_load_ps(x), vy = _mm256_load_ps(y);
        __m256 result = F::eval(vx, vy);
        uint32_t lanes = static_cast<uint32_t>(_mm256_movemask_ps(F::special(vx, vy)));
        lanes &= (1u << count) - 1;
        if constexpr (requires { F::settle_in_vector(mode, vx, vy, result, lanes); }) {
            if (lanes != 0) lanes = F::settle_in_vector(mode, vx, vy, result, lanes);
        }
        _mm256_store_ps(out, result);
        for (size_t j = 0; j < count; ++j) {
            status[i + j] = 0;
            if (lanes >> j & 1) status[i + j] = F::special_value(&x[j], &y[j], &out[j]);
            r[i + j] = out[j];
        }
    }
}

}  // namespace vecmath::test
