/* Trigonometric family: cos, sin and tan, each with its own kernels and special-value routine at
 * every level. */
#ifndef VECMATH_KERNELS_TRIG_H
#define VECMATH_KERNELS_TRIG_H

#ifdef __cplusplus
extern "C" {
#endif

#define VECMATH_TRIG_LEVEL(fn, level) VECMATH_DECLARE_KERNELS(fn, level) \
    VECMATH_DECLARE_SPECIAL(fn, level)

VECMATH_TRIG_LEVEL(cos, 0)
VECMATH_TRIG_LEVEL(cos, 1)
VECMATH_TRIG_LEVEL(cos, 2)
VECMATH_TRIG_LEVEL(sin, 0)
VECMATH_TRIG_LEVEL(sin, 1)
VECMATH_TRIG_LEVEL(sin, 2)
VECMATH_TRIG_LEVEL(tan, 0)
VECMATH_TRIG_LEVEL(tan, 1)
VECMATH_TRIG_LEVEL(tan, 2)

#undef VECMATH_TRIG_LEVEL

#ifdef __cplusplus
}
#endif

#endif
