// The hyperbolic functions at their three levels: defined values, statuses and reports at the
// vector bounds and the first overflow, symmetry bit for bit, tanh's last rows, the flags of tiny
// and subnormal arguments, the scalar routines as complete functions, strided walks and sampled
// accuracy against a double-precision reference.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "kernels/kernels.h"
#include "support/family_test.h"
#include "support/functions.h"
#include "vecmath.h"

namespace {

using namespace vecmath::test;



// The thresholds of cosh and sinh, as patterns.
const float kOverflowBound = from_bits(0x42B2D4FD);  // smallest |x| whose result overflows
const float kGridBound = from_bits(0x42AEAC4E);      // vector bound of levels 2 and 0 (87.33653)
const float kTableBound = from_bits(0x42B16700);     // vector bound of level 1 (88.70117)
const float kSinhRows31To32 = from_bits(0x3FAEAC50); // 31.5 ln2/16: sinh level 1 changes its lead


using Function = FunctionLevels;
const std::vector<Function> kFunctions = functions_named({"cosh", "sinh", "tanh"});

const Function& function(const std::string& name) { return by_name(kFunctions, name); }

float call(Unit kernel, float x) {
    float r;
    kernel(1, &x, &r);
    return r;
}

std::string describe(const Function& f, int level, float x) {
    char text[96];
    std::snprintf(text, sizeof text, "%s level %d x = %a (0x%08X)", f.name, level, x, bits(x));
    return text;
}

using Hyperbolic = FamilyTest;

struct Case {
    const char* fn;
    float x;
    float want;      // the exact result, or NaN when the level's bound decides (finite results)
    int32_t status;  // reported status, 0 for none
};

// Each case runs at every level among ordinary elements (element 20 of 40: the main loop) and
// alone (the masked tail).
TEST_F(Hyperbolic, DefinedValuesStatusesAndReports) {
    const float kBounded = kNan;
    const Case cases[] = {
        {"cosh", 0.0f, 1.0f, 0},          {"cosh", -0.0f, 1.0f, 0},
        {"cosh", kInf, kInf, 0},          {"cosh", -kInf, kInf, 0},
        {"cosh", kMaxSubnormal, 1.0f, 0}, {"cosh", -kMinSubnormal, 1.0f, 0},
        {"cosh", kOverflowBound, kInf, 3}, {"cosh", -kOverflowBound, kInf, 3},
        {"cosh", below(kOverflowBound), kBounded, 0}, {"cosh", -89.0f, kBounded, 0},
        {"cosh", kMax, kInf, 3},          {"cosh", -kMax, kInf, 3},
        {"sinh", 0.0f, 0.0f, 0},          {"sinh", -0.0f, -0.0f, 0},
        {"sinh", kInf, kInf, 0},          {"sinh", -kInf, -kInf, 0},
        {"sinh", kMaxSubnormal, kMaxSubnormal, 0}, {"sinh", -kMinSubnormal, -kMinSubnormal, 0},
        {"sinh", kOverflowBound, kInf, 3}, {"sinh", -kOverflowBound, -kInf, 3},
        {"sinh", below(kOverflowBound), kBounded, 0}, {"sinh", -below(kOverflowBound), kBounded, 0},
        {"sinh", kMax, kInf, 3},          {"sinh", -kMax, -kInf, 3},
        {"tanh", 0.0f, 0.0f, 0},          {"tanh", -0.0f, -0.0f, 0},
        {"tanh", kInf, 1.0f, 0},          {"tanh", -kInf, -1.0f, 0},
        {"tanh", kMax, 1.0f, 0},          {"tanh", -kMax, -1.0f, 0},
        {"tanh", kMaxSubnormal, kMaxSubnormal, 0}, {"tanh", -kMinSubnormal, -kMinSubnormal, 0},
        {"tanh", 10.0f, 1.0f, 0},         {"tanh", -10.5f, -1.0f, 0},
        {"tanh", 12.0f, 1.0f, 0},         {"tanh", from_bits(0x7F080000), 1.0f, 0},
        {"tanh", from_bits(0x7F07FFFF), 1.0f, 0}, {"tanh", -from_bits(0x7F200000), -1.0f, 0},
        {"tanh", 0x1p-5f, kBounded, 0},   {"tanh", below(0x1p-5f), kBounded, 0},
        {"tanh", 0.125f, kBounded, 0},    {"tanh", -below(0.125f), kBounded, 0},
    };
    std::vector<Case> all(std::begin(cases), std::end(cases));
    // The vector bounds and their neighbours: finite results, from the vector path or from the
    // routine, without a report; both signs.
    for (const char* fn : {"cosh", "sinh"}) {
        for (const float bound : {kGridBound, kTableBound}) {
            for (const float x : {below(bound), bound, above(bound)}) {
                all.push_back({fn, x, kBounded, 0});
                all.push_back({fn, -x, kBounded, 0});
            }
        }
    }
    for (const Case& c : all) {
        const Function& f = function(c.fn);
        for (int level = 0; level < 3; ++level) {
            for (const uint32_t n : {1u, 40u}) {
                const uint32_t at = n / 2;
                std::vector<float> a(n, 0.75f), r(n);
                a[at] = c.x;
                reports_.clear();
                f.level[level](n, a.data(), r.data());
                const float y = r[at];
                const std::string what = describe(f, level, c.x) + " n = " + std::to_string(n);
                if (std::isnan(c.x)) {
                    EXPECT_TRUE(std::isnan(y) && (bits(y) & kQuietBit) != 0) << what;
                } else if (std::isnan(c.want)) {
                    EXPECT_TRUE(std::isfinite(y)) << what << " = " << y;
                    EXPECT_TRUE(within_level_bound(level, c.x, y, f.reference(c.x))) << what;
                } else {
                    EXPECT_EQ(bits(y), bits(c.want)) << what << " = " << y;
                }
                if (c.status == 0) {
                    EXPECT_TRUE(reports_.empty()) << what;
                    continue;
                }
                ASSERT_EQ(reports_.size(), 1u) << what;
                EXPECT_EQ(reports_[0].status, c.status) << what;
                EXPECT_EQ(reports_[0].index, static_cast<int32_t>(at)) << what;
                EXPECT_EQ(reports_[0].name, "vecmath_" + std::string(c.fn) + "_a" + std::to_string(level))
                    << what;
            }
        }
    }
    // NaNs, quiet and signalling, come out quiet and unreported.
    for (const Function& f : kFunctions) {
        for (int level = 0; level < 3; ++level) {
            for (const float x : {kNan, -kNan, kSignallingNan}) {
                reports_.clear();
                const float y = call(f.level[level], x);
                EXPECT_TRUE(std::isnan(y) && (bits(y) & kQuietBit) != 0) << describe(f, level, x);
                EXPECT_TRUE(reports_.empty()) << describe(f, level, x);
            }
        }
    }
}

// Inputs over every binade, both signs, specials and subnormals.
std::vector<float> sample_inputs(uint32_t step) {
    std::vector<float> x = vecmath::test::sample_inputs(step, {});
    for (float v : {0.0f, kInf, kMin, kMax, kMaxSubnormal, kGridBound, kTableBound, kOverflowBound}) {
        x.push_back(v);
        x.push_back(-v);
    }
    return x;
}

TEST_F(Hyperbolic, CoshIsEvenSinhAndTanhOddBitForBit) {
    // Densely up to |x| = 90, where the formulas and the routines' branches change; sparsely
    // beyond, where the results are +-inf or +-1 from the routines.
    std::vector<float> x = sample_inputs(1000003);
    for (uint32_t b = 0; b < bits(90.0f); b += 1999) x.push_back(from_bits(b));
    std::vector<float> minus_x(x.size()), r(x.size()), r_minus(x.size());
    for (size_t i = 0; i < x.size(); ++i) minus_x[i] = -x[i];
    for (const Function& f : kFunctions) {
        const uint32_t sign = std::string(f.name) == "cosh" ? 0 : 0x80000000u;
        for (int level = 0; level < 3; ++level) {
            f.level[level](static_cast<uint32_t>(x.size()), x.data(), r.data());
            f.level[level](static_cast<uint32_t>(x.size()), minus_x.data(), r_minus.data());
            for (size_t i = 0; i < x.size(); ++i) {
                if (std::isnan(x[i])) continue;
                ASSERT_EQ(bits(r_minus[i]), bits(r[i]) ^ sign) << describe(f, level, x[i]);
            }
        }
    }
}

// From 10 on tanh rounds to 1 (from about 9.01): the last row, the constant 1, serves up to the
// special bound, the routine beyond it.
TEST_F(Hyperbolic, TanhIsExactlyOneFromTenOn) {
    std::vector<float> x;
    for (uint32_t b = bits(10.0f); b <= bits(kMax); b += 9973) x.push_back(from_bits(b));
    x.push_back(kMax);
    std::vector<float> r(x.size());
    for (int level = 0; level < 3; ++level) {
        for (const float sign : {1.0f, -1.0f}) {
            std::vector<float> signed_x(x.size());
            for (size_t i = 0; i < x.size(); ++i) signed_x[i] = sign * x[i];
            function("tanh").level[level](static_cast<uint32_t>(x.size()), signed_x.data(), r.data());
            for (size_t i = 0; i < x.size(); ++i) {
                ASSERT_EQ(r[i], sign) << describe(function("tanh"), level, signed_x[i]);
            }
        }
    }
}

// Where sinh and tanh round to x and cosh to 1, every level gives exactly that, and nothing in
// the formulas falls below the normal range: no underflow or denormal-operand flag for a normal
// argument. Subnormal arguments give themselves too (and 1 for cosh); since sinh and tanh are
// not their argument there, the tiny inexact results raise underflow, as they call for.
TEST_F(Hyperbolic, TinyAndSubnormalArguments) {
    std::vector<float> tiny;
    for (uint32_t b = bits(kMin); b <= bits(0x1p-13f); b += 8191) {
        tiny.push_back(from_bits(b));
        tiny.push_back(-from_bits(b));
    }
    std::vector<float> r(tiny.size());
    for (const Function& f : kFunctions) {
        const bool is_cosh = std::string(f.name) == "cosh";
        for (int level = 0; level < 3; ++level) {
            clear_flags();
            f.level[level](static_cast<uint32_t>(tiny.size()), tiny.data(), r.data());
            EXPECT_EQ(flags() & (kUnderflow | kDenormal), 0u) << f.name << " level " << level;
            for (size_t i = 0; i < tiny.size(); ++i) {
                ASSERT_EQ(r[i], is_cosh ? 1.0f : tiny[i]) << describe(f, level, tiny[i]);
            }
            for (const float x : {kMinSubnormal, -from_bits(0x00400001), kMaxSubnormal}) {
                clear_flags();
                const float y = call(f.level[level], x);
                EXPECT_EQ(bits(y), bits(is_cosh ? 1.0f : x)) << describe(f, level, x);
                if (!is_cosh) {
                    EXPECT_NE(flags() & kUnderflow, 0u) << describe(f, level, x);
                }
            }
        }
    }
}

TEST_F(Hyperbolic, FlushModeReadsSubnormalsAsZeros) {
    vecmath_set_mode(VECMATH_MODE_FTZDAZ);
    for (const Function& f : kFunctions) {
        const bool is_cosh = std::string(f.name) == "cosh";
        for (int level = 0; level < 3; ++level) {
            for (const float x : {kMaxSubnormal, -kMinSubnormal}) {
                const float y = call(f.level[level], x);
                EXPECT_EQ(bits(y), bits(is_cosh ? 1.0f : std::copysign(0.0f, x)))
                    << describe(f, level, x);
            }
            EXPECT_EQ(call(f.level[level], kMin), is_cosh ? 1.0f : kMin) << f.name;
        }
    }
    EXPECT_TRUE(reports_.empty());
}

// Inexact is left out where the result is exact: the formulas run on some ordinary argument in
// the lanes the routine finishes, and tiny ones round 1 + tiny to 1.
TEST_F(Hyperbolic, FlagsReachTheCaller) {
    const uint32_t kNotInexact = kAllFlags & ~kInexact;
    const struct {
        const char* fn;
        float x;
        uint32_t raised;  // flags that must be raised
        uint32_t absent;  // flags that must not be
    } cases[] = {
        {"cosh", 100.0f, kOverflow | kInexact, kInvalid | kUnderflow},
        {"sinh", -kOverflowBound, kOverflow | kInexact, kInvalid | kUnderflow},
        {"cosh", 89.0f, kInexact, kInvalid | kOverflow | kUnderflow},
        {"sinh", -89.0f, kInexact, kInvalid | kOverflow | kUnderflow},
        {"cosh", kInf, 0, kNotInexact},
        {"cosh", -kInf, 0, kNotInexact},
        {"sinh", -kInf, 0, kNotInexact},
        {"tanh", kInf, 0, kNotInexact},
        {"tanh", -kMax, 0, kNotInexact},
        {"cosh", 0.0f, 0, kNotInexact},
        {"sinh", -0.0f, 0, kNotInexact},
        {"tanh", 0.0f, 0, kNotInexact},
        {"cosh", kSignallingNan, kInvalid, kOverflow | kUnderflow},
        {"sinh", kSignallingNan, kInvalid, kOverflow | kUnderflow},
        {"tanh", kSignallingNan, kInvalid, kOverflow | kUnderflow},
        {"sinh", kNan, 0, kNotInexact},
        {"tanh", -kNan, 0, kNotInexact},
    };
    for (const auto& c : cases) {
        const Function& f = function(c.fn);
        for (int level = 0; level < 3; ++level) {
            for (const uint32_t n : {1u, 32u}) {  // tail block, main loop
                const std::vector<float> a(n, c.x);
                std::vector<float> r(n);
                clear_flags();
                f.level[level](n, a.data(), r.data());
                EXPECT_EQ(flags() & c.raised, c.raised) << describe(f, level, c.x);
                EXPECT_EQ(flags() & c.absent, 0u) << describe(f, level, c.x);
            }
        }
    }
}

// The scalar routines are complete functions, also on the arguments the vector paths keep for
// themselves: cosh and sinh in double precision round once to single (correctly, but where the
// double reference cannot tell), with an overflow status exactly from T_over on; tanh's shared
// routine gives +-1 and quiet NaNs.
TEST_F(Hyperbolic, RoutinesAreCompleteFunctions) {
    std::mt19937 random(29);
    std::uniform_real_distribution<float> linear(-90.0f, 90.0f);
    std::uniform_real_distribution<float> exponent(-70.0f, 6.5f);
    std::vector<float> x = {0.0f, -0.0f, kMinSubnormal, -kMaxSubnormal, kMin, 0x1p-53f,
                            below(0x1p-53f), 0.25f, below(0.25f), 22.18f, 22.19f};
    for (int i = 0; i < 20000; ++i) {
        x.push_back(linear(random));
        x.push_back((i % 2 ? -1.0f : 1.0f) * std::exp2(exponent(random)));
    }
    for (const char* name : {"cosh", "sinh"}) {
        const Function& f = function(name);
        for (int level = 0; level < 3; ++level) {
            for (const float v : x) {
                float y = -1.0f;
                const int32_t status = f.routine[level](&v, &y);
                const double exact = f.reference(v);
                ASSERT_EQ(status, std::fabs(v) >= kOverflowBound ? 3 : 0) << describe(f, level, v);
                if (status == 3) {
                    ASSERT_EQ(y, std::copysign(kInf, static_cast<float>(exact)));
                } else if (exact == 0.0) {
                    ASSERT_EQ(bits(y), bits(v)) << describe(f, level, v);
                } else {
                    ASSERT_LE(ulp_error(y, exact), 0.5 + 0x1p-20) << describe(f, level, v) << " -> " << y;
                }
            }
        }
    }
    const struct {
        float x, want;
    } tanh_cases[] = {{kInf, 1.0f}, {-kInf, -1.0f}, {kMax, 1.0f}, {-0.5f, -1.0f}, {0.0f, 1.0f},
                      {-0.0f, -1.0f}, {kNan, kNan}, {kSignallingNan, kNan}};
    for (const auto& c : tanh_cases) {
        float y = 7.0f;
        EXPECT_EQ(tanh_f32_special(&c.x, &y), 0);
        EXPECT_TRUE(std::isnan(c.want) ? std::isnan(y) && (bits(y) & kQuietBit) != 0 : y == c.want)
            << c.x;
    }
}

// The strided walks, with reports among the results for cosh and sinh.
TEST_F(Hyperbolic, StridedResultsEqualUnitStrideResults) {
    std::vector<float> x = sample_inputs(1000003);
    x.insert(x.begin(), 1.375f);  // the broadcast stride's element
    x.resize(4291);            // a scalar tail for every block size
    expect_strided_walks_as_unit_stride(reports_, kFunctions, x);
}

// Sampled accuracy over all inputs, and densely next to the places where a formula changes:
// tanh's first rows, sinh's change of lead at level 1, the vector bounds and the first overflow.
TEST_F(Hyperbolic, SampledAccuracyWithinEachLevelsBound) {
    std::vector<float> x = sample_inputs(20011);
    for (const float edge : {0x1p-5f, 0.125f, kSinhRows31To32, kGridBound, kTableBound,
                             kOverflowBound}) {
        for (int32_t d = -300; d <= 300; ++d) {
            x.push_back(from_bits(bits(edge) + static_cast<uint32_t>(d)));
            x.push_back(-from_bits(bits(edge) + static_cast<uint32_t>(d)));
        }
    }
    expect_within_level_bounds(kFunctions, x);
}

}  // namespace
