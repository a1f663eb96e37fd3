// The functions this build provides, found in the entry table: every record of the one-input
// shapes (n, a, r) and (n, a, inca, r, incr) whose word holds a kernel, with its public entry
// points. Tests that must cover whatever a family adds walk this list.
#pragma once

#include <cstdint>
#include <vector>

#include "entry/entry_table.h"
#include "vecmath.h"

namespace vecmath::test {

inline constexpr uint32_t kStridedBase = VECMATH_STRIDED_BASE;

using UnitEntry = void (*)(uint32_t, const float*, float*);
using StridedEntry = void (*)(int32_t, const float*, int32_t, float*, int32_t);

// All but the functions of two inputs or two results, the by-value records 198 and 199 and the
// forced-fifth records 208 to 231.
inline bool has_one_input_shape(uint32_t unit_record) {
    return vecmath_record_shape(unit_record) == VECMATH_SHAPE_ONE_INPUT && unit_record != 198 &&
           unit_record != 199 && unit_record < 208;
}

inline bool available(uint32_t record, uint32_t level) {
    return vecmath_entry_table()[record].word[level] !=
           reinterpret_cast<void*>(vecmath_unavailable_kernel);
}

// One function at one level; an entry point is null where that form has no kernel.
struct AvailableKernel {
    uint32_t record, level;
    UnitEntry unit;
    StridedEntry strided;
};

inline std::vector<AvailableKernel> available_kernels() {
    std::vector<AvailableKernel> list;
    for (uint32_t record = 0; record < kStridedBase; ++record) {
        if (!has_one_input_shape(record)) continue;
        for (uint32_t level = 0; level < 3; ++level) {
            const uint32_t strided_record = kStridedBase + record;
            AvailableKernel k{record, level, nullptr, nullptr};
            if (available(record, level)) {
                k.unit = reinterpret_cast<UnitEntry>(vecmath_entry_point(3 * record + level));
            }
            if (available(strided_record, level)) {
                k.strided =
                    reinterpret_cast<StridedEntry>(vecmath_entry_point(3 * strided_record + level));
            }
            if (k.unit != nullptr || k.strided != nullptr) list.push_back(k);
        }
    }
    return list;
}

}  // namespace vecmath::test
