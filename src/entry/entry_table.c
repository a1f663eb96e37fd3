/* The entry table, filled when the library is loaded (static data, relocated by the loader, so
 * no call can ever see it half-filled), and the address list of the 1320 entry points. */
#include <stddef.h>

#include "entry/functions.h"
#include "entry_table.h"
#include "kernels/kernels.h"

#define KERNELS(level0, level1, level2) \
    { { (void*)(level0), (void*)(level1), (void*)(level2), NULL, NULL } }
#define EVERY_LEVEL(kernel) KERNELS(kernel, kernel, kernel)
#define STRIDED(record) (VECMATH_STRIDED_BASE + (record))

/* An exact function has one kernel, which serves all three levels. */
#define EXACT(fn) [fn##_record] = EVERY_LEVEL(fn##_f32_a1), \
    [STRIDED(fn##_record)] = EVERY_LEVEL(fn##_f32_a1_strided)

#define RECORD_NUMBER(fn) fn##_record,
enum { VECMATH_FUNCTIONS(RECORD_NUMBER) };

/* A function with its own kernel at every level: words 0, 1, 2 are levels 0, 1, 2. */
#define LEVELS(fn) [fn##_record] = KERNELS(fn##_f32_a0, fn##_f32_a1, fn##_f32_a2), \
    [STRIDED(fn##_record)] = KERNELS(fn##_f32_a0_strided, fn##_f32_a1_strided, \
                                     fn##_f32_a2_strided)

vecmath_entry_record vecmath_entry_records[VECMATH_RECORD_COUNT] = {
    [0 ... VECMATH_RECORD_COUNT - 1] = EVERY_LEVEL(vecmath_unavailable_kernel),
    EXACT(ceil),
    EXACT(floor),
    EXACT(frac),
    EXACT(nearbyint),
    /* rint's level-0 copy behaves exactly like level 1; level 2 takes the level-1 kernel. */
    [rint_record] = KERNELS(rint_f32_a0, rint_f32_a1, rint_f32_a1),
    [STRIDED(rint_record)] = KERNELS(rint_f32_a0_strided, rint_f32_a1_strided,
                                     rint_f32_a1_strided),
    EXACT(round),
    EXACT(trunc),
    EXACT(maskadd),
    LEVELS(inv),
    LEVELS(sqrt),
    /* invsqrt has levels 1 and 0; the fast level takes the level-0 kernel (one Newton step, far
     * inside the fast level's error bound and cheaper than level 1). */
    [invsqrt_record] = KERNELS(invsqrt_f32_a0, invsqrt_f32_a1, invsqrt_f32_a0),
    [STRIDED(invsqrt_record)] = KERNELS(invsqrt_f32_a0_strided, invsqrt_f32_a1_strided,
                                        invsqrt_f32_a0_strided),
    LEVELS(cbrt),
    LEVELS(invcbrt),
    LEVELS(exp),
    LEVELS(ln),
    LEVELS(log10),
    LEVELS(cos),
    LEVELS(sin),
    LEVELS(tan),
    LEVELS(acos),
    LEVELS(asin),
    LEVELS(atan),
    LEVELS(cosh),
    LEVELS(sinh),
    LEVELS(tanh),
    LEVELS(erf),
    LEVELS(erfc),
    LEVELS(acosh),
    LEVELS(asinh),
    LEVELS(atanh),
    LEVELS(exp2),
    LEVELS(exp10),
    LEVELS(expm1),
    LEVELS(log2),
    LEVELS(log1p),
};

#define ADDRESSES(record, prefix, suffix) \
    (void*)prefix##_a0##suffix, (void*)prefix##_a1##suffix, (void*)prefix##_a2##suffix,
#define ENTRY_PLAIN ADDRESSES
#define ENTRY_FIFTH_ONE ADDRESSES
#define ENTRY_VALUE8 ADDRESSES
#define ENTRY_VALUE16 ADDRESSES
#define ENTRY_VALUE8_STRIDED ADDRESSES
#define ENTRY_VALUE16_STRIDED ADDRESSES

static void* const entry_points[VECMATH_ENTRY_POINT_COUNT] = {
#include "entry_list.inc"
};

void* vecmath_entry_point(uint32_t j) {
    return j < VECMATH_ENTRY_POINT_COUNT ? entry_points[j] : NULL;
}

vecmath_entry_record* vecmath_entry_table(void) { return vecmath_entry_records; }

/* One aligned 64-bit load, so a concurrent rewrite of the word is seen whole or not at all. */
typedef void (*unit_kernel)(uint32_t n, const float* a, float* r);
unit_kernel vecmath_unit_kernel_word(uint32_t record, uint32_t level) {
    return (unit_kernel)__atomic_load_n(&vecmath_entry_records[record].word[level], __ATOMIC_RELAXED);
}
