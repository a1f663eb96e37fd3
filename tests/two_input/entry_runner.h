// Runs an entry point of two inputs over arrays as a caller does, with the status of each
// reported element kept in its own slot (0 for the elements without a report).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "vecmath.h"

namespace vecmath::test {

using TwoInputEntry = void (*)(uint32_t n, const float* a, const float* b, float* r);

inline void run_entry(TwoInputEntry entry, size_t n, const float* a, const float* b, float* r,
                      int32_t* status) {
    std::fill(status, status + n, 0);
    vecmath_set_report_handler(
        [](const vecmath_report* report, void* user) {
            static_cast<int32_t*>(user)[report->element] = report->status;
        },
        status);
    entry(static_cast<uint32_t>(n), a, b, r);
    vecmath_set_report_handler(nullptr, nullptr);
}

}  // namespace vecmath::test
