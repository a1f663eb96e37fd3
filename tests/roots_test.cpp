// The reciprocal and root family: special values with their statuses and flags, subnormals
// under both subnormal settings, the edges of the vector paths, symmetry, strided forms and a
// sampled accuracy check against double precision.
#include <gtest/gtest.h>
#include <immintrin.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "kernels/kernels.h"
#include "support/family_test.h"
#include "support/functions.h"
#include "support/special_cases.h"
#include "vecmath.h"

namespace {

using namespace vecmath::test;



using Function = FunctionLevels;
const std::vector<Function> kFunctions = functions_named({"inv", "sqrt", "invsqrt", "cbrt", "invcbrt"});

const Function& function(const std::string& name) { return by_name(kFunctions, name); }

using Roots = FamilyTest;

constexpr uint32_t kCheckedFlags = kInvalid | kDivideByZero | kOverflow;

TEST_F(Roots, SpecialValuesStatusesAndFlags) {
    check_special_cases(reports_, 1.0f, kCheckedFlags, {
        {"inv", 0.0f, kInf, status::pole, kDivideByZero},        {"inv", -0.0f, -kInf, status::pole, kDivideByZero},
        {"inv", kInf, 0.0f, 0, 0},                     {"inv", -kInf, -0.0f, 0, 0},
        {"inv", kNan, kNan, 0, 0},                     {"inv", 0x1p127f, 0x1p-127f, 0, 0},
        {"inv", kMaxSubnormal, 1.0f / kMaxSubnormal, 0, 0},
        {"inv", -kMinSubnormal, -kInf, 0, kOverflow},
        {"sqrt", -1.0f, kNan, status::domain, kInvalid},            {"sqrt", -0.0f, -0.0f, 0, 0},
        {"sqrt", 0.0f, 0.0f, 0, 0},                    {"sqrt", kInf, kInf, 0, 0},
        {"sqrt", -kInf, kNan, status::domain, kInvalid},            {"sqrt", kNan, kNan, 0, 0},
        {"sqrt", -kMinSubnormal, kNan, status::domain, kInvalid},   {"sqrt", 0x1p-148f, 0x1p-74f, 0, 0},
        {"invsqrt", 0.0f, kInf, status::pole, kDivideByZero},     {"invsqrt", -0.0f, -kInf, status::pole, kDivideByZero},
        {"invsqrt", -1.0f, kNan, status::domain, kInvalid},         {"invsqrt", -kInf, kNan, status::domain, kInvalid},
        {"invsqrt", kInf, 0.0f, 0, 0},                 {"invsqrt", kNan, kNan, 0, 0},
        {"invsqrt", 0x1p-148f, 0x1p74f, 0, 0},
        {"cbrt", 0.0f, 0.0f, 0, 0},                    {"cbrt", -0.0f, -0.0f, 0, 0},
        {"cbrt", kInf, kInf, 0, 0},                    {"cbrt", -kInf, -kInf, 0, 0},
        {"cbrt", kNan, kNan, 0, 0},                    {"cbrt", 0x1p-147f, 0x1p-49f, 0, 0},
        {"cbrt", -0x1p-147f, -0x1p-49f, 0, 0},
        {"invcbrt", 0.0f, kInf, status::pole, kDivideByZero},     {"invcbrt", -0.0f, -kInf, status::pole, kDivideByZero},
        {"invcbrt", kInf, 0.0f, 0, 0},                 {"invcbrt", -kInf, -0.0f, 0, 0},
        {"invcbrt", kNan, kNan, 0, 0},                 {"invcbrt", 0x1p-147f, 0x1p49f, 0, 0},
        {"invcbrt", -0x1p-147f, -0x1p49f, 0, 0},
    });
}

// Under the flush mode a subnormal input is a zero of its sign, and a result that would be
// subnormal is a zero.
TEST_F(Roots, FlushModeReadsSubnormalsAsZeros) {
    vecmath_set_mode(VECMATH_MODE_FTZDAZ);
    check_special_cases(reports_, 1.0f, kCheckedFlags, {
        {"inv", kMaxSubnormal, kInf, status::pole, kDivideByZero},
        {"inv", -kMinSubnormal, -kInf, status::pole, kDivideByZero},
        {"inv", 0x1p127f, 0.0f, 0, 0},
        {"sqrt", kMaxSubnormal, 0.0f, 0, 0},           {"sqrt", -kMaxSubnormal, -0.0f, 0, 0},
        {"invsqrt", kMaxSubnormal, kInf, status::pole, kDivideByZero},
        {"invsqrt", -kMinSubnormal, -kInf, status::pole, kDivideByZero},
        {"cbrt", kMaxSubnormal, 0.0f, 0, 0},           {"cbrt", -kMinSubnormal, -0.0f, 0, 0},
        {"invcbrt", kMaxSubnormal, kInf, status::pole, kDivideByZero},
        {"invcbrt", -kMinSubnormal, -kInf, status::pole, kDivideByZero},
    });
}

float approximate_reciprocal(float x) { return _mm_cvtss_f32(_mm_rcp_ss(_mm_set_ss(x))); }
float approximate_reciprocal_sqrt(float x) { return _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(x))); }

float call(Unit kernel, float x) {
    float r;
    kernel(1, &x, &r);
    return r;
}

// The fast levels show which path a lane took: the vector path returns the processor's
// approximation (or a product with it), the scalar routine the correctly rounded value. The
// approximation's bits are the processor maker's own, so an input that tells the two paths apart
// is looked for on the running machine, stepping away from a path's edge into that path (every
// input between the edge and the one found takes the same path, since the test is a comparison
// of magnitudes). Such inputs are plentiful; if none turns up, the check is skipped, not assumed.
std::optional<float> first_telling(uint32_t edge, int32_t step, float (*vector_path)(float),
                                   float (*routine)(float)) {
    for (int32_t i = 0; i < 4096; ++i) {
        const float x = from_bits(edge + static_cast<uint32_t>(i * step));
        if (bits(vector_path(x)) != bits(routine(x))) return x;
    }
    return std::nullopt;
}

float reciprocal(float x) { return static_cast<float>(1.0 / x); }
float square_root(float x) { return static_cast<float>(std::sqrt(double{x})); }
float times_approximate_reciprocal_sqrt(float x) { return x * approximate_reciprocal_sqrt(x); }

TEST_F(Roots, VectorPathBoundaries) {
    // inv: magnitudes up to 0x7E7FE800 take the vector path, larger ones the routine.
    const auto inv_inside = first_telling(0x7E7FE800, -1, approximate_reciprocal, reciprocal);
    const auto inv_beyond = first_telling(0x7E7FE801, +1, approximate_reciprocal, reciprocal);
    // sqrt: the whole normal range takes the vector path, from its top and its bottom binade.
    const auto sqrt_top =
        first_telling(0x7F7FFFFF, -1, times_approximate_reciprocal_sqrt, square_root);
    const auto sqrt_bottom =
        first_telling(0x00800000, +1, times_approximate_reciprocal_sqrt, square_root);
    if (!inv_inside || !inv_beyond || !sqrt_top || !sqrt_bottom) {
        GTEST_SKIP() << "this processor's approximations agree with the correctly rounded "
                        "values on every input tried next to an edge";
    }
    EXPECT_EQ(bits(call(inv_f32_a2, *inv_inside)), bits(approximate_reciprocal(*inv_inside)));
    EXPECT_EQ(bits(call(inv_f32_a2, *inv_beyond)), bits(1.0f / *inv_beyond));
    EXPECT_EQ(bits(call(inv_f32_a0, *inv_beyond)), bits(1.0f / *inv_beyond));
    EXPECT_EQ(bits(call(sqrt_f32_a2, *sqrt_top)),
              bits(times_approximate_reciprocal_sqrt(*sqrt_top)));
    EXPECT_EQ(bits(call(sqrt_f32_a2, *sqrt_bottom)),
              bits(times_approximate_reciprocal_sqrt(*sqrt_bottom)));
}

TEST_F(Roots, RoutinesFinishWhatTheVectorPathsLeave) {
    // The approximation reads subnormals as zero (an infinite result); the routine divides.
    EXPECT_EQ(call(inv_f32_a2, kMaxSubnormal), 1.0f / kMaxSubnormal);
    EXPECT_EQ(call(inv_f32_a0, kMaxSubnormal), 1.0f / kMaxSubnormal);
    EXPECT_EQ(call(sqrt_f32_a2, kMaxSubnormal), static_cast<float>(std::sqrt(double{kMaxSubnormal})));
    EXPECT_EQ(call(sqrt_f32_a2, kInf), kInf);

    // cbrt(2^-126) = 2^-42 exactly; the balanced vector formula comes within its polynomial
    // error, while the routine's result for the largest subnormal is within one unit.
    for (Unit balanced : {cbrt_f32_a0, invcbrt_f32_a0}) {
        const float exact = balanced == cbrt_f32_a0 ? 0x1p-42f : 0x1p42f;
        EXPECT_NEAR(call(balanced, kMin) / exact, 1.0f, 0x1p-21f);
    }
    const double cbrt_below = std::cbrt(double{kMaxSubnormal});
    EXPECT_NEAR(call(cbrt_f32_a0, kMaxSubnormal), cbrt_below, 0x1p-23 * cbrt_below);
    EXPECT_NEAR(call(invcbrt_f32_a0, kMaxSubnormal), 1.0 / cbrt_below, 0x1p-23 / cbrt_below);
}

// A block of zeros, subnormals and infinities takes no invalid operation anywhere: neither the
// vector formulas (which would meet 0 * inf) nor the routines, whose results are defined.
TEST_F(Roots, NoInvalidFlagFromZerosSubnormalsAndInfinities) {
    std::vector<float> a(64), r(64);
    const float kinds[4] = {0.0f, -0.0f, kInf, kMaxSubnormal};
    for (size_t i = 0; i < a.size(); ++i) a[i] = kinds[i % 4];
    for (const Function& f : kFunctions) {
        for (int level = 0; level < 3; ++level) {
            set_mxcsr(0x1F80);
            f.level[level](static_cast<uint32_t>(a.size()), a.data(), r.data());
            EXPECT_EQ(flags() & kInvalid, 0u) << f.name << " level " << level;
        }
    }
    // Negative numbers add exactly the routine's own invalid operation for their NaN results,
    // and nothing from the vector path of sqrt at the same time.
    for (size_t i = 0; i < a.size(); i += 4) a[i] = -2.0f;
    for (size_t i = 3; i < a.size(); i += 4) a[i] = kInf;  // no overflow from subnormals
    for (int level = 0; level < 3; ++level) {
        set_mxcsr(0x1F80);
        sqrt_f32_a1(static_cast<uint32_t>(a.size()), a.data(), r.data());
        EXPECT_EQ(flags() & kCheckedFlags, kInvalid);
    }
}

// invsqrt level 1 keeps its bound up to the largest float under both subnormal settings (the
// seed's square is below the normal range there) and raises no underflow for these normal
// results.
TEST_F(Roots, InvsqrtAccurateAtTheTopOfTheRange) {
    std::vector<float> x;
    for (uint32_t b = bits(0x1p126f); b <= bits(kMax); b += 997) x.push_back(from_bits(b));
    std::vector<float> r(x.size());
    for (uint32_t mode : {0u, VECMATH_MODE_FTZDAZ}) {
        vecmath_set_mode(mode);
        set_mxcsr(0x1F80);
        invsqrt_f32_a1(static_cast<uint32_t>(x.size()), x.data(), r.data());
        EXPECT_EQ(flags() & kUnderflow, 0u) << "mode " << mode;
        for (size_t i = 0; i < x.size(); ++i) {
            const double ref = 1.0 / std::sqrt(double{x[i]});
            ASSERT_LE(std::fabs(r[i] - ref), 0x1p-24 * 0x1p-63) << "mode " << mode << " x = " << x[i];
        }
    }
}

// Inputs over every binade, both signs, specials and subnormals.
std::vector<float> sample_inputs(uint32_t step) {
    return vecmath::test::sample_inputs(
        step, {0.0f, -0.0f, kInf, -kInf, kNan, kMin, kMax, kMaxSubnormal, 1.0f, 8.0f, -8.0f});
}

TEST_F(Roots, CubeRootsAreOddBitForBit) {
    std::vector<float> x = sample_inputs(4099);
    for (const char* name : {"cbrt", "invcbrt"}) {
        for (int level = 0; level < 3; ++level) {
            expect_odd(function(name).level[level], x,
                       std::string(name) + " level " + std::to_string(level));
        }
    }
}

// Every strided walk (quad, vector of 8, 16 and 32, scalar tail) gives the unit-stride results
// and the same reports, for inputs, result strides of either sign and the broadcast stride 0.
TEST_F(Roots, StridedResultsEqualUnitStrideResults) {
    std::vector<float> x = sample_inputs(1000003);
    x.resize(4291);  // a scalar tail for every block size
    expect_strided_walks_as_unit_stride(reports_, kFunctions, x);
}

// Sampled accuracy over all finite inputs (the exhaustive figures are in docs/accuracy.md):
// level 1 within one unit (inv correctly rounded), level 0 within four, level 2 within 2^-11
// relative; subnormal inputs under IEEE handling included.
TEST_F(Roots, SampledAccuracyWithinTheLevelBounds) {
    std::vector<float> x = sample_inputs(20011);
    for (uint32_t b = 1; b < 0x00800000u; b += 1021) x.push_back(from_bits(b));
    std::vector<float> r(x.size());
    const double level_ulps[2] = {4.0, 1.0};
    for (const Function& f : kFunctions) {
        for (int level = 0; level < 3; ++level) {
            f.level[level](static_cast<uint32_t>(x.size()), x.data(), r.data());
            for (size_t i = 0; i < x.size(); ++i) {
                const double ref = f.reference(x[i]);
                const float rounded = static_cast<float>(ref);
                if (!std::isfinite(rounded) || rounded == 0.0f) {
                    ASSERT_TRUE(same(r[i], rounded)) << f.name << " level " << level << " x = " << x[i];
                    continue;
                }
                const std::string what = std::string(f.name) + " level " + std::to_string(level) +
                                         " x = " + std::to_string(x[i]);
                if (level == 2) {
                    ASSERT_LE(std::fabs(r[i] - ref), 0x1p-11 * std::fabs(ref)) << what;
                } else if (level == 1 && std::string(f.name) == "inv") {
                    ASSERT_EQ(r[i], rounded) << what;
                } else {
                    ASSERT_LE(ulp_error(r[i], ref), level_ulps[level]) << what << " = " << r[i];
                }
            }
        }
    }
}

// The smallest normal inputs of sqrt: under the flush mode levels 1 and 0 keep their bounds
// (a residual below the normal range would be flushed and its correction lost), and under IEEE
// handling their normal results raise neither underflow nor denormal-operand flags.
TEST_F(Roots, SqrtOfTheSmallestNormals) {
    std::vector<float> x;
    for (uint32_t b = 0x00800000u; b < 0x0D000000u; b += 1021) x.push_back(from_bits(b));
    std::vector<float> r(x.size());
    const Function& f = function("sqrt");
    const double level_ulps[2] = {4.0, 1.0};
    for (uint32_t mode : {0u, VECMATH_MODE_FTZDAZ}) {
        vecmath_set_mode(mode);
        for (int level = 0; level < 2; ++level) {
            clear_flags();
            f.level[level](static_cast<uint32_t>(x.size()), x.data(), r.data());
            EXPECT_EQ(flags() & (kUnderflow | kDenormal), 0u) << "level " << level;
            for (size_t i = 0; i < x.size(); ++i) {
                ASSERT_LE(ulp_error(r[i], std::sqrt(double{x[i]})), level_ulps[level])
                    << "level " << level << " mode " << mode << " x = " << std::hexfloat << x[i];
            }
        }
    }
}

}  // namespace
