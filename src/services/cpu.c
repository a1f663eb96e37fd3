/* The two functions a program may call before it knows that the processor can run the library.
 * This file is compiled for baseline x86-64 (no AVX flags): on a processor without AVX even the
 * compiler's choice of a VEX-encoded move would end the program before the question is answered. */
#include <cpuid.h>

#include "vecmath.h"

uint32_t vecmath_version(void) { return VECMATH_VERSION; }

/* XCR0, the register in which the operating system lists the register state it saves on a context
 * switch; only readable once CPUID reports OSXSAVE. */
static uint64_t enabled_register_state(void) {
    uint32_t low, high;
    __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    return ((uint64_t)high << 32) | low;
}

int vecmath_cpu_supported(void) {
    unsigned int eax, ebx, ecx, edx;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return 0;
    const unsigned int leaf1_ecx = bit_FMA | bit_POPCNT | bit_OSXSAVE | bit_AVX;
    if ((ecx & leaf1_ecx) != leaf1_ecx) return 0;
    /* The processor may have AVX while the operating system does not save the upper halves of
     * the vector registers: then every 256-bit instruction faults. XCR0 bit 1 is the SSE state,
     * bit 2 the upper halves of the YMM registers. */
    if ((enabled_register_state() & 0x6) != 0x6) return 0;
    if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) return 0;
    const unsigned int leaf7_ebx = bit_AVX2 | bit_BMI | bit_BMI2;
    return (ebx & leaf7_ebx) == leaf7_ebx;
}
