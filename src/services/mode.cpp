#include "services/services.h"
#include "vecmath.h"

namespace vecmath {
namespace {
// Default: IEEE subnormals, no quiet range.
thread_local uint32_t thread_mode = 0;
}  // namespace

ModeSource mode_source = vecmath_mode;

uint32_t current_mode() { return mode_source(); }

}  // namespace vecmath

uint32_t vecmath_mode(void) { return vecmath::thread_mode; }

uint32_t vecmath_set_mode(uint32_t mode) {
    uint32_t previous = vecmath::thread_mode;
    vecmath::thread_mode = mode;
    return previous;
}
