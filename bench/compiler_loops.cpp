// What the compiler makes of the obvious loop when allowed AVX2 and FMA (-O3 -mavx2 -mfma
// -fno-math-errno): vector division and square root instructions, correctly rounded.
#include "loops.h"

#include <cmath>

namespace vecmath::bench {
namespace {

void inv_loop(uint32_t n, const float* a, float* r) {
    for (uint32_t i = 0; i < n; ++i) r[i] = 1.0f / a[i];
}
void sqrt_loop(uint32_t n, const float* a, float* r) {
    for (uint32_t i = 0; i < n; ++i) r[i] = std::sqrt(a[i]);
}
void invsqrt_loop(uint32_t n, const float* a, float* r) {
    for (uint32_t i = 0; i < n; ++i) r[i] = 1.0f / std::sqrt(a[i]);
}

}  // namespace

Loop compiler_loop(std::string_view function) {
    static const NamedLoop loops[] = {{"inv", inv_loop}, {"sqrt", sqrt_loop}, {"invsqrt", invsqrt_loop}};
    for (const NamedLoop& l : loops)
        if (function == l.name) return l.loop;
    return nullptr;
}

}  // namespace vecmath::bench
