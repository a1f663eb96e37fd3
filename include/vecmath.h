/* vecmath: vectorised elementwise single-precision math functions for x86-64 (AVX2, FMA3).
 *
 * Every function exists at three accuracy levels: _a1 accurate, _a0 balanced, _a2 fast.
 * Unit-stride form:  vecmath_<fn>_a<L>(n, a, r)                  r[i] = fn(a[i]), i < n
 * Strided form:      vecmath_<fn>_a<L>_strided(n, a, inca, r, incr)
 *                                                  r[i*incr] = fn(a[i*inca]), 0 <= i < n
 * Results do not depend on the caller's rounding mode or exception masks; the floating-point
 * exception flags a call raises are added to the caller's MXCSR. Elements whose result is an
 * error (domain, pole, overflow, underflow) are reported, in element order, to the calling
 * thread's report handler. */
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

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Mode word (per calling thread) ------------------------------------------------------ */

#define VECMATH_MODE_DENORMAL_MASK 0x003C0000u /* field value 0xA: flush subnormals to zero */
#define VECMATH_MODE_FTZDAZ 0x00280000u
#define VECMATH_MODE_ERRMODE_MASK 0x0000FF00u
#define VECMATH_MODE_QUIET_RANGE 0x00002000u /* exp: out-of-range results without a report */

VECMATH_API uint32_t vecmath_mode(void);
/* Sets the calling thread's mode word; returns the previous one. */
VECMATH_API uint32_t vecmath_set_mode(uint32_t mode);

/* ---- Error reports (per calling thread) -------------------------------------------------- */

#define VECMATH_STATUS_OK 0
#define VECMATH_STATUS_DOMAIN 1      /* argument outside the domain; result NaN */
#define VECMATH_STATUS_SINGULARITY 2 /* pole; result infinite */
#define VECMATH_STATUS_OVERFLOW 3
#define VECMATH_STATUS_UNDERFLOW 4
#define VECMATH_STATUS_UNAVAILABLE 5 /* the entry point has no function in this build */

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
} vecmath_report;

/* Called once per reported element, on the calling thread, in element order. r[element * incr]
 * holds the element's result; the handler may overwrite it, and what it leaves there is the final
 * result. Changes the handler makes to the floating-point control state (rounding, exception
 * masks, flush-to-zero) end when it returns. docs/usage.md tells what else it may do. */
typedef void (*vecmath_report_handler)(const vecmath_report* report, void* user);

/* Installs the calling thread's handler; NULL removes it. */
VECMATH_API void vecmath_set_report_handler(vecmath_report_handler handler, void* user);

/* ---- Entry layer ------------------------------------------------------------------------- */

/* Record k holds the kernels of levels 0, 1, 2 in words 0, 1, 2 (words 3 and 4 are reserved).
 * Records 0..231 are unit-stride forms, record 232 + k is the strided form of record k. */
typedef struct vecmath_entry_record {
    void* word[5];
} vecmath_entry_record;

#define VECMATH_RECORD_COUNT 440
#define VECMATH_ENTRY_POINT_COUNT 1320

/* Address of entry point j (record j / 3, level j % 3); NULL for j >= 1320. */
VECMATH_API void* vecmath_entry_point(uint32_t j);
/* The 440 records. Rewriting a word redirects the calls that start afterwards. */
VECMATH_API vecmath_entry_record* vecmath_entry_table(void);

/* By-value arguments of records 198/430 (8 bytes) and 199/431 (16 bytes). */
typedef struct vecmath_value8 {
    uint64_t bits;
} vecmath_value8;
typedef struct vecmath_value16 {
    uint64_t bits[2];
} vecmath_value16;

/* ---- Functions --------------------------------------------------------------------------- */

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

VECMATH_DECLARE_FUNCTION(ceil)      /* record 0 */
VECMATH_DECLARE_FUNCTION(floor)     /* 1 */
VECMATH_DECLARE_FUNCTION(frac)      /* 2: x - trunc(x), sign of x */
VECMATH_DECLARE_FUNCTION(nearbyint) /* 3: nearest-even, no inexact flag */
VECMATH_DECLARE_FUNCTION(rint)      /* 4: nearest-even, inexact flag */
VECMATH_DECLARE_FUNCTION(round)     /* 5: half away from zero */
VECMATH_DECLARE_FUNCTION(trunc)     /* 6 */
VECMATH_DECLARE_FUNCTION(maskadd)   /* 7: |x| + 0 (sign cleared, NaN quieted) */
VECMATH_DECLARE_FUNCTION(inv)       /* 8: 1/x */
VECMATH_DECLARE_FUNCTION(sqrt)      /* 9 */
VECMATH_DECLARE_FUNCTION(invsqrt)   /* 10: 1/sqrt(x) */
VECMATH_DECLARE_FUNCTION(cbrt)      /* 11 */
VECMATH_DECLARE_FUNCTION(invcbrt)   /* 12: 1/cbrt(x) */
VECMATH_DECLARE_FUNCTION(exp)       /* 13 */
VECMATH_DECLARE_FUNCTION(ln)        /* 14 */
VECMATH_DECLARE_FUNCTION(log10)     /* 15 */
VECMATH_DECLARE_FUNCTION(cos)       /* 16 */
VECMATH_DECLARE_FUNCTION(sin)       /* 17 */
VECMATH_DECLARE_FUNCTION(tan)       /* 18 */
VECMATH_DECLARE_FUNCTION(acos)      /* 19 */
VECMATH_DECLARE_FUNCTION(acosh)     /* 20 */
VECMATH_DECLARE_FUNCTION(asin)      /* 21 */
VECMATH_DECLARE_FUNCTION(asinh)     /* 22 */
VECMATH_DECLARE_FUNCTION(atan)      /* 23 */
VECMATH_DECLARE_FUNCTION(atanh)     /* 24 */
VECMATH_DECLARE_FUNCTION(cosh)      /* 25 */
VECMATH_DECLARE_FUNCTION(sinh)      /* 26 */
VECMATH_DECLARE_FUNCTION(tanh)      /* 27 */
VECMATH_DECLARE_FUNCTION(erf)       /* 28 */
VECMATH_DECLARE_FUNCTION(erfc)      /* 29 */

#include "vecmath_records.h"

#ifdef __cplusplus
}
#endif

#endif
