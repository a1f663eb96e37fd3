/* Error functions. erf is finished in the vector formula at every level and has no special-value
 * routine; every level of erfc has one. */
#ifndef VECMATH_KERNELS_ERF_H
#define VECMATH_KERNELS_ERF_H

#ifdef __cplusplus
extern "C" {
#endif

VECMATH_DECLARE_KERNELS(erf, 0)
VECMATH_DECLARE_KERNELS(erf, 1)
VECMATH_DECLARE_KERNELS(erf, 2)
VECMATH_DECLARE_KERNELS(erfc, 0)
VECMATH_DECLARE_KERNELS(erfc, 1)
VECMATH_DECLARE_KERNELS(erfc, 2)
VECMATH_DECLARE_SPECIAL(erfc, 0)
VECMATH_DECLARE_SPECIAL(erfc, 1)
VECMATH_DECLARE_SPECIAL(erfc, 2)

#ifdef __cplusplus
}
#endif

#endif
