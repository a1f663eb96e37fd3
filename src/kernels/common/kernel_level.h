// What the frame needs to know of one kernel level besides its formula: the function's entry
// record, the level, the block sizes (from the registry), and the FunctionName the reports carry,
// made from the record list as "vecmath_<fn>_a<level>".
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "vecmath_records.h"
#include "kernels/common/level_blocks.h"

namespace vecmath {

enum class Function : uint32_t {
#define VECMATH_FUNCTION_ENUMERATOR(fn) fn,
    VECMATH_FUNCTIONS(VECMATH_FUNCTION_ENUMERATOR)
#undef VECMATH_FUNCTION_ENUMERATOR
};

// The accuracy levels, numbered as the entry records' words hold them.
enum class Level : uint32_t { balanced = 0, accurate = 1, fast = 2 };

inline constexpr std::string_view kFunctionNames[] = {
#define VECMATH_FUNCTION_NAME(fn) #fn,
    VECMATH_FUNCTIONS(VECMATH_FUNCTION_NAME)
#undef VECMATH_FUNCTION_NAME
};

// "vecmath_<fn>_a<level>" and its terminating NUL.
template <Function Fn, Level L>
constexpr auto report_name() {
    constexpr std::string_view prefix = "vecmath_", fn = kFunctionNames[static_cast<uint32_t>(Fn)];
    std::array<char, prefix.size() + fn.size() + 4> name{};
    size_t at = 0;
    for (char c : prefix) name[at++] = c;
    for (char c : fn) name[at++] = c;
    name[at++] = '_';
    name[at++] = 'a';
    name[at] = static_cast<char>('0' + static_cast<uint32_t>(L));
    return name;
}

template <Function Fn, Level L>
struct KernelLevel {
    static constexpr uint32_t record = static_cast<uint32_t>(Fn), level = static_cast<uint32_t>(L);
    static constexpr uint32_t unit_block = kLevelBlocks[record][level].unit;
    static constexpr int32_t strided_block = kLevelBlocks[record][level].strided;
    // Writable, as the reporter's interface has it; the kernels never write it.
    static inline auto name = report_name<Fn, L>();
};

}  // namespace vecmath
