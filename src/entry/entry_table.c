/* The entry table, filled when the library is loaded (static data, relocated by the loader, so
 * no call can ever see it half-filled), and the address list of the 1320 entry points. */
#include <stddef.h>

#include "entry_table.h"
#include "kernels/kernels.h"

#define KERNELS(level0, level1, level2) \
    { { (void*)(level0), (void*)(level1), (void*)(level2), NULL, NULL } }

vecmath_entry_record vecmath_entry_records[VECMATH_RECORD_COUNT] = {
    [0 ... VECMATH_RECORD_COUNT - 1] = KERNELS(vecmath_unavailable_kernel, vecmath_unavailable_kernel,
                                               vecmath_unavailable_kernel),
#include "entry_words.inc"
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
