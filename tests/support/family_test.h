// What the tests of every function family share: the reports a call makes, collected through the
// report handler; the caller's floating-point state, the mode word and the status bits restored
// after each test; and the error of a result, measured as the accuracy tool measures it.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "compare.h"
#include "support/fp_state.h"
#include "vecmath.h"

namespace vecmath::test {

struct Report {
    int32_t status;
    int64_t index;
    float result_during_report;  // the element as the handler found it
    std::string name;
};

class FamilyTest : public ::testing::Test {
protected:
    void SetUp() override {
        vecmath_clear_status();
        vecmath_set_report_handler(&FamilyTest::record, &reports_);
    }
    void TearDown() override {
        vecmath_set_report_handler(nullptr, nullptr);
        vecmath_set_mode(0);
        vecmath_clear_status();
    }
    static void record(const vecmath_report* report, void* user) {
        const float* element = report->r + report->element * report->incr;
        static_cast<std::vector<Report>*>(user)->push_back(
            {report->status, report->element, *element, report->name});
    }
    std::vector<Report> reports_;
    FpStateRestorer restorer_;
};

// |got - exact| in units in the last place of the correctly rounded single (subnormal results in
// units of 2^-149), for finite results.
inline double ulp_error(float got, double exact) {
    return std::fabs(static_cast<double>(got) - exact) * tools::expect(1.0f, exact).inverse_ulp;
}

// Whether `got` = f(x) meets its level's bound against the exact value (accurate 1 ULP,
// balanced 4 ULP, fast relative 2^-11), with NaN, infinite and zero true values bit for bit.
inline bool within_level_bound(int level, float x, float got, double exact) {
    const tools::Comparison c = tools::compare(x, got, exact, false);
    if (c.bit_compared) return !c.mismatch;
    return tools::bounded_error(level, c) <= tools::kLevelBounds[level];
}

// Bits equal, or both NaN.
inline bool same(float got, float want) {
    return std::isnan(want) ? std::isnan(got) : bits(got) == bits(want);
}

}  // namespace vecmath::test
