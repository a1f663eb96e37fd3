// Lane masks for the partial last block of a unit-stride kernel: row m has lanes 0..m-1 all
// ones and lanes m..7 zero. One table feeds the masked loads, one the masked stores.
#pragma once

#include <cstdint>

namespace vecmath {

alignas(32) extern const int32_t tail_load_masks[9][8];
alignas(32) extern const int32_t tail_store_masks[9][8];

}  // namespace vecmath
