/* The call of the report handler, and what it needs should the handler leave by unwinding (a C++
 * exception thrown through the library): the caller's own floating-point control state, which the
 * guard saved on entry, so that the caller gets it back on the way out. A C interface: the call
 * itself is made from C (callout.c), whose cleanups run during unwinding with the C toolchain's
 * own support, where C++'s would need the C++ runtime. */
#ifndef VECMATH_SERVICES_CALLOUT_H
#define VECMATH_SERVICES_CALLOUT_H

#include <stdint.h>

#include "vecmath.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The caller's MXCSR and x87 control word as the guard found them. */
typedef struct vecmath_caller_state {
    uint32_t mxcsr;
    uint16_t x87;
} vecmath_caller_state;

/* handler(report, user); should it unwind instead of returning, `caller` (if not NULL) is given
 * back first, by vecmath_give_back_caller_state. */
void vecmath_call_report_handler(vecmath_report_handler handler, const vecmath_report* report,
                                 void* user, const vecmath_caller_state* caller);

/* Loads the caller's control bits and x87 control word, keeping every MXCSR flag raised. */
void vecmath_give_back_caller_state(const vecmath_caller_state* caller);

#ifdef __cplusplus
}
#endif

#endif
