/* Declarations of the kernels and special-value routines, named after their function and
 * accuracy level: <fn>_f32_a<L> (n, a, r), <fn>_f32_a<L>_strided (n, a, inca, r, incr) and
 * <fn>_f32_a<L>_special (in, out) -> status. Internal to the library; the public surface is the
 * entry layer. */
#ifndef VECMATH_KERNELS_H
#define VECMATH_KERNELS_H

#include <stdint.h>

/* Family headers declare their kernels with these, inside extern "C". */
#define VECMATH_DECLARE_KERNELS(fn, level)                                              \
    void fn##_f32_a##level(uint32_t n, const float* a, float* r);                       \
    void fn##_f32_a##level##_strided(int32_t n, const float* a, int32_t inca, float* r, \
                                     int32_t incr);
#define VECMATH_DECLARE_SPECIAL(fn, level) \
    int32_t fn##_f32_a##level##_special(const float* in, float* out);

/* One header per function family. */
#include "kernels/erf/erf.h"
#include "kernels/explog/explog.h"
#include "kernels/invtrig/invtrig.h"
#include "kernels/hyperbolic/hyperbolic.h"
#include "kernels/invhyp/invhyp.h"
#include "kernels/roots/roots.h"
#include "kernels/rounding/rounding.h"
#include "kernels/trig/trig.h"

#endif
