/* Inverse hyperbolic functions: acosh and atanh have a special-value routine per level, the three
 * levels of asinh share one. */
#ifndef VECMATH_KERNELS_INVHYP_H
#define VECMATH_KERNELS_INVHYP_H

#ifdef __cplusplus
extern "C" {
#endif

VECMATH_DECLARE_KERNELS(acosh, 0)
VECMATH_DECLARE_KERNELS(acosh, 1)
VECMATH_DECLARE_KERNELS(acosh, 2)
VECMATH_DECLARE_SPECIAL(acosh, 0)
VECMATH_DECLARE_SPECIAL(acosh, 1)
VECMATH_DECLARE_SPECIAL(acosh, 2)
VECMATH_DECLARE_KERNELS(asinh, 0)
VECMATH_DECLARE_KERNELS(asinh, 1)
VECMATH_DECLARE_KERNELS(asinh, 2)
int32_t asinh_f32_special(const float* in, float* out);
VECMATH_DECLARE_KERNELS(atanh, 0)
VECMATH_DECLARE_KERNELS(atanh, 1)
VECMATH_DECLARE_KERNELS(atanh, 2)
VECMATH_DECLARE_SPECIAL(atanh, 0)
VECMATH_DECLARE_SPECIAL(atanh, 1)
VECMATH_DECLARE_SPECIAL(atanh, 2)

#ifdef __cplusplus
}
#endif

#endif
