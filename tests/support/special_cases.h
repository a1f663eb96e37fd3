// Special values checked at every level of the named function: the case's input among ordinary
// ones, in the main loop and in the tail, its exact result, its report and the flags it raises.
#pragma once

#include <string>
#include <vector>

#include "support/family_test.h"
#include "support/functions.h"

namespace vecmath::test {

struct FunctionCase {
    const char* fn;
    SpecialCase c;
};

// `filler` is an ordinary input of every function named; a report names the function and level.
inline void check_special_cases(std::vector<Report>& reports, float filler, uint32_t checked_flags,
                                const std::vector<FunctionCase>& cases) {
    for (const FunctionCase& fc : cases) {
        for (const LevelKernels& l : by_name(kAllFunctions, fc.fn).levels()) {
            expect_special_case(reports, l.unit, fc.c, filler, checked_flags, l.name);
            for (const Report& r : reports) EXPECT_EQ(r.name, l.name);
        }
    }
}

}  // namespace vecmath::test
