/* Rounding family: exact, one kernel pair serves every level (rint has a level-0 copy). */
#ifndef VECMATH_KERNELS_ROUNDING_H
#define VECMATH_KERNELS_ROUNDING_H

#ifdef __cplusplus
extern "C" {
#endif

VECMATH_DECLARE_KERNELS(ceil, 1)
VECMATH_DECLARE_KERNELS(floor, 1)
VECMATH_DECLARE_KERNELS(frac, 1)
VECMATH_DECLARE_SPECIAL(frac, 1)
VECMATH_DECLARE_KERNELS(nearbyint, 1)
VECMATH_DECLARE_KERNELS(rint, 1)
VECMATH_DECLARE_KERNELS(rint, 0)
VECMATH_DECLARE_KERNELS(round, 1)
VECMATH_DECLARE_KERNELS(trunc, 1)
VECMATH_DECLARE_KERNELS(maskadd, 1)

#ifdef __cplusplus
}
#endif

#endif
