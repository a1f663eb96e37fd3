/* The part of the entry layer that depends on the object format and the calling convention.
 * Included by entry_points.S; everything else in the entry layer is the same on every target.
 *
 * DEFINE_ENTRY_POINT(name)  opens an exported, 16-byte aligned function symbol.
 * FORCE_FIFTH_ARGUMENT_ONE  stores the 32-bit integer 1 over the fifth (integer) argument in
 *                           the place where the caller passed it.
 * ENTRY_WORD(record, level) the memory operand of the entry table word, position-independent. */
#ifndef VECMATH_ENTRY_ABI_H
#define VECMATH_ENTRY_ABI_H

#define ENTRY_WORD(record, level) (vecmath_entry_records + 40 * (record) + 8 * (level))(%rip)

#if defined(_WIN32)
/* Microsoft x64: the fifth argument lives in the caller's frame, above the return address
 * and the 32-byte home area of the four register arguments. The export directive goes into the
 * .drectve section, which is how a DLL learns the names it exports. */
#define DEFINE_ENTRY_POINT(name) \
    .section .drectve; .ascii " -export:" #name; .text; \
    .globl name; .def name; .scl 2; .type 32; .endef; .p2align 4; name:
#define END_ENTRY_POINT(name)
#define FORCE_FIFTH_ARGUMENT_ONE movl $1, 40(%rsp)
#else
/* System V AMD64: the fifth integer argument travels in r8. */
#define DEFINE_ENTRY_POINT(name) .globl name; .type name, @function; .p2align 4; name:
#define END_ENTRY_POINT(name) .size name, . - name
#define FORCE_FIFTH_ARGUMENT_ONE movl $1, %r8d
#endif

#endif
