/* Entry points of the records whose third (strided: fourth) argument is a value of 8 or 16 bytes
 * passed by value. Unlike the plain shapes they call the kernel and return. Passing the 16-byte
 * value on from a local copy means the kernel receives storage of this frame: on Windows x64 a
 * 16-byte value travels as the address of a copy, and the kernel may change the copy it was
 * given without reaching the caller's. */
#include "entry_table.h"

typedef void (*Value8Kernel)(uint32_t, const float*, vecmath_value8, float*);
typedef void (*Value16Kernel)(uint32_t, const float*, vecmath_value16, float*);
typedef void (*Value8StridedKernel)(int32_t, const float*, int32_t, vecmath_value8, float*, int32_t);
typedef void (*Value16StridedKernel)(int32_t, const float*, int32_t, vecmath_value16, float*,
                                     int32_t);

static void* entry_word(uint32_t record, uint32_t level) {
    return __atomic_load_n(&vecmath_entry_records[record].word[level], __ATOMIC_RELAXED);
}

/* The empty volatile statement after each call keeps the call a call (not a jump), so the copy
 * lives in this frame for the whole of the kernel's run. */
#define RETURN_AFTER_CALL() __asm__ volatile("")

#define VALUE8_POINT(name, record, level)                                              \
    void name(uint32_t n, const float* a, vecmath_value8 b, float* r) {                \
        ((Value8Kernel)entry_word(record, level))(n, a, b, r);                         \
        RETURN_AFTER_CALL();                                                           \
    }
#define VALUE16_POINT(name, record, level)                                             \
    void name(uint32_t n, const float* a, vecmath_value16 b, float* r) {               \
        vecmath_value16 copy = b;                                                      \
        ((Value16Kernel)entry_word(record, level))(n, a, copy, r);                     \
        RETURN_AFTER_CALL();                                                           \
    }
#define VALUE8_STRIDED_POINT(name, record, level)                                      \
    void name(int32_t n, const float* a, int32_t inca, vecmath_value8 b, float* r,     \
              int32_t incr) {                                                          \
        ((Value8StridedKernel)entry_word(record, level))(n, a, inca, b, r, incr);      \
        RETURN_AFTER_CALL();                                                           \
    }
#define VALUE16_STRIDED_POINT(name, record, level)                                     \
    void name(int32_t n, const float* a, int32_t inca, vecmath_value16 b, float* r,    \
              int32_t incr) {                                                          \
        vecmath_value16 copy = b;                                                      \
        ((Value16StridedKernel)entry_word(record, level))(n, a, inca, copy, r, incr);  \
        RETURN_AFTER_CALL();                                                           \
    }

#define THREE_LEVELS(point, record, prefix, suffix) \
    point(prefix##_a0##suffix, record, 0)           \
    point(prefix##_a1##suffix, record, 1)           \
    point(prefix##_a2##suffix, record, 2)

#define ENTRY_PLAIN(record, prefix, suffix)
#define ENTRY_FIFTH_ONE(record, prefix, suffix)
#define ENTRY_VALUE8(record, prefix, suffix) THREE_LEVELS(VALUE8_POINT, record, prefix, suffix)
#define ENTRY_VALUE16(record, prefix, suffix) THREE_LEVELS(VALUE16_POINT, record, prefix, suffix)
#define ENTRY_VALUE8_STRIDED(record, prefix, suffix) \
    THREE_LEVELS(VALUE8_STRIDED_POINT, record, prefix, suffix)
#define ENTRY_VALUE16_STRIDED(record, prefix, suffix) \
    THREE_LEVELS(VALUE16_STRIDED_POINT, record, prefix, suffix)

#include "entry_list.inc"
