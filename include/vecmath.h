/* vecmath: vectorised elementwise single-precision math functions for x86-64 (AVX2, FMA3).
 *
 * Every function has a unit-stride and a strided form, each at three accuracy levels:
 *   vecmath_<fn>_a<L>(n, a, r)                       r[i] = fn(a[i]),             0 <= i < n
 *   vecmath_<fn>_a<L>_strided(n, a, inca, r, incr)   r[i*incr] = fn(a[i*inca]),   0 <= i < n
 * The count is uint32_t in the unit-stride form and int32_t in the strided form (n <= 0 does
 * nothing). A negative int passed as the unit-stride count converts silently to about 2^32 and
 * the call runs far past the arrays: check a count computed at run time (if (n > 0) ...), or use
 * vecmath.hpp, whose size_t counts are checked. Strides count elements and may be negative or
 * zero. r == a (with equal strides)
 * computes in place with the same results; any other overlap of a and r is not supported.
 *
 * Results do not depend on the caller's rounding mode or exception masks; the floating-point
 * exception flags a call raises are added to the caller's MXCSR. Elements whose result is an
 * error (domain, pole, overflow, underflow) are reported, in element order, to the calling
 * thread's report handler, and their status codes collect in the thread's status mask.
 *
 * The processor must have AVX2, FMA3, BMI1, BMI2 and POPCNT: test vecmath_cpu_supported() before
 * the first call. docs/usage.md explains all of this at length; docs/functions.md gives every
 * function's domain, special values, reports and measured accuracy.
 *
 * The numbered records (vecmath_record<k>_a<L>) and the entry table are declared in the opt-in
 * header vecmath_records.h. */
#ifndef VECMATH_H
#define VECMATH_H

#include <stdint.h>

#if defined(_WIN32)
#  if defined(VECMATH_BUILDING)
#    define VECMATH_API __declspec(dllexport)
#  else
#    define VECMATH_API
#  endif
#else
#  define VECMATH_API __attribute__((visibility("default")))
#endif

#define VECMATH_VERSION_MAJOR 1
#define VECMATH_VERSION_MINOR 1
#define VECMATH_VERSION_PATCH 0
/* One number: major * 10000 + minor * 100 + patch. */
#define VECMATH_VERSION \
    (VECMATH_VERSION_MAJOR * 10000 + VECMATH_VERSION_MINOR * 100 + VECMATH_VERSION_PATCH)

#ifdef __cplusplus
extern "C" {
#endif

/* The version of the library the program runs with, encoded as VECMATH_VERSION. It may be newer
 * than the header the program was compiled with, but never of another major version. */
VECMATH_API uint32_t vecmath_version(void);

/* ---- Processor check --------------------------------------------------------------------- */

/* 1 when the processor has AVX, AVX2, FMA3, BMI1, BMI2 and POPCNT and the operating system saves
 * the 256-bit registers (OSXSAVE, and XCR0 with the SSE and AVX state bits), else 0. Every other
 * function of the library executes those instructions, so on a processor without them the first
 * call ends the program with an illegal-instruction fault. This function and vecmath_version use
 * baseline x86-64 instructions only, and loading the library runs none of its code: call it once
 * at start-up and take another path, or stop with a message, when it returns 0. */
VECMATH_API int vecmath_cpu_supported(void);

/* ---- Accuracy levels --------------------------------------------------------------------- */

/* The digit L of a name's suffix _a<L> is the level's word in the entry table, not a rank:
 *   _a1  accurate  error at most 1 ULP (unit in the last place of the correctly rounded result)
 *   _a0  balanced  error at most 4 ULP, faster
 *   _a2  fast      relative error at most 2^-11, fastest. Kernels built on the processor's
 *                  approximate reciprocal instructions may return different bits on processors
 *                  of different makers, always within the bound.
 * The exact functions (ceil, floor, frac, nearbyint, rint, round, trunc, maskadd) return the same
 * bits at every level. A level that departs from its bound on some interval of inputs is listed
 * with the interval in docs/functions.md. */
#define VECMATH_LEVEL_BALANCED 0
#define VECMATH_LEVEL_ACCURATE 1
#define VECMATH_LEVEL_FAST 2

/* ---- Mode word (per calling thread) ------------------------------------------------------ */

#define VECMATH_MODE_DENORMAL_MASK 0x003C0000u /* field value 0xA: flush subnormals to zero */
#define VECMATH_MODE_FTZDAZ 0x00280000u
#define VECMATH_MODE_ERRMODE_MASK 0x0000FF00u
#define VECMATH_MODE_QUIET_RANGE 0x00002000u /* exp: out-of-range results without a report */

VECMATH_API uint32_t vecmath_mode(void);
/* Sets the calling thread's mode word; returns the previous one. */
VECMATH_API uint32_t vecmath_set_mode(uint32_t mode);

/* ---- Error reports (per calling thread) -------------------------------------------------- */

/* Status codes: the status field of a report. */
#define VECMATH_STATUS_OK 0
#define VECMATH_STATUS_DOMAIN 1      /* argument outside the domain; result NaN */
#define VECMATH_STATUS_SINGULARITY 2 /* pole; result infinite */
#define VECMATH_STATUS_OVERFLOW 3
#define VECMATH_STATUS_UNDERFLOW 4
#define VECMATH_STATUS_UNAVAILABLE 5 /* the entry point has no function in this build */

/* Status masks: vecmath_status() returns bit VECMATH_STATUS_MASK(code) for every code seen. Test
 * the mask with these, not with the codes: s & VECMATH_STATUS_DOMAIN would test bit 0. */
#define VECMATH_STATUS_MASK(code) (1u << (code))
#define VECMATH_STATUS_DOMAIN_MASK VECMATH_STATUS_MASK(VECMATH_STATUS_DOMAIN)
#define VECMATH_STATUS_SINGULARITY_MASK VECMATH_STATUS_MASK(VECMATH_STATUS_SINGULARITY)
#define VECMATH_STATUS_OVERFLOW_MASK VECMATH_STATUS_MASK(VECMATH_STATUS_OVERFLOW)
#define VECMATH_STATUS_UNDERFLOW_MASK VECMATH_STATUS_MASK(VECMATH_STATUS_UNDERFLOW)
#define VECMATH_STATUS_UNAVAILABLE_MASK VECMATH_STATUS_MASK(VECMATH_STATUS_UNAVAILABLE)

/* Bit (1 << code) for every code reported on this thread since the last clear. */
VECMATH_API uint32_t vecmath_status(void);
/* Returns the status bits and clears them. */
VECMATH_API uint32_t vecmath_clear_status(void);

/* Fields are only ever added at the end. */
typedef struct vecmath_report {
    int32_t status;   /* VECMATH_STATUS_* */
    int32_t index;    /* element number while it fits in 32 bits; INT32_MAX for the elements from
                         2^31 on of a unit-stride call: use `element` */
    const float* a;   /* input array; the element is a[element * inca] */
    int32_t inca;
    float* r;         /* result array; the element is r[element * incr] */
    int32_t incr;
    const char* name; /* the function and level, e.g. "vecmath_ln_a1" */
    int64_t element;  /* element number, not its position in memory; right for every count */
    float input;      /* the element's input value (in an in-place call a[element * inca] already
                         holds the result) */
    /* Functions of two inputs (pow, atan2, hypot): the second input array, its stride and the
     * element's second input value, b[element * incb]. Functions of one input repeat a, inca
     * and input here. */
    const float* b;
    int32_t incb;
    float input_b;
    /* Functions of two results (sincos: r holds the sines, c the cosines): the second result
     * array and its stride; the handler sees both results and may overwrite either. Functions of
     * one result repeat r and incr here. */
    float* c;
    int32_t incc;
} vecmath_report;

/* Called once per reported element, on the calling thread, in element order. r[element * incr]
 * (and c[element * incc] for two results) holds the element's result; the handler may overwrite
 * it, and what it leaves there is the final result. Changes the handler makes to the floating-point control state (rounding, exception
 * masks, flush-to-zero) end when it returns. docs/usage.md tells what else it may do. */
typedef void (*vecmath_report_handler)(const vecmath_report* report, void* user);

/* Installs the calling thread's handler; NULL removes it. */
VECMATH_API void vecmath_set_report_handler(vecmath_report_handler handler, void* user);
/* The calling thread's handler (NULL if none) and, when user is not NULL, its user pointer in
 * *user: what a caller that installs its own handler for a while needs to put back afterwards. */
VECMATH_API vecmath_report_handler vecmath_get_report_handler(void** user);

/* ---- Functions --------------------------------------------------------------------------- */

/* Each line declares six entry points: vecmath_<fn>_a0, _a1, _a2 and their _strided forms.
 * An entry point whose function this build does not provide sets VECMATH_STATUS_UNAVAILABLE
 * and touches nothing; docs/functions.md lists the functions available. */
#define VECMATH_DECLARE_FUNCTION(fn)                                                            \
    VECMATH_API void vecmath_##fn##_a0(uint32_t n, const float* a, float* r);                  \
    VECMATH_API void vecmath_##fn##_a1(uint32_t n, const float* a, float* r);                  \
    VECMATH_API void vecmath_##fn##_a2(uint32_t n, const float* a, float* r);                  \
    VECMATH_API void vecmath_##fn##_a0_strided(int32_t n, const float* a, int32_t inca,        \
                                               float* r, int32_t incr);                        \
    VECMATH_API void vecmath_##fn##_a1_strided(int32_t n, const float* a, int32_t inca,        \
                                               float* r, int32_t incr);                        \
    VECMATH_API void vecmath_##fn##_a2_strided(int32_t n, const float* a, int32_t inca,        \
                                               float* r, int32_t incr);

/* Functions of two inputs: r[i] = fn(a[i], b[i]) (atan2: atan2(a[i], b[i]), a holding y). */
#define VECMATH_DECLARE_TWO_INPUT_FUNCTION(fn)                                                  \
    VECMATH_API void vecmath_##fn##_a0(uint32_t n, const float* a, const float* b, float* r);  \
    VECMATH_API void vecmath_##fn##_a1(uint32_t n, const float* a, const float* b, float* r);  \
    VECMATH_API void vecmath_##fn##_a2(uint32_t n, const float* a, const float* b, float* r);  \
    VECMATH_API void vecmath_##fn##_a0_strided(int32_t n, const float* a, int32_t inca,        \
                                               const float* b, int32_t incb, float* r,         \
                                               int32_t incr);                                  \
    VECMATH_API void vecmath_##fn##_a1_strided(int32_t n, const float* a, int32_t inca,        \
                                               const float* b, int32_t incb, float* r,         \
                                               int32_t incr);                                  \
    VECMATH_API void vecmath_##fn##_a2_strided(int32_t n, const float* a, int32_t inca,        \
                                               const float* b, int32_t incb, float* r,         \
                                               int32_t incr);

/* Functions of two results: s[i] and c[i] from a[i] (sincos: the sine and the cosine). */
#define VECMATH_DECLARE_TWO_RESULT_FUNCTION(fn)                                                 \
    VECMATH_API void vecmath_##fn##_a0(uint32_t n, const float* a, float* s, float* c);        \
    VECMATH_API void vecmath_##fn##_a1(uint32_t n, const float* a, float* s, float* c);        \
    VECMATH_API void vecmath_##fn##_a2(uint32_t n, const float* a, float* s, float* c);        \
    VECMATH_API void vecmath_##fn##_a0_strided(int32_t n, const float* a, int32_t inca,        \
                                               float* s, int32_t incs, float* c, int32_t incc); \
    VECMATH_API void vecmath_##fn##_a1_strided(int32_t n, const float* a, int32_t inca,        \
                                               float* s, int32_t incs, float* c, int32_t incc); \
    VECMATH_API void vecmath_##fn##_a2_strided(int32_t n, const float* a, int32_t inca,        \
                                               float* s, int32_t incs, float* c, int32_t incc);

/* generated by tools/gen/registry.py: begin */
VECMATH_DECLARE_FUNCTION(ceil)              /* smallest integer >= x */
VECMATH_DECLARE_FUNCTION(floor)             /* largest integer <= x */
VECMATH_DECLARE_FUNCTION(frac)              /* x - trunc(x), with the sign of x */
VECMATH_DECLARE_FUNCTION(nearbyint)         /* nearest integer, ties to even; no inexact flag */
VECMATH_DECLARE_FUNCTION(rint)              /* nearest integer, ties to even; inexact flag */
VECMATH_DECLARE_FUNCTION(round)             /* nearest integer, ties away from zero */
VECMATH_DECLARE_FUNCTION(trunc)             /* integer part, toward zero */
VECMATH_DECLARE_FUNCTION(maskadd)           /* |x| + 0: sign cleared, signalling NaNs quieted */
VECMATH_DECLARE_FUNCTION(inv)               /* 1/x */
VECMATH_DECLARE_FUNCTION(sqrt)              /* square root */
VECMATH_DECLARE_FUNCTION(invsqrt)           /* 1/sqrt(x) */
VECMATH_DECLARE_FUNCTION(cbrt)              /* cube root */
VECMATH_DECLARE_FUNCTION(invcbrt)           /* 1/cbrt(x) */
VECMATH_DECLARE_FUNCTION(exp)               /* e^x */
VECMATH_DECLARE_FUNCTION(ln)                /* natural logarithm */
VECMATH_DECLARE_FUNCTION(log10)             /* common logarithm */
VECMATH_DECLARE_FUNCTION(cos)               /* cosine (radians) */
VECMATH_DECLARE_FUNCTION(sin)               /* sine (radians) */
VECMATH_DECLARE_FUNCTION(tan)               /* tangent (radians) */
VECMATH_DECLARE_FUNCTION(acos)              /* arccosine */
VECMATH_DECLARE_FUNCTION(acosh)             /* inverse hyperbolic cosine */
VECMATH_DECLARE_FUNCTION(asin)              /* arcsine */
VECMATH_DECLARE_FUNCTION(asinh)             /* inverse hyperbolic sine */
VECMATH_DECLARE_FUNCTION(atan)              /* arctangent */
VECMATH_DECLARE_FUNCTION(atanh)             /* inverse hyperbolic tangent */
VECMATH_DECLARE_FUNCTION(cosh)              /* hyperbolic cosine */
VECMATH_DECLARE_FUNCTION(sinh)              /* hyperbolic sine */
VECMATH_DECLARE_FUNCTION(tanh)              /* hyperbolic tangent */
VECMATH_DECLARE_FUNCTION(erf)               /* error function */
VECMATH_DECLARE_FUNCTION(erfc)              /* complementary error function, 1 - erf(x) */
VECMATH_DECLARE_FUNCTION(exp2)              /* 2^x */
VECMATH_DECLARE_FUNCTION(exp10)             /* 10^x */
VECMATH_DECLARE_FUNCTION(expm1)             /* e^x - 1 */
VECMATH_DECLARE_FUNCTION(log2)              /* binary logarithm */
VECMATH_DECLARE_FUNCTION(log1p)             /* ln(1 + x) */
VECMATH_DECLARE_TWO_INPUT_FUNCTION(pow)     /* x^y */
VECMATH_DECLARE_TWO_INPUT_FUNCTION(atan2)   /* arctangent of a/b, in the quadrant of (b, a) */
VECMATH_DECLARE_TWO_INPUT_FUNCTION(hypot)   /* sqrt(x^2 + y^2), without spurious overflow or underflow */
VECMATH_DECLARE_TWO_RESULT_FUNCTION(sincos) /* sine and cosine (radians) at once */
/* generated by tools/gen/registry.py: end */

#ifdef __cplusplus
}
#endif

#endif
