/* The entry points of the plain and forced-fifth-argument shapes, three per record, in record
 * order. None computes anything: each reads its entry table word afresh and jumps to it, so the
 * kernel sees the caller's registers and stack exactly as the caller left them (but for the
 * forced fifth argument) and returns straight to the caller. The by-value shapes, which must
 * call and return, are in value_entry_points.c. */
#include "entry_abi.h"

#define PLAIN_POINT(name, record, level) \
    DEFINE_ENTRY_POINT(name) jmp *ENTRY_WORD(record, level); END_ENTRY_POINT(name);

#define FIFTH_ONE_POINT(name, record, level) \
    DEFINE_ENTRY_POINT(name) FORCE_FIFTH_ARGUMENT_ONE; jmp *ENTRY_WORD(record, level); \
    END_ENTRY_POINT(name);

#define ENTRY_PLAIN(record, prefix, suffix)          \
    PLAIN_POINT(prefix##_a0##suffix, record, 0)      \
    PLAIN_POINT(prefix##_a1##suffix, record, 1)      \
    PLAIN_POINT(prefix##_a2##suffix, record, 2)
#define ENTRY_FIFTH_ONE(record, prefix, suffix)      \
    FIFTH_ONE_POINT(prefix##_a0##suffix, record, 0)  \
    FIFTH_ONE_POINT(prefix##_a1##suffix, record, 1)  \
    FIFTH_ONE_POINT(prefix##_a2##suffix, record, 2)
#define ENTRY_VALUE8(record, prefix, suffix)
#define ENTRY_VALUE16(record, prefix, suffix)
#define ENTRY_VALUE8_STRIDED(record, prefix, suffix)
#define ENTRY_VALUE16_STRIDED(record, prefix, suffix)

    .text
#include "entry_list.inc"

#if defined(__linux__) && defined(__ELF__)
    .section .note.GNU-stack, "", @progbits
#endif
