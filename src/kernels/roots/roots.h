/* Reciprocal and root family: inv, sqrt, invsqrt (levels 1 and 0), cbrt, invcbrt. */
#ifndef VECMATH_KERNELS_ROOTS_H
#define VECMATH_KERNELS_ROOTS_H

#ifdef __cplusplus
extern "C" {
#endif

/* Expands to both the kernel declarations and the special-value routine declaration of one
   function at one level, so every pair listed below gets the two together. */
#define VECMATH_ROOTS_LEVEL(fn, level) VECMATH_DECLARE_KERNELS(fn, level) \
    VECMATH_DECLARE_SPECIAL(fn, level)

/* One line per function and level: invsqrt is listed at levels 1 and 0 only, the other four
   functions at levels 2, 1 and 0. */
VECMATH_ROOTS_LEVEL(inv, 2)
VECMATH_ROOTS_LEVEL(inv, 1)
VECMATH_ROOTS_LEVEL(inv, 0)
VECMATH_ROOTS_LEVEL(sqrt, 2)
VECMATH_ROOTS_LEVEL(sqrt, 1)
VECMATH_ROOTS_LEVEL(sqrt, 0)
VECMATH_ROOTS_LEVEL(invsqrt, 1)
VECMATH_ROOTS_LEVEL(invsqrt, 0)
VECMATH_ROOTS_LEVEL(cbrt, 2)
VECMATH_ROOTS_LEVEL(cbrt, 1)
VECMATH_ROOTS_LEVEL(cbrt, 0)
VECMATH_ROOTS_LEVEL(invcbrt, 2)
VECMATH_ROOTS_LEVEL(invcbrt, 1)
VECMATH_ROOTS_LEVEL(invcbrt, 0)

#undef VECMATH_ROOTS_LEVEL

#ifdef __cplusplus
}
#endif

#endif
