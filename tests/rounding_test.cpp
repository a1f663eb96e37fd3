// The rounding family: exact results bit for bit (sign of zero included) and the flags each
// function raises, under both subnormal settings and whatever the caller's rounding mode.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "kernels/kernels.h"
#include "support/fp_state.h"
#include "support/functions.h"
#include "vecmath.h"

namespace {

using namespace vecmath::test;

using Unit = void (*)(uint32_t, const float*, float*);
using Strided = void (*)(int32_t, const float*, int32_t, float*, int32_t);

const float kInf = std::numeric_limits<float>::infinity();
const float kNan = std::numeric_limits<float>::quiet_NaN();
const float kSignallingNan = from_bits(0x7FA00000);
const float kSubnormal = from_bits(0x00000123);
const float kMaxSubnormal = from_bits(0x007FFFFF);
const float kMin = std::numeric_limits<float>::min();
const float kMax = std::numeric_limits<float>::max();

using Function = FunctionLevels;
const std::vector<Function> kFunctions =
    functions_named({"ceil", "floor", "frac", "nearbyint", "rint", "round", "trunc", "maskadd"});

const Function& function(const std::string& name) { return by_name(kFunctions, name); }

bool same(float got, float want) {
    return std::isnan(want) ? std::isnan(got) : bits(got) == bits(want);
}

// TearDown puts the mode back to 0, so a test that switches to VECMATH_MODE_FTZDAZ does not pass
// the flush mode on to the tests that run after it.
class Rounding : public ::testing::Test {
protected:
    void TearDown() override { vecmath_set_mode(0); }
    FpStateRestorer restore_;
};

// Edge values bit for bit, with the inexact flag, under a caller rounding toward zero as well.
TEST_F(Rounding, EdgeValues) {
    struct Case {
        const char* fn;
        float x, want;
        uint32_t flags;
    };
    const Case cases[] = {
        {"ceil", -0.5f, -0.0f, kInexact},     {"ceil", 2.5f, 3.0f, kInexact},
        {"ceil", -0.0f, -0.0f, 0},            {"ceil", kSubnormal, 1.0f, kInexact},
        {"floor", 0.5f, 0.0f, kInexact},      {"floor", -kSubnormal, -1.0f, kInexact},
        {"trunc", -0.7f, -0.0f, kInexact},    {"trunc", 8388607.5f, 8388607.0f, kInexact},
        {"nearbyint", 2.5f, 2.0f, 0},         {"nearbyint", 3.5f, 4.0f, 0},
        {"nearbyint", -0.5f, -0.0f, 0},       {"rint", 2.5f, 2.0f, kInexact},
        {"rint", 3.5f, 4.0f, kInexact},       {"rint", -2.5f, -2.0f, kInexact},
        {"round", 0.5f, 1.0f, kInexact},      {"round", 1.5f, 2.0f, kInexact},
        {"round", 2.5f, 3.0f, kInexact},      {"round", -2.5f, -3.0f, kInexact},
        {"round", -0.4f, -0.0f, kInexact},    {"round", 0.49999997f, 0.0f, kInexact},
        {"round", 8388607.5f, 8388608.0f, kInexact}, {"round", -kInf, -kInf, 0},         {"round", kInf, kInf, 0},
        {"round", kSignallingNan, kNan, kInvalid}, {"round", kNan, kNan, 0},
        {"frac", 2.75f, 0.75f, kInexact},     {"frac", -2.75f, -0.75f, kInexact},
        {"frac", 3.0f, 0.0f, 0},              {"frac", -3.0f, -0.0f, 0},
        {"frac", 0.25f, 0.25f, kInexact},     {"frac", -0.0f, -0.0f, 0},
        {"frac", kInf, 0.0f, 0},              {"frac", -kInf, -0.0f, 0},
        {"frac", kNan, kNan, 0},              {"frac", kSignallingNan, kNan, kInvalid},
        {"frac", kSubnormal, kSubnormal, kInexact | kDenormal}, {"frac", kMax, 0.0f, 0},
        {"ceil", kSignallingNan, kNan, kInvalid}, {"ceil", kInf, kInf, 0},
        {"maskadd", -3.5f, 3.5f, 0},          {"maskadd", -0.0f, 0.0f, 0},
        {"maskadd", -kSubnormal, kSubnormal, kDenormal}, {"maskadd", kSignallingNan, kNan, kInvalid},
    };
    // Each case runs under two caller settings: the default control word, and the same word with
    // the rounding-control bits set, which is the toward-zero caller. Each level must give the
    // same result and flags under both.
    for (uint32_t caller : {0x1F80u, 0x1F80u | 0x6000u}) {
        for (const Case& c : cases) {
            const Function& f = function(c.fn);
            for (int level = 0; level < 3; ++level) {
                set_mxcsr(caller);
                float r = 0;
                f.level[level](1, &c.x, &r);
                // The flags are read before the control word is reset, because writing 0x1F80
                // clears the status bits that flags() reports.
                const uint32_t raised = flags();
                set_mxcsr(0x1F80);
                EXPECT_TRUE(same(r, c.want)) << c.fn << "(" << c.x << ") = " << r << " level " << level;
                EXPECT_EQ(raised, c.flags) << c.fn << "(" << c.x << ") level " << level;
            }
        }
    }
}

// Under the flush mode a subnormal input reads as a zero of its sign.
TEST_F(Rounding, FlushModeReadsSubnormalsAsZero) {
    vecmath_set_mode(VECMATH_MODE_FTZDAZ);
    struct Case {
        const char* fn;
        float x, want;
    };
    const Case cases[] = {{"ceil", kSubnormal, 0.0f},     {"ceil", kMaxSubnormal, 0.0f},
                          {"floor", -kSubnormal, -0.0f},  {"frac", kSubnormal, 0.0f},
                          {"frac", -kMaxSubnormal, -0.0f}, {"round", kSubnormal, 0.0f},
                          {"trunc", -kSubnormal, -0.0f},  {"maskadd", -kSubnormal, 0.0f},
                          {"ceil", kMin, 1.0f}};
    for (const Case& c : cases) {
        float r = 1;
        // Only level 1 is run here, with a single element per call.
        function(c.fn).level[1](1, &c.x, &r);
        EXPECT_TRUE(same(r, c.want)) << c.fn << "(" << c.x << ") = " << r;
    }
}

// Inputs spread over every binade and sign, with specials; all levels, unit and strided, agree
// with the reference bit for bit.
std::vector<float> sweep_inputs() {
    std::vector<float> x;
    // The counter is 64-bit so that the loop can step past 0xFFFFFFFF and stop. A 32-bit counter
    // would wrap around and never end. A step of 65521 gives 65,552 bit patterns spread over both
    // signs, every exponent, and the NaN encodings.
    for (uint64_t b = 0; b <= 0xFFFFFFFFull; b += 65521) x.push_back(from_bits(static_cast<uint32_t>(b)));
    // 8388607.5 is just below 2^23, where floats still have a half-unit fraction. 8388608 is 2^23,
    // where every float is an integer, and 16777215 is above it.
    for (float v : {0.0f, -0.0f, kInf, -kInf, kNan, 0.5f, -0.5f, 1.5f, -1.5f, 8388607.5f,
                    8388608.0f, 16777215.0f, kMax, -kMax, kMin, kMaxSubnormal}) {
        x.push_back(v);
    }
    return x;
}

TEST_F(Rounding, AllLevelsAndFormsMatchTheReference) {
    const std::vector<float> x = sweep_inputs();
    const int32_t n = static_cast<int32_t>(x.size());
    // rs holds twice as many elements because the strided call writes every second slot. Only the
    // even slots are compared.
    std::vector<float> r(x.size()), rs(2 * x.size());
    for (const Function& f : kFunctions) {
        for (int level = 0; level < 3; ++level) {
            f.level[level](static_cast<uint32_t>(n), x.data(), r.data());
            // Input stride 1 with output stride 2 exercises the strided form against the same
            // inputs as the unit-stride call.
            f.strided[level](n, x.data(), 1, rs.data(), 2);
            for (int32_t i = 0; i < n; ++i) {
                const float want = static_cast<float>(f.reference(x[i]));  // exact in double
                ASSERT_TRUE(same(r[i], want)) << f.name << " level " << level << " x = " << std::hexfloat << x[i];
                ASSERT_TRUE(same(rs[2 * i], want)) << f.name << " strided level " << level << " x = " << x[i];
            }
        }
    }
}

// The inexact flag is raised exactly for a non-integral input, by the functions that raise it.
TEST_F(Rounding, InexactFlagExactlyForNonIntegralInputs) {
    const std::vector<float> x = sweep_inputs();
    for (const Function& f : kFunctions) {
        // maskadd is left out of this check.
        if (std::string(f.name) == "maskadd") continue;
        for (size_t i = 0; i < x.size(); i += 7) {
            // NaN inputs are skipped because integrality has no meaning for them.
            if (std::isnan(x[i])) continue;
            set_mxcsr(0x1F80);
            float r;
            f.level[1](1, &x[i], &r);
            const bool integral = std::isinf(x[i]) || std::trunc(x[i]) == x[i];
            // The expected flag depends on the function's inexact_when_not_integral setting. For
            // example, EdgeValues shows nearbyint(2.5) raising nothing while rint(2.5) raises
            // inexact, so only functions that have this setting must raise inexact on non-integral
            // inputs.
            ASSERT_EQ(flags() & kInexact, f.inexact_when_not_integral && !integral ? kInexact : 0u) << f.name << "(" << x[i] << ")";
        }
    }
}

// Levels 0 and 1 are compared bit for bit on every sweep input, and the whole flag word must
// match, not only the inexact bit.
TEST_F(Rounding, RintLevelsZeroAndOneAreIdentical) {
    const std::vector<float> x = sweep_inputs();
    for (size_t i = 0; i < x.size(); ++i) {
        float r0, r1;
        set_mxcsr(0x1F80);
        rint_f32_a0(1, &x[i], &r0);
        const uint32_t flags0 = flags();
        set_mxcsr(0x1F80);
        rint_f32_a1(1, &x[i], &r1);
        ASSERT_EQ(bits(r0), bits(r1));
        ASSERT_EQ(flags0, flags());
    }
}

// frac's scalar routine is a complete frac for every input, not only for the ones the vector
// path sends it.
TEST_F(Rounding, FracRoutineIsCompleteAndNeverReports) {
    for (float x : sweep_inputs()) {
        float r = 0;
        // The level-1 routine is called directly on every sweep input. It must return 0 each time
        // and still give the reference result, including for inputs such as small fractions that
        // the vector path may handle itself.
        ASSERT_EQ(function("frac").routine[1](&x, &r), 0);
        ASSERT_TRUE(same(r, static_cast<float>(function("frac").reference(x)))) << std::hexfloat << x;
    }
    // This second part mixes infinities, a quiet NaN, a non-integral value and a signalling NaN,
    // and runs them through the public entry points.
    std::vector<float> x = {kInf, -kInf, kNan, 1.5f, kSignallingNan}, r(x.size());
    vecmath_clear_status();
    vecmath_frac_a1(5, x.data(), r.data());
    // An output base of r + 4 with stride -1 writes r[4] down to r[0], so the strided call stores
    // its results in reverse order over the unit-stride results.
    vecmath_frac_a1_strided(5, x.data(), 1, r.data() + 4, -1);
    // Status was cleared just before the two calls. It must still be 0 afterwards, even though the
    // batch contains a signalling NaN and infinities.
    EXPECT_EQ(vecmath_status(), 0u);
}

}  // namespace
