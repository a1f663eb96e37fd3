// What the frame needs to know of one kernel level besides its formula: the function's entry
// record, the level, the block sizes, and the FunctionName the reports carry, made from the
// record list as "vecmath_<fn>_a<level>".
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "entry/functions.h"

namespace vecmath {

enum class Function : uint32_t {
#define VECMATH_FUNCTION_ENUMERATOR(fn) fn,
    VECMATH_FUNCTIONS(VECMATH_FUNCTION_ENUMERATOR)
#undef VECMATH_FUNCTION_ENUMERATOR
};

inline constexpr std::string_view kFunctionNames[] = {
#define VECMATH_FUNCTION_NAME(fn) #fn,
    VECMATH_FUNCTIONS(VECMATH_FUNCTION_NAME)
#undef VECMATH_FUNCTION_NAME
};

// "vecmath_<fn>_a<level>" and its terminating NUL.
template <Function Fn, uint32_t Level>
constexpr auto report_name() {
    constexpr std::string_view prefix = "vecmath_", fn = kFunctionNames[static_cast<uint32_t>(Fn)];
    std::array<char, prefix.size() + fn.size() + 4> name{};
    size_t at = 0;
    for (char c : prefix) name[at++] = c;
    for (char c : fn) name[at++] = c;
    name[at++] = '_';
    name[at++] = 'a';
    name[at] = static_cast<char>('0' + Level);
    return name;
}

template <Function Fn, uint32_t Level, uint32_t UnitBlock, int32_t StridedBlock>
struct KernelLevel {
    static constexpr uint32_t record = static_cast<uint32_t>(Fn), level = Level;
    static constexpr uint32_t unit_block = UnitBlock;
    static constexpr int32_t strided_block = StridedBlock;
    // Writable, as the reporter's interface has it; the kernels never write it.
    static inline auto name = report_name<Fn, Level>();
};

}  // namespace vecmath
