/*
 * Defines the two tail-mask tables from one macro, so both hold the same nine rows; the
 * unit-stride tail picks row m for a block of m elements.
 */
#include "frame/tail_masks.h"

namespace vecmath {

// Each -1 sets every bit, including the sign bit the masked loads, stores and blend test; row 3,
// for example, enables lanes 0 to 2.
#define TAIL_MASK_ROWS                                     \
    {                                                      \
        {0, 0, 0, 0, 0, 0, 0, 0},                          \
        {-1, 0, 0, 0, 0, 0, 0, 0},                         \
        {-1, -1, 0, 0, 0, 0, 0, 0},                        \
        {-1, -1, -1, 0, 0, 0, 0, 0},                       \
        {-1, -1, -1, -1, 0, 0, 0, 0},                      \
        {-1, -1, -1, -1, -1, 0, 0, 0},                     \
        {-1, -1, -1, -1, -1, -1, 0, 0},                    \
        {-1, -1, -1, -1, -1, -1, -1, 0},                   \
        {-1, -1, -1, -1, -1, -1, -1, -1},                  \
    }

// Rows are 32 bytes, so 32-byte alignment keeps every row valid for the tail's aligned 256-bit
// load.
alignas(32) const int32_t tail_load_masks[9][8] = TAIL_MASK_ROWS;
alignas(32) const int32_t tail_store_masks[9][8] = TAIL_MASK_ROWS;

}  // namespace vecmath
