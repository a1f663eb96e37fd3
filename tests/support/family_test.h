// What the tests of every function family share: the reports a call makes, collected through the
// report handler; the caller's floating-point state, the mode word and the status bits restored
// after each test; and the error of a result, measured as the accuracy tool measures it.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "compare.h"
#include "support/fp_state.h"
#include "vecmath.h"

namespace vecmath::test {

using UnitKernel = void (*)(uint32_t n, const float* a, float* r);
using StridedKernel = void (*)(int32_t n, const float* a, int32_t inca, float* r, int32_t incr);

// Bits equal, or both NaN.
inline bool same(float got, float want) {
    return std::isnan(want) ? std::isnan(got) : bits(got) == bits(want);
}

struct Report {
    int32_t status;
    int32_t index;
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
        const float* element = report->r + static_cast<ptrdiff_t>(report->index) * report->incr;
        static_cast<std::vector<Report>*>(user)->push_back(
            {report->status, report->index, *element, report->name});
    }
    // Every strided walk (quad, vector of 8, 16 and 32, scalar tail: give x a length that leaves
    // one) gives the unit-stride results bit for bit and the same reports, for input and result
    // strides of either sign; the broadcast stride 0 gives f(x[0]) everywhere.
    void expect_strided_matches_unit(UnitKernel unit, StridedKernel strided,
                                     const std::vector<float>& x, const std::string& what) {
        const int32_t n = static_cast<int32_t>(x.size());
        std::vector<float> want(x.size());
        reports_.clear();
        unit(static_cast<uint32_t>(n), x.data(), want.data());
        const std::vector<Report> want_reports = reports_;
        struct Strides {
            int32_t inca, incr;
        };
        for (Strides s : {Strides{1, 2}, Strides{3, 1}, Strides{-2, -3}}) {
            std::vector<float> a(x.size() * 3 + 1), r(x.size() * 3 + 1);
            const ptrdiff_t a0 = s.inca < 0 ? static_cast<ptrdiff_t>(a.size()) - 1 : 0;
            const ptrdiff_t r0 = s.incr < 0 ? static_cast<ptrdiff_t>(r.size()) - 1 : 0;
            for (int32_t i = 0; i < n; ++i) a[a0 + static_cast<ptrdiff_t>(i) * s.inca] = x[i];
            reports_.clear();
            strided(n, a.data() + a0, s.inca, r.data() + r0, s.incr);
            ASSERT_EQ(reports_.size(), want_reports.size()) << what;
            for (size_t k = 0; k < want_reports.size(); ++k) {
                EXPECT_EQ(reports_[k].index, want_reports[k].index) << what;
                EXPECT_EQ(reports_[k].status, want_reports[k].status) << what;
            }
            for (int32_t i = 0; i < n; ++i) {
                ASSERT_TRUE(same(r[r0 + static_cast<ptrdiff_t>(i) * s.incr], want[i]))
                    << what << " inca " << s.inca << " incr " << s.incr << " x = " << x[i];
            }
        }
        std::vector<float> r(37);
        strided(37, x.data(), 0, r.data(), 1);
        for (const float v : r) ASSERT_TRUE(same(v, want[0])) << what << " inca 0";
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

}  // namespace vecmath::test
