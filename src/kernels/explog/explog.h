/* Exponential and logarithms: every level has its own kernels and special-value routine. */
#ifndef VECMATH_KERNELS_EXPLOG_H
#define VECMATH_KERNELS_EXPLOG_H

#ifdef __cplusplus
extern "C" {
#endif

VECMATH_DECLARE_KERNELS(exp, 0)
VECMATH_DECLARE_KERNELS(exp, 1)
VECMATH_DECLARE_KERNELS(exp, 2)
VECMATH_DECLARE_SPECIAL(exp, 0)
VECMATH_DECLARE_SPECIAL(exp, 1)
VECMATH_DECLARE_SPECIAL(exp, 2)

#ifdef __cplusplus
}
#endif

#endif
