// Accuracy of the functions of two inputs over sampled pairs, and of the functions of two results
// over their one input (a sample or all 2^32 patterns), both results measured.
#pragma once

#include <cstdint>
#include <vector>

#include "catalog/catalog.h"
#include "measure.h"

namespace vecmath::tools {

struct PairOptions {
    std::vector<int> levels{0, 1, 2};
    uint64_t pairs = 1000000;  // random pairs; for two results, random inputs (0: every pattern)
    unsigned threads = 1;
    Reference reference = Reference::mpfr;
    bool peers = true;
};

// Prints one row per level and peer; returns whether every level met its bound with no special
// value, status, stride or flag mismatch.
bool measure_pair_function(const PairFunction& f, const PairOptions& o);

}  // namespace vecmath::tools
