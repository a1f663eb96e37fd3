// atan2(y, x) at every level: the formulas of atan2_formula.h, where the method and its error
// bound are told, on the frame's two-input traversal (y in the first array, x in the second).
#include "frame/traverse.h"
#include "kernels/common/kernel_level.h"
#include "kernels/invtrig/atan2_formula.h"
#include "kernels/kernels.h"

namespace vecmath {
namespace {

template <class Formula, Level L>
struct Atan2Level : KernelLevel<Function::atan2, L>, Formula {};

using Atan2FastLevel = Atan2Level<Atan2Fast, Level::fast>;
using Atan2BalancedLevel = Atan2Level<Atan2Balanced, Level::balanced>;
using Atan2AccurateLevel = Atan2Level<Atan2Accurate, Level::accurate>;

}  // namespace
}  // namespace vecmath

VECMATH_DEFINE_TWO_INPUT_KERNELS_AND_ROUTINE(atan2_f32_a2, vecmath::Atan2FastLevel)
VECMATH_DEFINE_TWO_INPUT_KERNELS_AND_ROUTINE(atan2_f32_a0, vecmath::Atan2BalancedLevel)
VECMATH_DEFINE_TWO_INPUT_KERNELS_AND_ROUTINE(atan2_f32_a1, vecmath::Atan2AccurateLevel)
