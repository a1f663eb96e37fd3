// exp2, exp10, expm1, log2 and log1p at their three levels, from one table: special values with
// their statuses, reports and flags, the exact cases, quiet range mode, tiny arguments, strided
// walks, the special-value routines as complete functions, and accuracy on a sample.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "kernels/kernels.h"
#include "support/family_test.h"
#include "support/functions.h"
#include "vecmath.h"

namespace {

using namespace vecmath::test;

// A function's entry points, routines and reference from the registry's table, with the status
// the tests expect for x and the range of its ordinary arguments.
struct Function : FunctionLevels {
    int32_t (*status)(float x);  // the status reported for x
    float lo, hi;                // ordinary arguments, for the random samples
};

// Overflow where the rounded result is infinite, underflow where it is below the normal range
// and not exact (2^x is exact at the integers, 10^x never down there).
template <class Reference>
int32_t range_status(Reference reference, float x, bool exact) {
    const float y = static_cast<float>(reference(x));
    if (std::isinf(y) && std::isfinite(x)) return status::overflow;
    return y < kMin && std::isfinite(x) && !exact ? status::underflow : 0;
}
const FunctionLevels& registered(const char* name) { return by_name(kAllFunctions, name); }
int32_t exp2_status(float x) {
    return range_status(registered("exp2").reference, x, std::trunc(x) == x);
}
int32_t exp10_status(float x) { return range_status(registered("exp10").reference, x, false); }
int32_t expm1_status(float x) { return range_status(registered("expm1").reference, x, true); }
int32_t log2_status(float x) {
    return x == 0.0f ? status::pole : x < 0.0f ? status::domain : 0;
}
int32_t log1p_status(float x) {
    return x == -1.0f ? status::pole : x < -1.0f ? status::domain : 0;
}

const Function kFunctions[] = {
    {registered("exp2"), exp2_status, -150.0f, 128.5f},
    {registered("exp10"), exp10_status, -46.0f, 39.0f},
    {registered("expm1"), expm1_status, -20.0f, 89.0f},
    {registered("log2"), log2_status, 0.0f, 1e30f},
    {registered("log1p"), log1p_status, -1.0f, 1e3f},
};

const Function& function(const char* name) { return by_name(kFunctions, name); }

std::string kernel_name(const Function& f, int level) {
    return std::string("vecmath_") + f.name + "_a" + std::to_string(level);
}

bool accurate(const Function& f, int level, float x, float y) {
    return within_level_bound(level, x, y, f.reference(x));
}

class ExpLogVariants : public FamilyTest {};

struct Case {
    const char* function;
    SpecialCase c;
};

const float kTiny = 0x1p-30f;

const Case kCases[] = {
    {"exp2", {0.0f, 1.0f, 0, 0}},
    {"exp2", {-0.0f, 1.0f, 0, 0}},
    {"exp2", {kNan, kNan, 0, 0}},
    {"exp2", {kSignallingNan, kNan, 0, kInvalid}},
    {"exp2", {kInf, kInf, 0, 0}},
    {"exp2", {-kInf, 0.0f, 0, 0}},
    {"exp2", {128.0f, kInf, 3, kOverflow | kInexact}},
    {"exp2", {kMax, kInf, 3, kOverflow | kInexact}},
    {"exp2", {127.0f, 0x1p127f, 0, 0}},
    {"exp2", {126.0f, 0x1p126f, 0, 0}},
    {"exp2", {-126.0f, 0x1p-126f, 0, 0}},
    {"exp2", {-149.0f, kMinSubnormal, 0, 0}},  // exact: a float like any other
    {"exp2", {-149.5f, kMinSubnormal, 4, kUnderflow | kInexact}},
    {"exp2", {-150.0f, 0.0f, 4, kUnderflow | kInexact}},
    {"exp2", {-kMax, 0.0f, 4, kUnderflow | kInexact}},
    {"exp10", {0.0f, 1.0f, 0, 0}},
    {"exp10", {kNan, kNan, 0, 0}},
    {"exp10", {kInf, kInf, 0, 0}},
    {"exp10", {-kInf, 0.0f, 0, 0}},
    {"exp10", {39.0f, kInf, 3, kOverflow | kInexact}},
    {"exp10", {-46.0f, 0.0f, 4, kUnderflow | kInexact}},
    {"exp10", {-45.0f, kMinSubnormal, 4, kUnderflow | kInexact}},
    {"expm1", {0.0f, 0.0f, 0, 0}},
    {"expm1", {-0.0f, -0.0f, 0, 0}},
    {"expm1", {kNan, kNan, 0, 0}},
    {"expm1", {kSignallingNan, kNan, 0, kInvalid}},
    {"expm1", {kInf, kInf, 0, 0}},
    {"expm1", {-kInf, -1.0f, 0, 0}},
    {"expm1", {89.0f, kInf, 3, kOverflow | kInexact}},
    {"expm1", {-100.0f, -1.0f, 0, kInexact}},
    {"expm1", {-kMax, -1.0f, 0, kInexact}},
    {"expm1", {kTiny, kTiny, 0, kInexact}},
    {"expm1", {-kTiny, -kTiny, 0, kInexact}},
    {"expm1", {kMinSubnormal, kMinSubnormal, 0, kUnderflow | kInexact}},
    {"log2", {1.0f, 0.0f, 0, 0}},
    {"log2", {0.5f, -1.0f, 0, 0}},
    {"log2", {0x1p100f, 100.0f, 0, 0}},
    {"log2", {kMin, -126.0f, 0, 0}},
    {"log2", {kMinSubnormal, -149.0f, 0, 0}},
    {"log2", {0.0f, -kInf, 2, kDivideByZero}},
    {"log2", {-0.0f, -kInf, 2, kDivideByZero}},
    {"log2", {-1.0f, kNan, 1, kInvalid}},
    {"log2", {-kMinSubnormal, kNan, 1, kInvalid}},
    {"log2", {-kInf, kNan, 1, kInvalid}},
    {"log2", {kNan, kNan, 0, 0}},
    {"log2", {kInf, kInf, 0, 0}},
    {"log1p", {0.0f, 0.0f, 0, 0}},
    {"log1p", {-0.0f, -0.0f, 0, 0}},
    {"log1p", {-1.0f, -kInf, 2, kDivideByZero}},
    {"log1p", {below(-1.0f), kNan, 1, kInvalid}},
    {"log1p", {-kInf, kNan, 1, kInvalid}},
    {"log1p", {kNan, kNan, 0, 0}},
    {"log1p", {kInf, kInf, 0, 0}},
    {"log1p", {kTiny, kTiny, 0, kInexact}},
    {"log1p", {-kTiny, -kTiny, 0, kInexact}},
    {"log1p", {-kMinSubnormal, -kMinSubnormal, 0, kUnderflow | kInexact}},
    {"log1p", {kMax, 0x1.62e43p6f, 0, kInexact}},  // ln(FLT_MAX) rounded: 88.72284
};

// Each case among ordinary elements whose results are exact where the function has such (2^1,
// log2 2), so that the inexact flag is checked too; elsewhere every flag but inexact.
TEST_F(ExpLogVariants, SpecialValuesStatusesReportsAndFlags) {
    for (const Case& k : kCases) {
        const Function& f = function(k.function);
        const std::string name = f.name;
        const float filler = name == "exp2" ? 1.0f : name == "log2" ? 2.0f : 0.5f;
        uint32_t checked = kInvalid | kDivideByZero | kOverflow | kUnderflow;
        if (name == "exp2" || name == "log2") checked |= kInexact;
        SpecialCase c = k.c;
        c.flags &= checked;
        for (int level = 0; level < 3; ++level) {
            expect_special_case(reports_, f.level[level], c, filler, checked, kernel_name(f, level));
        }
    }
}

// exp2(n) = 2^n and log2(2^n) = n at every level, for every float power of two, without an
// inexact flag (or any other); exp10(n) = 10^n at the accurate and balanced levels for the powers
// of ten that are floats (their error before the one rounding is far below half an ulp).
TEST_F(ExpLogVariants, ExactCases) {
    std::vector<float> n, powers;
    for (int k = -149; k <= 127; ++k) {
        n.push_back(static_cast<float>(k));
        powers.push_back(std::ldexp(1.0f, k));
    }
    for (int level = 0; level < 3; ++level) {
        for (const auto& [fn, x, want] : {std::tuple{"exp2", n, powers}, std::tuple{"log2", powers, n}}) {
            const Function& f = function(fn);
            set_mxcsr(0x1F80);
            const std::vector<float> r = run(f.level[level], x);
            EXPECT_EQ(flags() & ~kDenormal, 0u) << kernel_name(f, level);  // denormal: the subnormal inputs
            EXPECT_EQ(r, want) << kernel_name(f, level);
            EXPECT_TRUE(reports_.empty()) << kernel_name(f, level);
        }
    }
    std::vector<float> tens, ten_powers;
    for (int k = 0; k <= 10; ++k) {
        tens.push_back(static_cast<float>(k));
        ten_powers.push_back(static_cast<float>(std::pow(10.0, k)));
    }
    for (int level : {0, 1}) {
        EXPECT_EQ(run(function("exp10").level[level], tens), ten_powers) << "exp10 level " << level;
    }
}

// Quiet range mode settles overflowing and vanishing results in the vector without a report;
// NaNs and the lanes between the vector bound and the thresholds still go to the routine.
TEST_F(ExpLogVariants, QuietRangeModeForTheExponentials) {
    vecmath_set_mode(VECMATH_MODE_QUIET_RANGE);
    const struct {
        const char* fn;
        float above, below, below_result, subnormal_argument;
    } cases[] = {
        {"exp2", 200.0f, -200.0f, 0.0f, -140.5f},
        {"exp10", 50.0f, -50.0f, 0.0f, -40.0f},
        {"expm1", 200.0f, -200.0f, -1.0f, kNan},
    };
    for (const auto& c : cases) {
        const Function& f = function(c.fn);
        for (int level = 0; level < 3; ++level) {
            const std::vector<float> r = run(f.level[level], {c.above, c.below, kNan, c.subnormal_argument, 1.0f});
            EXPECT_EQ(r[0], kInf) << kernel_name(f, level);
            EXPECT_EQ(r[1], c.below_result) << kernel_name(f, level);
            EXPECT_TRUE(std::isnan(r[2])) << kernel_name(f, level);
            if (std::isnan(c.subnormal_argument)) {
                EXPECT_TRUE(reports_.empty()) << kernel_name(f, level);
            } else {  // a subnormal result: still reported
                ASSERT_EQ(reports_.size(), 1u) << kernel_name(f, level);
                EXPECT_EQ(reports_[0].index, 3);
                EXPECT_EQ(reports_[0].status, 4);
            }
        }
    }
}

// expm1 and log1p keep full relative accuracy down to the smallest normal arguments, and nothing
// in any of the formulas falls below the normal range there: no underflow or denormal flag.
TEST_F(ExpLogVariants, TinyArgumentsKeepTheirAccuracyAndRaiseNoUnderflow) {
    std::vector<float> a;
    for (uint32_t b = 0x00800000u; b <= 0x3C000000u; b += 40093) {
        a.push_back(from_bits(b));
        a.push_back(-from_bits(b));
    }
    for (const char* name : {"exp2", "exp10", "expm1", "log1p"}) {
        const Function& f = function(name);
        for (int level = 0; level < 3; ++level) {
            set_mxcsr(0x1F80);
            const std::vector<float> r = run(f.level[level], a);
            EXPECT_EQ(flags() & (kUnderflow | kDenormal), 0u) << kernel_name(f, level);
            for (size_t i = 0; i < a.size(); ++i) {
                ASSERT_TRUE(accurate(f, level, a[i], r[i]))
                    << kernel_name(f, level) << " x = " << std::hexfloat << a[i] << " -> " << r[i];
            }
        }
    }
}

// Random ordinary arguments with specials among them.
std::vector<float> mixed_inputs(const Function& f, int n, uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> range(f.lo, f.hi);
    std::vector<float> a(n);
    for (float& x : a) x = range(random);
    const float specials[] = {kNan, -kInf, kInf, 0.0f, -1.0f, -200.0f, 200.0f, kMinSubnormal};
    for (int i = 3; i < n; i += 7) a[i] = specials[(i / 7) % 8];
    return a;
}

TEST_F(ExpLogVariants, StridedWalksGiveTheUnitStrideResultsAndReports) {
    for (const Function& f : kFunctions) {
        const std::vector<float> a = mixed_inputs(f, 77, 23);  // main blocks, scalar tails
        for (int level = 0; level < 3; ++level) {
            expect_strided_as_unit_stride(reports_, f.level[level], f.strided[level], a,
                                          kernel_name(f, level));
        }
    }
}

// The routine every level shares is a complete function of its own, with its statuses, to the
// accurate level's bound.
TEST_F(ExpLogVariants, SpecialValueRoutinesAreCompleteFunctions) {
    for (const Function& f : kFunctions) {
        std::mt19937 random(7);
        std::uniform_real_distribution<float> range(f.lo, f.hi);
        for (int i = 0; i < 20000; ++i) {
            const float x = range(random);
            float y = -7.0f;
            const int32_t status = f.routine[1](&x, &y);
            ASSERT_TRUE(accurate(f, 1, x, y)) << f.name << "(" << std::hexfloat << x << ") -> " << y;
            ASSERT_EQ(status, f.status(x)) << f.name << "(" << std::hexfloat << x << ")";
        }
    }
}

TEST_F(ExpLogVariants, SampledAccuracyWithinEachLevelsBound) {
    for (const Function& f : kFunctions) {
        const std::vector<float> a = mixed_inputs(f, 30000, 11);
        for (int level = 0; level < 3; ++level) {
            const std::vector<float> r = run(f.level[level], a);
            for (size_t i = 0; i < a.size(); ++i) {
                if (std::isnan(f.reference(a[i]))) continue;
                ASSERT_TRUE(accurate(f, level, a[i], r[i]))
                    << kernel_name(f, level) << " x = " << std::hexfloat << a[i] << " -> " << r[i];
            }
        }
    }
}

}  // namespace
