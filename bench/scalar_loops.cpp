// The plain loop a user would write around the C library's scalar function, built without
// vectorisation (-O2 -fno-tree-vectorize) so that each element costs one scalar evaluation.
#include "loops.h"

#include <cmath>

namespace vecmath::bench {
namespace {

#define SCALAR_LOOP(name, expression)                                \
    void name##_loop(uint32_t n, const float* a, float* r) {         \
        using T = float;                                             \
        for (uint32_t i = 0; i < n; ++i) {                           \
            const float x = a[i];                                    \
            r[i] = (expression);                                     \
        }                                                            \
    }
#include "scalar_loops.inc"
#undef SCALAR_LOOP

}  // namespace

Loop scalar_loop(std::string_view function) {
    static const NamedLoop loops[] = {
#define SCALAR_LOOP(name, expression) {#name, name##_loop},
#include "scalar_loops.inc"
#undef SCALAR_LOOP
    };
    for (const NamedLoop& l : loops)
        if (function == l.name) return l.loop;
    return nullptr;
}

}  // namespace vecmath::bench
