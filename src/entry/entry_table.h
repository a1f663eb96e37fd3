/* The entry table as the rest of the library sees it. The strided kernels read their unit-stride
 * twin from it (the stride-1 shortcut, through vecmath_unit_kernel_word), so a rewritten word
 * redirects both paths. */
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
#endif

#endif
