#include <cstdint>

#include "entry/entry_table.h"
#include "frame/guard.h"
#include "services/services.h"
#include "vecmath.h"

namespace vecmath {
namespace {

thread_local ThreadReporting reporting;

// The handler runs inside the kernel's floating-point setting; should it change the rounding,
// the masks or the flush bits, the fence puts the kernel's setting back before the kernel goes on.
// Should it throw, the call gives the kernel's caller its own setting back on the way out.
void deliver(const vecmath_report& report, const vecmath_caller_state* caller) {
    reporting.status |= 1u << report.status;
    if (reporting.handler != nullptr) {
        const CalloutFence fence;
        vecmath_call_report_handler(reporting.handler, &report, reporting.user, caller);
    }
}

// The 32-bit index of the report: the element number where it fits, INT32_MAX beyond (only the
// elements from 2^31 on of a unit-stride call), so that a handler that still reads `index`
// stays inside the arrays, which then hold more than 2^31 elements.
int32_t index_of(uint32_t element) {
    return element <= INT32_MAX ? static_cast<int32_t>(element) : INT32_MAX;
}

}  // namespace

// The report carries both arrays of each kind; for a function of one input or one result they
// repeat the first.
void report_unit(int32_t status, uint32_t index, float input, float input_b, const float* a1,
                 const float* a2, float* r1, float* r2, char* name,
                 const vecmath_caller_state* caller) {
    deliver({status, index_of(index), a1, 1, r1, 1, name, index, input, a2, 1, input_b, r2, 1},
            caller);
}

void report_strided(int32_t status, int32_t index, float input, float input_b, const float* a1,
                    int32_t inca1, const float* a2, int32_t inca2, float* r1, int32_t incr1,
                    float* r2, int32_t incr2, char* name, const vecmath_caller_state* caller) {
    deliver({status, index, a1, inca1, r1, incr1, name, index, input, a2, inca2, input_b, r2,
             incr2},
            caller);
}

void raise_status(int32_t status) { reporting.status |= 1u << status; }

ThreadReporting& thread_reporting() { return reporting; }

}  // namespace vecmath

void vecmath_give_back_caller_state(const vecmath_caller_state* caller) {
    vecmath::give_back_after_unwinding(*caller);
}

uint32_t vecmath_status(void) { return vecmath::reporting.status; }

uint32_t vecmath_clear_status(void) {
    uint32_t status = vecmath::reporting.status;
    vecmath::reporting.status = 0;
    return status;
}

void vecmath_set_report_handler(vecmath_report_handler handler, void* user) {
    vecmath::reporting.handler = handler;
    vecmath::reporting.user = user;
}

vecmath_report_handler vecmath_get_report_handler(void** user) {
    if (user != nullptr) *user = vecmath::reporting.user;
    return vecmath::reporting.handler;
}

// Stands in every entry table word without a function: it reads and writes no argument, so any
// of the six entry shapes may reach it, and it leaves a trace the caller can test.
extern "C" void vecmath_unavailable_kernel(void) { vecmath::raise_status(VECMATH_STATUS_UNAVAILABLE); }
