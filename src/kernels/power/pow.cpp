// pow(x, y) at every level: the formulas of pow_formula.h, where the method and its error bound
// are told, on the frame's two-input traversal.
#include "frame/traverse.h"
#include "kernels/common/kernel_level.h"
#include "kernels/kernels.h"
#include "kernels/power/pow_formula.h"

namespace vecmath {
namespace {

template <class Formula, Level L>
struct PowLevel : KernelLevel<Function::pow, L>, Formula {};

using PowFastLevel = PowLevel<PowFast, Level::fast>;
using PowBalancedLevel = PowLevel<PowBalanced, Level::balanced>;
using PowAccurateLevel = PowLevel<PowAccurate, Level::accurate>;

}  // namespace
}  // namespace vecmath

VECMATH_DEFINE_TWO_INPUT_KERNELS_AND_ROUTINE(pow_f32_a2, vecmath::PowFastLevel)
VECMATH_DEFINE_TWO_INPUT_KERNELS_AND_ROUTINE(pow_f32_a0, vecmath::PowBalancedLevel)
VECMATH_DEFINE_TWO_INPUT_KERNELS_AND_ROUTINE(pow_f32_a1, vecmath::PowAccurateLevel)
