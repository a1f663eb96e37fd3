// Loops the benchmark measures next to the library, each built with its own compiler flags.
#pragma once

#include <cstdint>
#include <string_view>

namespace vecmath::bench {

using Loop = void (*)(uint32_t n, const float* a, float* r);
struct NamedLoop {
    const char* name;
    Loop loop;
};

// r[i] = f(a[i]) through the C library's scalar function; every function has one.
Loop scalar_loop(std::string_view function);
// The compiler's own vectorised loop, for 1/x, sqrt(x) and 1/sqrt(x); nullptr for the others.
Loop compiler_loop(std::string_view function);

}  // namespace vecmath::bench
