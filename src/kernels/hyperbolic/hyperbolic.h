/* Hyperbolic functions: cosh and sinh have a special-value routine per level, tanh one routine,
 * tanh_f32_special, shared by its three levels. */
#ifndef VECMATH_KERNELS_HYPERBOLIC_H
#define VECMATH_KERNELS_HYPERBOLIC_H

#ifdef __cplusplus
extern "C" {
#endif

VECMATH_DECLARE_KERNELS(cosh, 0)
VECMATH_DECLARE_KERNELS(cosh, 1)
VECMATH_DECLARE_KERNELS(cosh, 2)
VECMATH_DECLARE_SPECIAL(cosh, 0)
VECMATH_DECLARE_SPECIAL(cosh, 1)
VECMATH_DECLARE_SPECIAL(cosh, 2)
VECMATH_DECLARE_KERNELS(sinh, 0)
VECMATH_DECLARE_KERNELS(sinh, 1)
VECMATH_DECLARE_KERNELS(sinh, 2)
VECMATH_DECLARE_SPECIAL(sinh, 0)
VECMATH_DECLARE_SPECIAL(sinh, 1)
VECMATH_DECLARE_SPECIAL(sinh, 2)
VECMATH_DECLARE_KERNELS(tanh, 0)
VECMATH_DECLARE_KERNELS(tanh, 1)
VECMATH_DECLARE_KERNELS(tanh, 2)
int32_t tanh_f32_special(const float* in, float* out);

#ifdef __cplusplus
}
#endif

#endif
