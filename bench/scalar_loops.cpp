// The plain loop a user would write around the C library's scalar function, built without
// vectorisation (-O2 -fno-tree-vectorize) so that each element costs one scalar evaluation.
#include "loops.h"

#include <cmath>

namespace vecmath::bench {
namespace {

#define SCALAR_LOOP(name, expression)                                \
    void name##_loop(uint32_t n, const float* a, float* r) {         \
        for (uint32_t i = 0; i < n; ++i) {                           \
            const float x = a[i];                                    \
            r[i] = (expression);                                     \
        }                                                            \
    }

SCALAR_LOOP(ceil, std::ceil(x))
SCALAR_LOOP(floor, std::floor(x))
SCALAR_LOOP(frac, std::isinf(x) ? std::copysign(0.0f, x) : std::copysign(x - std::trunc(x), x))
SCALAR_LOOP(nearbyint, std::nearbyint(x))
SCALAR_LOOP(rint, std::rint(x))
SCALAR_LOOP(round, std::round(x))
SCALAR_LOOP(trunc, std::trunc(x))
SCALAR_LOOP(maskadd, std::fabs(x) + 0.0f)
SCALAR_LOOP(inv, 1.0f / x)
SCALAR_LOOP(sqrt, std::sqrt(x))
SCALAR_LOOP(invsqrt, 1.0f / std::sqrt(x))
SCALAR_LOOP(cbrt, std::cbrt(x))
SCALAR_LOOP(invcbrt, 1.0f / std::cbrt(x))
SCALAR_LOOP(exp, std::exp(x))
SCALAR_LOOP(ln, std::log(x))
SCALAR_LOOP(log10, std::log10(x))
SCALAR_LOOP(cos, std::cos(x))
SCALAR_LOOP(sin, std::sin(x))
SCALAR_LOOP(tan, std::tan(x))
SCALAR_LOOP(acosh, std::acosh(x))
SCALAR_LOOP(asinh, std::asinh(x))
SCALAR_LOOP(atanh, std::atanh(x))

}  // namespace

Loop scalar_loop(std::string_view function) {
    static const NamedLoop loops[] = {
        {"ceil", ceil_loop},   {"floor", floor_loop},     {"frac", frac_loop}, {"nearbyint", nearbyint_loop},
        {"rint", rint_loop},   {"round", round_loop},     {"trunc", trunc_loop}, {"maskadd", maskadd_loop},
        {"inv", inv_loop},     {"sqrt", sqrt_loop},       {"invsqrt", invsqrt_loop}, {"cbrt", cbrt_loop},
        {"invcbrt", invcbrt_loop}, {"exp", exp_loop},     {"ln", ln_loop}, {"log10", log10_loop},
        {"cos", cos_loop},     {"sin", sin_loop},         {"tan", tan_loop},
        {"acosh", acosh_loop}, {"asinh", asinh_loop}, {"atanh", atanh_loop},
    };
    for (const NamedLoop& l : loops)
        if (function == l.name) return l.loop;
    return nullptr;
}

}  // namespace vecmath::bench
