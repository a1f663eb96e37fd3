// The inverse trigonometric functions at their three levels: special values with their statuses,
// reports and flags, the edges of the domain and of the two ranges, the arctangent's level-1
// breakpoints, the special-value routines as complete functions, symmetry, strided forms and a
// sampled accuracy check against double precision.
#include <gtest/gtest.h>
#include <immintrin.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "kernels/invtrig/atan_intervals.h"
#include "kernels/kernels.h"
#include "support/family_test.h"
#include "support/functions.h"
#include "support/special_cases.h"
#include "tables/invtrig_tables.h"
#include "vecmath.h"

namespace {

using namespace vecmath::test;


const float kHalfPi = from_bits(0x3FC90FDB);  // pi/2 rounded to single
const float kPi = from_bits(0x40490FDB);      // pi rounded to single
const float kAboveOne = from_bits(0x3F800001);  // 1 + 2^-23

using Function = FunctionLevels;
const std::vector<Function> kFunctions = functions_named({"asin", "acos", "atan"});

const Function& function(const std::string& name) { return by_name(kFunctions, name); }

using InvTrig = FamilyTest;

constexpr uint32_t kCheckedFlags = kInvalid | kDivideByZero | kOverflow | kUnderflow;

TEST_F(InvTrig, SpecialValuesStatusesAndFlags) {
    check_special_cases(reports_, 0.25f, kCheckedFlags, {
        // Zeros and the domain's edges: exact, no report, no flag.
        {"asin", 0.0f, 0.0f, 0, 0},               {"asin", -0.0f, -0.0f, 0, 0},
        {"acos", 0.0f, kHalfPi, 0, 0},            {"acos", -0.0f, kHalfPi, 0, 0},
        {"atan", 0.0f, 0.0f, 0, 0},               {"atan", -0.0f, -0.0f, 0, 0},
        {"asin", 1.0f, kHalfPi, 0, 0},            {"asin", -1.0f, -kHalfPi, 0, 0},
        {"acos", 1.0f, 0.0f, 0, 0},               {"acos", -1.0f, kPi, 0, 0},
        // Outside the domain: a NaN computed so that it raises invalid, and one report.
        {"asin", kAboveOne, kNan, status::domain, kInvalid},   {"asin", -kAboveOne, kNan, status::domain, kInvalid},
        {"asin", kInf, kNan, status::domain, kInvalid},        {"asin", -kInf, kNan, status::domain, kInvalid},
        {"asin", kMax, kNan, status::domain, kInvalid},        {"asin", -2.0f, kNan, status::domain, kInvalid},
        {"acos", kAboveOne, kNan, status::domain, kInvalid},   {"acos", -kAboveOne, kNan, status::domain, kInvalid},
        {"acos", kInf, kNan, status::domain, kInvalid},        {"acos", -kInf, kNan, status::domain, kInvalid},
        {"acos", -kMax, kNan, status::domain, kInvalid},       {"acos", 3.0f, kNan, status::domain, kInvalid},
        // NaNs stay NaNs, quietly.
        {"asin", kNan, kNan, 0, 0},               {"acos", kNan, kNan, 0, 0},
        {"atan", kNan, kNan, 0, 0},               {"atan", -kNan, kNan, 0, 0},
        // The arctangent never reports; its largest arguments give +-pi/2.
        {"atan", kInf, kHalfPi, 0, 0},            {"atan", -kInf, -kHalfPi, 0, 0},
        {"atan", kMax, kHalfPi, 0, 0},            {"atan", -kMax, -kHalfPi, 0, 0},
        {"atan", 0x1p100f, kHalfPi, 0, 0},        {"atan", -0x1p127f, -kHalfPi, 0, 0},
        // Tiny normal arguments give normal results: no underflow from their squares.
        {"asin", 1e-30f, 1e-30f, 0, 0},           {"asin", -0x1p-126f, -0x1p-126f, 0, 0},
        {"acos", 1e-30f, kHalfPi, 0, 0},          {"acos", -1e-30f, kHalfPi, 0, 0},
        {"atan", 1e-30f, 1e-30f, 0, 0},           {"atan", -0x1p-126f, -0x1p-126f, 0, 0},
        // Subnormal arguments give themselves, tiny and inexact: underflow.
        {"asin", kMinSubnormal, kMinSubnormal, 0, kUnderflow},
        {"asin", -kMaxSubnormal, -kMaxSubnormal, 0, kUnderflow},
        {"atan", kMaxSubnormal, kMaxSubnormal, 0, kUnderflow},
        {"atan", -kMinSubnormal, -kMinSubnormal, 0, kUnderflow},
    });
}

// Under the flush mode a subnormal argument is a zero of its sign.
TEST_F(InvTrig, FlushModeReadsSubnormalsAsZeros) {
    vecmath_set_mode(VECMATH_MODE_FTZDAZ);
    check_special_cases(reports_, 0.25f, kCheckedFlags, {
        {"asin", kMaxSubnormal, 0.0f, 0, 0},     {"asin", -kMinSubnormal, -0.0f, 0, 0},
        {"acos", -kMaxSubnormal, kHalfPi, 0, 0}, {"atan", -kMaxSubnormal, -0.0f, 0, 0},
    });
}

// The two ranges of the arcsine and arccosine meet at |x| = 1/2 (which belongs to the large one,
// computed through the root of y = 1/4); the domain ends at 1. Every level keeps its bound there.
TEST_F(InvTrig, AccurateAcrossTheRangesAndAtTheEdges) {
    std::vector<float> x;
    for (float edge : {0.5f, 1.0f}) {
        for (int k = -40; k <= 40; ++k) {
            if (k <= 0 || edge < 1.0f) x.push_back(from_bits(static_cast<uint32_t>(bits(edge) + k)));
        }
    }
    const size_t positive = x.size();
    for (size_t i = 0; i < positive; ++i) x.push_back(-x[i]);
    std::vector<float> r(x.size());
    for (const char* name : {"asin", "acos"}) {
        const Function& f = function(name);
        for (int level = 0; level < 3; ++level) {
            f.level[level](static_cast<uint32_t>(x.size()), x.data(), r.data());
            for (size_t i = 0; i < x.size(); ++i) {
                EXPECT_TRUE(within_level_bound(level, x[i], r[i], f.reference(x[i])))
                    << name << " level " << level << " x = " << x[i] << " got " << r[i];
            }
        }
    }
}

// The level-1 arctangent's intervals: B1, B2 and B3 start the upper of their two intervals, B4
// still belongs to I4; and around each breakpoint the level keeps its bound.
TEST_F(InvTrig, ArctangentLevel1Breakpoints) {
    using K = vecmath::tables::atan_a1;
    struct Case {
        int32_t pattern;
        int interval;
    };
    const Case cases[] = {{K::B1 - 1, 1}, {K::B1, 2},     {K::B2 - 1, 2}, {K::B2, 3},
                          {K::B3 - 1, 3}, {K::B3, 4},     {K::B4, 4},     {K::B4 + 1, 5},
                          {0, 1},         {0x7F800000, 5}};
    for (const Case& c : cases) {
        const vecmath::AtanIntervals m = vecmath::atan_intervals<K>(_mm256_set1_epi32(c.pattern));
        int interval = 1;
        for (__m256 mask : {m.from2, m.from3, m.from4, m.in5}) {
            interval += _mm256_movemask_ps(mask) == 0xFF;
        }
        EXPECT_EQ(interval, c.interval) << "pattern " << std::hex << c.pattern;
    }
    for (int32_t b : {K::B1, K::B2, K::B3, K::B4}) {
        std::vector<float> x;
        for (int k = -64; k <= 64; ++k) x.push_back(from_bits(static_cast<uint32_t>(b + k)));
        std::vector<float> r(x.size());
        vecmath_atan_a1(static_cast<uint32_t>(x.size()), x.data(), r.data());
        for (size_t i = 0; i < x.size(); ++i) {
            EXPECT_LE(ulp_error(r[i], std::atan(double{x[i]})), 1.0) << "x = " << x[i];
        }
    }
}

// Called directly, the routines compute their function for every argument, also those the vector
// formulas keep for themselves, rounded once to single (the correctly rounded values from MPFR).
TEST_F(InvTrig, RoutinesAreCompleteFunctions) {
    struct Case {
        const char* fn;
        float x, want;
        int32_t status;
    };
    const Case cases[] = {
        {"asin", -0.3f, -0x1.38015ap-2f, 0}, {"asin", 0.75f, 0x1.b23532p-1f, 0},
        {"asin", 0.5f, 0x1.0c1524p-1f, 0},   {"asin", -1.0f, -kHalfPi, 0},
        {"asin", -0.0f, -0.0f, 0},           {"asin", kMinSubnormal, kMinSubnormal, 0},
        {"asin", kAboveOne, kNan, 1},        {"asin", -kInf, kNan, 1},
        {"asin", kNan, kNan, 0},
        {"acos", 0.75f, 0x1.720a3ap-1f, 0},  {"acos", -0.3f, 0x1.e0200cp+0f, 0},
        {"acos", -0.5f, 0x1.0c1524p+1f, 0},  {"acos", 1.0f, 0.0f, 0},
        {"acos", -1.0f, kPi, 0},             {"acos", 0.0f, kHalfPi, 0},
        {"acos", -kAboveOne, kNan, 1},       {"acos", kInf, kNan, 1},
        {"acos", kNan, kNan, 0},
        {"atan", 0.75f, 0x1.4978fap-1f, 0},  {"atan", -0.3f, -0x1.2a73a8p-2f, 0},
        {"atan", 0.5f, 0x1.dac67p-2f, 0},    {"atan", -kInf, -kHalfPi, 0},
        {"atan", kMax, kHalfPi, 0},          {"atan", -0.0f, -0.0f, 0},
        {"atan", kNan, kNan, 0},
    };
    for (const Case& c : cases) {
        for (Routine routine : function(c.fn).routine) {
            if (routine == nullptr) continue;
            float out = 12.0f;
            EXPECT_EQ(routine(&c.x, &out), c.status) << c.fn << "(" << c.x << ")";
            EXPECT_TRUE(same(out, c.want)) << c.fn << "(" << c.x << ") = " << out;
        }
    }
}

// Inputs over every binade, both signs, specials and subnormals, and the patterns of [0, 1) every
// `domain_step` with both signs (outside [-1, 1] the arcsine and arccosine only report).
std::vector<float> sample_inputs(uint32_t step, uint32_t domain_step) {
    std::vector<float> x = vecmath::test::sample_inputs(
        step, {0.0f, -0.0f, kInf, -kInf, kNan, 0.5f, -0.5f, 1.0f, -1.0f, kMax, kMaxSubnormal});
    for (uint32_t b = 0; b < bits(1.0f); b += domain_step) {
        x.push_back(from_bits(b));
        x.push_back(-from_bits(b));
    }
    return x;
}

// The routines against the double-precision functions over all arguments: within half a unit
// and a hair (the double reference is itself rounded), NaN for NaN.
TEST_F(InvTrig, RoutinesWithinHalfAUnitOnASample) {
    const std::vector<float> x = sample_inputs(65521, 65521);
    for (const Function& f : kFunctions) {
        for (Routine routine : f.routine) {
            if (routine == nullptr) continue;
            for (float v : x) {
                float out;
                routine(&v, &out);
                const double exact = f.reference(v);
                if (std::isnan(exact)) {
                    ASSERT_TRUE(std::isnan(out)) << f.name << "(" << v << ")";
                } else {
                    ASSERT_LE(ulp_error(out, exact), 0.5 + 0x1p-20)
                        << f.name << "(" << v << ") = " << out;
                }
            }
        }
    }
}

TEST_F(InvTrig, OddFunctionsAreOddBitForBit) {
    std::vector<float> x = sample_inputs(65521, 1021);
    for (const char* name : {"asin", "atan"}) {
        for (int level = 0; level < 3; ++level) {
            expect_odd(function(name).level[level], x,
                       std::string(name) + " level " + std::to_string(level));
        }
    }
}

// Blocks of the arguments whose intermediate values could leave the normal range or meet 1/0 or
// 0 * inf raise nothing for results that are finite, normal and in the domain.
TEST_F(InvTrig, NoFlagsFromExtremeArgumentsWithOrdinaryResults) {
    const std::vector<float> a = {0.0f, -0.0f, 1e-30f, -0x1p-126f, 0x1p-63f, 0.5f, -0.5f, 1.0f,
                                  -1.0f, 0.25f, 0x1p-20f, -0.75f, 0x1.fffffep-1f, 2e-38f, 0.999f,
                                  -1e-20f};
    std::vector<float> big = a;
    for (float v : {kInf, -kInf, kMax, -kMax, 0x1p126f, 0x1.fffffep125f, 0x1p64f, 3.0f}) {
        big.push_back(v);
    }
    std::vector<float> r(big.size());
    for (const Function& f : kFunctions) {
        const std::vector<float>& x = std::string(f.name) == "atan" ? big : a;
        for (int level = 0; level < 3; ++level) {
            set_mxcsr(0x1F80);
            f.level[level](static_cast<uint32_t>(x.size()), x.data(), r.data());
            EXPECT_EQ(flags() & kCheckedFlags, 0u) << f.name << " level " << level;
        }
    }
}

// Every strided walk gives the unit-stride results and the same reports, for strides of either
// sign and the broadcast stride 0.
TEST_F(InvTrig, StridedResultsEqualUnitStrideResults) {
    std::vector<float> x = sample_inputs(1000003, 250007);
    x.resize(4291);  // a scalar tail for every block size
    expect_strided_walks_as_unit_stride(reports_, kFunctions, x);
}

// Sampled accuracy over all inputs (the exhaustive figures are in docs/accuracy.md), with the
// arguments in [-1, 1] sampled more densely: level 1 within one unit, level 0 within four,
// level 2 within 2^-11 relative.
TEST_F(InvTrig, SampledAccuracyWithinTheLevelBounds) {
    const std::vector<float> x = sample_inputs(65521, 2039);
    expect_within_level_bounds(kFunctions, x);
}

}  // namespace
