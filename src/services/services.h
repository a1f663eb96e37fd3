// The two library services every kernel calls: the mode store (current_mode) and the error
// reporter (report_unit, report_strided). Both keep their state per calling thread, so kernels
// running on several threads never share anything.
#pragma once

#include <cstdint>

#include "services/callout.h"

namespace vecmath {

// The calling thread's mode word. Kernels call this exactly once per call.
uint32_t current_mode();

// Where current_mode reads the mode word. Tests swap it to count and script the calls; the
// library itself always reads the calling thread's word set by vecmath_set_mode.
using ModeSource = uint32_t (*)();
extern ModeSource mode_source;

// One report per element whose special-value routine returned a non-zero status: the element
// number (unsigned for unit-stride calls, whose count may reach 2^32 - 1) and the element's input
// values, which an in-place call has already overwritten with the provisional result. a1 and a2
// are the two input arrays (a function of one input passes its array twice, with input_b equal to
// input), r1 and r2 the two result arrays (a function of one result passes its array twice). The
// handler may overwrite the element's results; the kernel reads them back afterwards. Whatever
// the handler does to the floating-point control state is undone when it returns; should it throw
// instead, `caller` (the kernel's caller's control state, or null) is loaded on the way out.
void report_unit(int32_t status, uint32_t index, float input, float input_b, const float* a1,
                 const float* a2, float* r1, float* r2, char* name,
                 const vecmath_caller_state* caller);
void report_strided(int32_t status, int32_t index, float input, float input_b, const float* a1,
                    int32_t inca1, const float* a2, int32_t inca2, float* r1, int32_t incr1,
                    float* r2, int32_t incr2, char* name, const vecmath_caller_state* caller);

// Sets bit (1 << status) of the calling thread's status mask without a report.
void raise_status(int32_t status);

// The calling thread's reporting state: the status mask and the handler. The special-lane step
// fetches it once per block; while no handler is set, a report would only set the status bit
// and leave the element as it is, so the step sets the bit itself and builds no report.
struct ThreadReporting {
    uint32_t status = 0;
    vecmath_report_handler handler = nullptr;
    void* user = nullptr;
};
ThreadReporting& thread_reporting();

}  // namespace vecmath
