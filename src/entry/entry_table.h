/* The entry table as the rest of the library sees it: the strided kernels read their
 * unit-stride twin from it (the stride-1 shortcut), so a rewritten word redirects both paths. */
#ifndef VECMATH_ENTRY_TABLE_H
#define VECMATH_ENTRY_TABLE_H

#include "vecmath_records.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Record r starts 40 * r bytes into the table; word L holds the kernel of accuracy level L. */
extern vecmath_entry_record vecmath_entry_records[VECMATH_RECORD_COUNT];

/* The kernel of every word that has no function in this build. */
void vecmath_unavailable_kernel(void);

#ifdef __cplusplus
}

namespace vecmath {

using UnitKernel = void (*)(uint32_t n, const float* a, float* r);

// One aligned 64-bit load per call, so a concurrent rewrite is seen whole or not at all.
inline UnitKernel unit_kernel_word(uint32_t record, uint32_t level) {
    return reinterpret_cast<UnitKernel>(
        __atomic_load_n(&vecmath_entry_records[record].word[level], __ATOMIC_RELAXED));
}

}  // namespace vecmath
#endif

#endif
