/* The report handler's call. Compiled with -fexceptions: a handler that throws a C++ exception
 * unwinds through this frame, and the cleanup gives the caller back its floating-point control
 * state on the way out (the kernel frames above it, compiled without exceptions, are passed over
 * and their guards' epilogues never run). On a normal return the cleanup finds nothing to do.
 * longjmp unwinds nothing and skips the cleanup as well: it stays forbidden. */
#include "services/callout.h"

#include <stddef.h>

static void give_back_if_unwinding(const vecmath_caller_state* const* unwinding) {
    if (*unwinding != NULL) vecmath_give_back_caller_state(*unwinding);
}

void vecmath_call_report_handler(vecmath_report_handler handler, const vecmath_report* report,
                                 void* user, const vecmath_caller_state* caller) {
    const vecmath_caller_state* unwinding __attribute__((cleanup(give_back_if_unwinding))) = caller;
    handler(report, user);
    unwinding = NULL;
}
