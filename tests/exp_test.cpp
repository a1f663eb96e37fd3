// The exponential at its three levels: range thresholds on both sides, special values and their
// statuses, quiet range mode, the flags that reach the caller, strided walks, and accuracy on a
// sample against a double-precision reference.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "kernels/common/scalar.h"
#include "kernels/kernels.h"
#include "support/family_test.h"
#include "support/functions.h"
#include "vecmath.h"

namespace {

using namespace vecmath::test;



// The thresholds, as exact single patterns (checked against a double reference below).
const float kOverflowBound = from_bits(0x42B17217);    // largest x with finite e^x
const float kUnderflowBound = from_bits(0xC2CFF1B4);   // smallest x with e^x above +0
const float kNormalBound = from_bits(0xC2AEAC4F);      // smallest x with normal e^x
const float kVectorBound = from_bits(0x42AEAC4F);      // 87.33654, 126 ln 2 rounded down


using Level = LevelKernels;
const std::vector<Level> kLevels = by_name(kAllFunctions, "exp").levels();

double reference(float x) { return std::exp(static_cast<double>(x)); }
bool accurate(int level, float x, float y) { return within_level_bound(level, x, y, reference(x)); }

class Exp : public FamilyTest {};

// Each input is placed among ordinary ones, at an index that lands in the main loop.
struct Case {
    const char* what;
    float x;
    int32_t status;  // reported status, 0 for none
    float exact;     // the exact expected result, or NaN when `accurate` decides
};

const Case kCases[] = {
    {"+0 gives 1", 0.0f, 0, 1.0f},
    {"NaN stays NaN, unreported", kNan, 0, kNan},
    {"signalling NaN comes out quiet, unreported", kSignallingNan, 0, kNan},
    {"+inf gives +inf, unreported", kInf, 0, kInf},
    {"-inf gives +0, unreported", -kInf, 0, 0.0f},
    {"largest finite result", kOverflowBound, 0, kNan},
    {"first overflow", above(kOverflowBound), status::overflow, kInf},
    {"overflow", 100.0f, status::overflow, kInf},
    {"largest single", std::numeric_limits<float>::max(), status::overflow, kInf},
    {"last lane inside the vector bound", below(kVectorBound), 0, kNan},
    {"vector bound", kVectorBound, 0, kNan},
    {"first lane beyond the vector bound", above(kVectorBound), 0, kNan},
    {"k reaches 128", 88.5f, 0, kNan},
    {"smallest normal result, at -vector bound", kNormalBound, 0, kNan},
    {"largest subnormal result", below(kNormalBound), status::underflow, kNan},
    {"subnormal result", -100.0f, status::underflow, kNan},
    {"smallest non-zero result", kUnderflowBound, status::underflow, from_bits(1)},
    {"first zero result", below(kUnderflowBound), status::underflow, 0.0f},
    {"lowest single", std::numeric_limits<float>::lowest(), status::underflow, 0.0f},
};

TEST_F(Exp, ThresholdsAreTheExactBoundsOfTheSingleRange) {
    const float max = std::numeric_limits<float>::max();
    const float min_normal = std::numeric_limits<float>::min();
    EXPECT_LE(static_cast<float>(reference(kOverflowBound)), max);
    EXPECT_EQ(static_cast<float>(reference(above(kOverflowBound))), kInf);
    EXPECT_GT(static_cast<float>(reference(kUnderflowBound)), 0.0f);
    EXPECT_EQ(static_cast<float>(reference(below(kUnderflowBound))), 0.0f);
    EXPECT_GE(static_cast<float>(reference(kNormalBound)), min_normal);
    EXPECT_LT(static_cast<float>(reference(below(kNormalBound))), min_normal);
    EXPECT_LE(static_cast<double>(kVectorBound), 126 * std::log(2.0));
    EXPECT_GT(static_cast<double>(above(kVectorBound)), 126 * std::log(2.0));
}

TEST_F(Exp, SpecialValuesStatusesAndReports) {
    for (const Level& l : kLevels) {
        for (const Case& c : kCases) {
            SCOPED_TRACE(std::string(l.name) + ": " + c.what);
            std::vector<float> a(45, 1.0f);
            a[21] = c.x;
            const std::vector<float> r = run(l.unit, a);
            const float y = r[21];
            if (std::isnan(c.exact)) {
                if (std::isnan(c.x)) {
                    EXPECT_TRUE(std::isnan(y) && (bits(y) & kQuietBit) != 0) << std::hex << bits(y);
                } else {
                    EXPECT_TRUE(std::isfinite(y)) << y;
                    EXPECT_TRUE(accurate(l.level, c.x, y)) << y;
                }
            } else if (l.level != 1 && c.x == 0.0f) {
                EXPECT_TRUE(accurate(l.level, c.x, y)) << y;  // levels 0 and 2 give c0
            } else {
                EXPECT_EQ(bits(y), bits(c.exact)) << y;
            }
            const std::vector<Report> expected =
                c.status == 0 ? std::vector<Report>{} : std::vector<Report>{{c.status, 21, y, l.name}};
            ASSERT_EQ(reports_.size(), expected.size());
            for (size_t i = 0; i < expected.size(); ++i) {
                EXPECT_EQ(reports_[i].status, expected[i].status);
                EXPECT_EQ(reports_[i].index, expected[i].index);
                EXPECT_EQ(reports_[i].name, expected[i].name);
            }
        }
    }
}

TEST_F(Exp, NegativeZeroGivesExactlyOneAtLevel1) {
    const std::vector<float> r = run(kLevels[1].unit, {-0.0f, 0.0f, from_bits(0x80000001)});
    EXPECT_EQ(r, (std::vector<float>{1.0f, 1.0f, 1.0f}));
}

// The routines are complete exponentials, also on arguments the vector path keeps for itself.
TEST_F(Exp, SpecialValueRoutinesAreCompleteExponentials) {
    std::mt19937 random(13);
    std::uniform_real_distribution<float> range(-104.0f, 89.0f);
    for (const Level& l : kLevels) {
        SCOPED_TRACE(l.name);
        for (int i = 0; i < 20000; ++i) {
            const float x = range(random);
            float y = -1.0f;
            const int32_t status = l.routine(&x, &y);
            ASSERT_TRUE(accurate(l.level, x, y)) << x << " -> " << y;
            ASSERT_EQ(status, x > kOverflowBound ? 3 : x < kNormalBound ? 4 : 0) << x;
        }
    }
    // Level 1 keeps 1 for arguments below 2^-52 in magnitude, subnormals included.
    for (const float x : {0x1p-53f, -0x1p-60f, from_bits(0x00000001), -0.0f}) {
        float y = 0.0f;
        EXPECT_EQ(exp_f32_a1_special(&x, &y), 0);
        EXPECT_EQ(y, 1.0f) << x;
    }
}

TEST_F(Exp, QuietRangeModeSettlesOnlyTheLanesBeyondTheThresholds) {
    vecmath_set_mode(VECMATH_MODE_QUIET_RANGE);
    const std::vector<float> a = {
        above(kOverflowBound),   // +inf, no report
        kOverflowBound,          // finite, from the routine
        88.0f,                   // between the vector bound and T_hi: the routine
        -100.0f,                 // between T_lo and the vector bound: subnormal, reported
        kUnderflowBound,         // smallest subnormal, reported
        below(kUnderflowBound),  // +0, no report
        kNan,                    // the routine: NaN, status 0
        -kInf,                   // +0
        kInf,                    // +inf
        1.0f,
    };
    for (const Level& l : kLevels) {
        SCOPED_TRACE(l.name);
        const std::vector<float> r = run(l.unit, a);
        EXPECT_EQ(r[0], kInf);
        EXPECT_TRUE(accurate(l.level, a[1], r[1]) && std::isfinite(r[1]));
        EXPECT_TRUE(accurate(l.level, a[2], r[2]));
        EXPECT_TRUE(accurate(l.level, a[3], r[3]) && r[3] > 0.0f);
        EXPECT_EQ(bits(r[4]), 1u);
        EXPECT_EQ(bits(r[5]), 0u);
        EXPECT_TRUE(std::isnan(r[6]));
        EXPECT_EQ(bits(r[7]), 0u);
        EXPECT_EQ(r[8], kInf);
        ASSERT_EQ(reports_.size(), 2u);
        EXPECT_EQ(reports_[0].index, 3);
        EXPECT_EQ(reports_[1].index, 4);
        EXPECT_EQ(reports_[0].status, 4);
        EXPECT_EQ(reports_[1].status, 4);
    }
}

// Only the error-mode byte 0x20 means quiet range mode; other bits of the word do not matter.
TEST_F(Exp, QuietRangeModeIsTheErrorModeByteAlone) {
    const std::vector<float> a = {above(kOverflowBound), below(kUnderflowBound)};
    const struct {
        uint32_t mode;
        size_t reports;
    } modes[] = {
        {0, 2},
        {0x2100, 2},
        {0x1000, 2},
        {VECMATH_MODE_QUIET_RANGE | VECMATH_MODE_FTZDAZ, 0},
        {VECMATH_MODE_QUIET_RANGE | 0xFF0000FFu, 0},
    };
    for (const Level& l : kLevels) {
        for (const auto& m : modes) {
            vecmath_set_mode(m.mode);
            const std::vector<float> r = run(l.unit, a);
            EXPECT_EQ(reports_.size(), m.reports) << l.name << " mode " << std::hex << m.mode;
            EXPECT_EQ(r, (std::vector<float>{kInf, 0.0f}));
        }
    }
}

TEST_F(Exp, FlagsReachTheCaller) {
    const struct {
        float x;
        uint32_t raised;  // flags that must be raised
        uint32_t absent;  // flags that must not be
    } cases[] = {
        {100.0f, kOverflow | kInexact, kInvalid | kDivideByZero},
        {-100.0f, kUnderflow | kInexact, kInvalid | kDivideByZero | kOverflow},
        {-200.0f, kUnderflow | kInexact, kInvalid | kOverflow},
        {std::numeric_limits<float>::lowest(), kUnderflow | kInexact, kInvalid | kOverflow},
        {kSignallingNan, kInvalid, kOverflow | kUnderflow},
        {0.0f, 0, kAllFlags},
        {kNan, 0, kAllFlags},
        {kInf, 0, kAllFlags},
        {-kInf, 0, kAllFlags},
    };
    for (const Level& l : kLevels) {
        for (const auto& c : cases) {
            for (const uint32_t n : {1u, 32u}) {  // tail block, main loop
                clear_flags();
                run(l.unit, std::vector<float>(n, c.x));
                EXPECT_EQ(flags() & c.raised, c.raised) << l.name << " x = " << c.x;
                EXPECT_EQ(flags() & c.absent, 0u) << l.name << " x = " << c.x;
            }
        }
    }
}

// e^x is never a float for x != 0, so every subnormal or zero result (status 4) is an inexact
// tiny one and raises underflow, also where the last scaling into the subnormal range happens to
// be exact (the first patterns below the normal bound, at levels 2 and 0).
TEST_F(Exp, UnderflowFlagWithEverySubnormalResult) {
    vecmath_set_report_handler(nullptr, nullptr);
    for (const Level& l : kLevels) {
        for (uint32_t b = bits(below(kNormalBound)); b <= bits(below(kUnderflowBound)); ++b) {
            const float x = from_bits(b);
            float r;
            clear_flags();
            l.unit(1, &x, &r);
            ASSERT_EQ(flags() & kUnderflow, kUnderflow) << l.name << " x = " << std::hexfloat << x;
        }
    }
}

// The routines' rounding into the subnormal range without a subnormal in arithmetic: the single
// the conversion gives, and inexact exactly where the conversion is, for ties, the rounding up to
// 2^-126, exact subnormals and random doubles below 2^-125.
TEST(BelowNormal, RoundsAsTheConversion) {
    std::vector<double> cases = {0.0, 0x1p-149, 0x1p-150, 0x3p-150, 0x5p-150, 0x1p-126,
                                 0x1p-126 - 0x1p-151, 0x1p-126 - 0x1p-160, 0x1.fffffep-126,
                                 0x1.ffffffp-126, 0x1p-200};
    std::mt19937_64 random(97);
    for (int i = 0; i < 200000; ++i) {
        cases.push_back(std::ldexp(static_cast<double>(random() >> 11), -53 - 125 - (i % 40)));
    }
    for (const double d : cases) {
        const vecmath::BelowNormal rounded = vecmath::below_normal(d);
        const float converted = static_cast<float>(d);
        ASSERT_EQ(bits(rounded.value), bits(converted)) << std::hexfloat << d;
        ASSERT_EQ(rounded.inexact, static_cast<double>(converted) != d) << std::hexfloat << d;
    }
}

// Where e^x rounds to 1 the result is 1 or within the level's bound, and nothing in the formulas
// falls below the normal range: no underflow or denormal-operand flag for a normal argument.
TEST_F(Exp, TinyArgumentsRaiseNoUnderflow) {
    std::vector<float> a;
    for (uint32_t b = 0x00800000u; b <= 0x33800000u; b += 4093) {
        a.push_back(from_bits(b));
        a.push_back(-from_bits(b));
    }
    for (const Level& l : kLevels) {
        clear_flags();
        const std::vector<float> r = run(l.unit, a);
        EXPECT_EQ(flags() & (kUnderflow | kDenormal), 0u) << l.name;
        for (size_t i = 0; i < a.size(); ++i) {
            ASSERT_TRUE(accurate(l.level, a[i], r[i])) << l.name << " x = " << std::hexfloat << a[i];
        }
    }
}

TEST_F(Exp, FlushModeFlushesSubnormalResultsAndStillReportsThem) {
    vecmath_set_mode(VECMATH_MODE_FTZDAZ);
    for (const Level& l : kLevels) {
        const std::vector<float> r = run(l.unit, {-100.0f, from_bits(0x00400000), 1.0f});
        EXPECT_EQ(bits(r[0]), 0u) << l.name;
        EXPECT_TRUE(accurate(l.level, 0.0f, r[1])) << l.name;  // a subnormal input reads as 0
        ASSERT_EQ(reports_.size(), 1u) << l.name;
        EXPECT_EQ(reports_[0].status, 4);
    }
}

// Random arguments over the whole range, specials among them.
std::vector<float> mixed_inputs(int n, uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> range(-110.0f, 95.0f);
    std::vector<float> a(n);
    for (float& x : a) x = range(random);
    for (int i = 3; i < n; i += 11) a[i] = i % 2 ? kNan : -kInf;
    return a;
}

TEST_F(Exp, StridedWalksGiveTheUnitStrideResultsAndReports) {
    const int n = 77;  // main blocks of 8 and 32, scalar tails
    const std::vector<float> a = mixed_inputs(n, 5);
    for (const Level& l : kLevels) {
        expect_strided_as_unit_stride(reports_, l.unit, l.strided, a, l.name);
    }
}

// A sample of every binade from 2^-30 up to the range ends, both signs, against the thresholds.
TEST_F(Exp, SampledAccuracyWithinEachLevelsBound) {
    std::vector<float> a;
    for (uint32_t b = bits(0x1p-30f); b <= bits(kOverflowBound); b += 997) a.push_back(from_bits(b));
    for (uint32_t b = bits(-0x1p-30f); b <= bits(kUnderflowBound); b += 997) {
        a.push_back(from_bits(b));
    }
    for (const Level& l : kLevels) {
        const std::vector<float> r = run(l.unit, a);
        for (size_t i = 0; i < a.size(); ++i) {
            ASSERT_TRUE(accurate(l.level, a[i], r[i])) << l.name << " x = " << a[i];
        }
    }
}

}  // namespace
