/* Inverse trigonometric functions: asin and acos with a special-value routine at every level,
 * atan with one at levels 2 and 1 (level 0 has no special lanes). */
#ifndef VECMATH_KERNELS_INVTRIG_H
#define VECMATH_KERNELS_INVTRIG_H

#ifdef __cplusplus
extern "C" {
#endif

VECMATH_DECLARE_KERNELS(asin, 0)
VECMATH_DECLARE_KERNELS(asin, 1)
VECMATH_DECLARE_KERNELS(asin, 2)
VECMATH_DECLARE_SPECIAL(asin, 0)
VECMATH_DECLARE_SPECIAL(asin, 1)
VECMATH_DECLARE_SPECIAL(asin, 2)
VECMATH_DECLARE_KERNELS(acos, 0)
VECMATH_DECLARE_KERNELS(acos, 1)
VECMATH_DECLARE_KERNELS(acos, 2)
VECMATH_DECLARE_SPECIAL(acos, 0)
VECMATH_DECLARE_SPECIAL(acos, 1)
VECMATH_DECLARE_SPECIAL(acos, 2)
VECMATH_DECLARE_KERNELS(atan, 0)
VECMATH_DECLARE_KERNELS(atan, 1)
VECMATH_DECLARE_KERNELS(atan, 2)
VECMATH_DECLARE_SPECIAL(atan, 1)
VECMATH_DECLARE_SPECIAL(atan, 2)

#ifdef __cplusplus
}
#endif

#endif
