// The five intervals of the level-1 arctangent, told apart by the pattern ia of |x| (non-negative
// floats order as their patterns do): I1 below B1, I2 from B1, I3 from B2, I4 from B3 up to and
// including B4, I5 above B4. Each mask contains the next, so a value can be chosen by interval
// with one blend per mask.
#pragma once

#include <immintrin.h>

#include "kernels/common/vector.h"

namespace vecmath {

struct AtanIntervals {
    __m256 from2, from3, from4, in5;  // all ones in I2..I5, I3..I5, I4..I5 and I5
};

template <class K>
inline AtanIntervals atan_intervals(__m256i ia) {
    return {as_float(_mm256_cmpgt_epi32(ia, splat(K::B1 - 1))),
            as_float(_mm256_cmpgt_epi32(ia, splat(K::B2 - 1))),
            as_float(_mm256_cmpgt_epi32(ia, splat(K::B3 - 1))),
            as_float(_mm256_cmpgt_epi32(ia, splat(K::B4)))};
}

}  // namespace vecmath
