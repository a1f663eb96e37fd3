// What the tests of every function family share: the reports a call makes, collected through the
// report handler; the caller's floating-point state, the mode word and the status bits restored
// after each test; and the error of a result, measured as the accuracy tool measures it.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "compare.h"
#include "support/fp_state.h"
#include "vecmath.h"

namespace vecmath::test {

// The shapes of a kernel: unit stride, strided, and the scalar routine of one special lane.
using Unit = void (*)(uint32_t n, const float* a, float* r);
using Strided = void (*)(int32_t n, const float* a, int32_t inca, float* r, int32_t incr);
using Routine = int32_t (*)(const float* in, float* out);

// The status codes as the tests' case tables name them.
namespace status {
inline constexpr int32_t domain = VECMATH_STATUS_DOMAIN, pole = VECMATH_STATUS_SINGULARITY,
                         overflow = VECMATH_STATUS_OVERFLOW, underflow = VECMATH_STATUS_UNDERFLOW;
}  // namespace status

// The floats every family's tests name.
inline const float kInf = std::numeric_limits<float>::infinity();
inline const float kNan = std::numeric_limits<float>::quiet_NaN();
inline const float kSignallingNan = from_bits(0x7FA00000);
inline const float kMax = std::numeric_limits<float>::max();
inline const float kMin = std::numeric_limits<float>::min();  // the smallest normal
inline const float kMaxSubnormal = from_bits(0x007FFFFF);
inline const float kMinSubnormal = from_bits(0x00000001);
// The quiet bit of a NaN's pattern.
inline constexpr uint32_t kQuietBit = 0x00400000;

// Every `step`-th bit pattern (both signs, every binade, specials and subnormals among them),
// then `extra`.
inline std::vector<float> sample_inputs(uint32_t step, std::initializer_list<float> extra) {
    std::vector<float> x;
    for (uint64_t b = 0; b <= 0xFFFFFFFFull; b += step) x.push_back(from_bits(static_cast<uint32_t>(b)));
    x.insert(x.end(), extra);
    return x;
}

inline float above(float x) { return std::nextafter(x, kInf); }
inline float below(float x) { return std::nextafter(x, -kInf); }

// The entry of a test's table of functions whose `name` is `name`.
template <class List>
const auto& by_name(const List& list, const std::string& name) {
    for (const auto& e : list) {
        if (name == e.name) return e;
    }
    throw std::invalid_argument(name);
}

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
    // The unit-stride kernel over `a`, with the reports it made; an element it failed to write
    // keeps the fill -7.
    std::vector<float> run(Unit unit, const std::vector<float>& a) {
        reports_.clear();
        std::vector<float> r(a.size(), -7.0f);
        unit(static_cast<uint32_t>(a.size()), a.data(), r.data());
        return r;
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

// kernel(-x) = -kernel(x) bit for bit, where kernel(x) is not a NaN.
inline void expect_odd(Unit kernel, const std::vector<float>& x, const std::string& what) {
    std::vector<float> minus_x(x.size()), r(x.size()), r_minus(x.size());
    for (size_t i = 0; i < x.size(); ++i) minus_x[i] = -x[i];
    kernel(static_cast<uint32_t>(x.size()), x.data(), r.data());
    kernel(static_cast<uint32_t>(x.size()), minus_x.data(), r_minus.data());
    for (size_t i = 0; i < x.size(); ++i) {
        if (std::isnan(r[i])) continue;
        ASSERT_EQ(bits(r_minus[i]), bits(r[i]) ^ 0x80000000u) << what << " x = " << x[i];
    }
}

// One element of a special-value table: its result bit for bit (any NaN for a NaN), the status
// it reports (0: no report) and exactly which of the checked flags the call raises.
struct SpecialCase {
    float x, want;
    int32_t status;
    uint32_t flags;
};

// x run by `kernel` among `filler` elements, in a block of the main loop (n = 40) and alone (the
// tail), from a caller with all flags clear: its result, the flags among `checked`, and its one
// report (status, element number, the result the handler finds) or none.
inline void expect_special_case(std::vector<Report>& reports, Unit kernel,
                                const SpecialCase& c, float filler, uint32_t checked,
                                const std::string& what) {
    for (uint32_t n : {1u, 40u}) {
        std::vector<float> a(n, filler), r(n, -7.0f);
        const uint32_t at = n / 2;
        a[at] = c.x;
        reports.clear();
        set_mxcsr(0x1F80);
        kernel(n, a.data(), r.data());
        const uint32_t raised = flags() & checked;
        set_mxcsr(0x1F80);
        const std::string where = what + "(" + std::to_string(c.x) + ") n " + std::to_string(n);
        EXPECT_TRUE(same(r[at], c.want)) << where << " = " << r[at];
        EXPECT_EQ(raised, c.flags) << where;
        if (c.status == 0) {
            EXPECT_TRUE(reports.empty()) << where;
        } else {
            ASSERT_EQ(reports.size(), 1u) << where;
            EXPECT_EQ(reports[0].status, c.status) << where;
            EXPECT_EQ(reports[0].index, static_cast<int32_t>(at)) << where;
            EXPECT_TRUE(same(reports[0].result_during_report, c.want)) << where;
        }
    }
}

// Every strided walk of x (contiguous inputs with scattered results, the reverse, both strides
// negative) gives the unit-stride results bit for bit and the same reports, and the broadcast
// stride 0 gives f(x[0]) everywhere. `reports` is the fixture's list, `what` names the kernel.
inline void expect_strided_as_unit_stride(std::vector<Report>& reports, Unit unit,
                                          Strided strided, const std::vector<float>& x,
                                          const std::string& what) {
    const int32_t n = static_cast<int32_t>(x.size());
    std::vector<float> want(x.size());
    reports.clear();
    unit(static_cast<uint32_t>(n), x.data(), want.data());
    const std::vector<Report> want_reports = reports;
    struct Strides {
        int32_t inca, incr;
    };
    for (Strides s : {Strides{1, 2}, Strides{3, 1}, Strides{-2, -3}}) {
        std::vector<float> a(x.size() * 3 + 1), r(x.size() * 3 + 1);
        const ptrdiff_t a0 = s.inca < 0 ? static_cast<ptrdiff_t>(a.size()) - 1 : 0;
        const ptrdiff_t r0 = s.incr < 0 ? static_cast<ptrdiff_t>(r.size()) - 1 : 0;
        for (int32_t i = 0; i < n; ++i) a[a0 + static_cast<ptrdiff_t>(i) * s.inca] = x[i];
        reports.clear();
        strided(n, a.data() + a0, s.inca, r.data() + r0, s.incr);
        ASSERT_EQ(reports.size(), want_reports.size()) << what;
        for (size_t k = 0; k < want_reports.size(); ++k) {
            EXPECT_EQ(reports[k].index, want_reports[k].index) << what;
            EXPECT_EQ(reports[k].status, want_reports[k].status) << what;
        }
        for (int32_t i = 0; i < n; ++i) {
            ASSERT_TRUE(same(r[r0 + static_cast<ptrdiff_t>(i) * s.incr], want[i]))
                << what << " inca " << s.inca << " x = " << x[i];
        }
    }
    std::vector<float> r(x.size());
    strided(n, x.data(), 0, r.data(), 1);
    for (float v : r) ASSERT_TRUE(same(v, want[0])) << what << " broadcast of " << x[0];
}

// Every level of every function of a table within the level's bound of its reference at x.
template <class Functions>
void expect_within_level_bounds(const Functions& functions, const std::vector<float>& x) {
    std::vector<float> r(x.size());
    for (const auto& f : functions) {
        for (int level = 0; level < 3; ++level) {
            f.level[level](static_cast<uint32_t>(x.size()), x.data(), r.data());
            for (size_t i = 0; i < x.size(); ++i) {
                ASSERT_TRUE(within_level_bound(level, x[i], r[i], f.reference(x[i])))
                    << f.name << " level " << level << " x = " << std::hexfloat << x[i]
                    << " got " << r[i];
            }
        }
    }
}

// The same for every level of every function of a table.
template <class Functions>
void expect_strided_walks_as_unit_stride(std::vector<Report>& reports, const Functions& functions,
                                         const std::vector<float>& x) {
    for (const auto& f : functions) {
        for (int level = 0; level < 3; ++level) {
            expect_strided_as_unit_stride(reports, f.level[level], f.strided[level], x,
                                          std::string(f.name) + " level " + std::to_string(level));
        }
    }
}

}  // namespace vecmath::test
