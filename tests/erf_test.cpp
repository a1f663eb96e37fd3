// The error functions at their three levels: special values, symmetry, saturation, the edges of
// the tables and of erfc's vector formula, the subnormal results and the report beyond them, the
// flags that reach the caller, erfc's scalar routine on its own, and a sampled accuracy check
// against a double-precision reference.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "kernels/kernels.h"
#include "support/family_test.h"
#include "support/functions.h"
#include "vecmath.h"

namespace {

using namespace vecmath::test;




// erf rounds to 1 from here on (erf(x) >= 1 - 2^-25).
const float kErfRoundsToOne = from_bits(0x407AD445);
// erfc: the bound of the vector formulas, the first subnormal result, the first +0 (XHI), and the
// negative bound from which erfc rounds to 2 (XLO).
const float kErfcT = 9.1875f;
const float kErfcSubnormal = from_bits(0x41131CE0);
const float kErfcZero = from_bits(0x4120DDFC);
const float kErfcTwo = from_bits(0xC07547CB);

using Level = LevelKernels;
using Function = FunctionLevels;
const Function& kErf = by_name(kAllFunctions, "erf");
const Function& kErfc = by_name(kAllFunctions, "erfc");

bool accurate(const Function& f, int level, float x, float y) {
    return within_level_bound(level, x, y, f.reference(x));
}

// One input: its result (exactly `want`, a NaN when `want` is one, or with `within` set anything
// within the level's bound), its reported status, the flags it must raise and those it must not.
struct Case {
    const char* what;
    float x, want;
    bool within;
    int32_t status;
    uint32_t raised, absent;
};

constexpr uint32_t kErrors = kInvalid | kDivideByZero | kOverflow | kUnderflow;

class ErrorFunctions : public FamilyTest {
protected:
    // Each case at every level, alone (the tail) and among ordinary inputs (a main-loop block).
    void check(const Function& f, const std::vector<Case>& cases) {
        for (const Level& l : f.levels()) {
            for (const Case& c : cases) {
                for (const uint32_t n : {1u, 40u}) {
                    SCOPED_TRACE(std::string(l.name) + ": " + c.what + ", n = " +
                                 std::to_string(n));
                    std::vector<float> a(n, 0.75f);
                    const uint32_t at = n / 2;
                    a[at] = c.x;
                    set_mxcsr(0x1F80);
                    const std::vector<float> r = run(l.unit, a);
                    const uint32_t raised = flags();
                    const float y = r[at];
                    if (c.within) {
                        EXPECT_TRUE(accurate(f, l.level, c.x, y)) << y;
                    } else {
                        EXPECT_TRUE(same(y, c.want)) << y;
                    }
                    EXPECT_EQ(raised & c.raised, c.raised) << std::hex << raised;
                    EXPECT_EQ(raised & c.absent, 0u) << std::hex << raised;
                    if (c.status == 0) {
                        EXPECT_TRUE(reports_.empty());
                    } else {
                        ASSERT_EQ(reports_.size(), 1u);
                        EXPECT_EQ(reports_[0].status, c.status);
                        EXPECT_EQ(reports_[0].index, static_cast<int32_t>(at));
                        EXPECT_EQ(reports_[0].name, l.name);
                        EXPECT_TRUE(same(reports_[0].result_during_report, c.want));
                    }
                }
            }
        }
    }
};

// ---- erf ---------------------------------------------------------------------------------------

TEST_F(ErrorFunctions, ErfSpecialValuesAndSaturation) {
    check(kErf, {
        {"+0", 0.0f, 0.0f, false, 0, 0, kErrors | kDenormal},
        {"-0", -0.0f, -0.0f, false, 0, 0, kErrors | kDenormal},
        {"+inf", kInf, 1.0f, false, 0, 0, kErrors},
        {"-inf", -kInf, -1.0f, false, 0, 0, kErrors},
        {"NaN", kNan, kNan, false, 0, 0, kErrors},
        {"-NaN", -kNan, kNan, false, 0, 0, kErrors},
        {"signalling NaN", kSignallingNan, kNan, false, 0, kInvalid, kDivideByZero | kOverflow},
        {"where erf rounds to 1", kErfRoundsToOne, 1.0f, false, 0, 0, kErrors},
        {"where erf rounds to -1", -kErfRoundsToOne, -1.0f, false, 0, 0, kErrors},
        {"just below", below(kErfRoundsToOne), 0.0f, true, 0, 0, kErrors},
        {"the levels' clamp", 4.0f, 1.0f, false, 0, 0, kErrors},
        {"beyond the clamp", above(4.0f), 1.0f, false, 0, 0, kErrors},
        {"large", -100.0f, -1.0f, false, 0, 0, kInvalid | kDivideByZero | kUnderflow},
        {"just below the fast level's saturation", below(2.625f), 0.0f, true, 0, 0, kErrors},
        {"the fast level's saturation", 2.625f, 0.0f, true, 0, 0, kErrors},
        {"just above", -above(2.625f), 0.0f, true, 0, 0, kErrors},
        {"first row of the accurate table", 0x1p-6f, 0.0f, true, 0, 0, kErrors},
        {"last of its row 0", below(0x1p-6f), 0.0f, true, 0, 0, kErrors},
        {"smallest normal", 0x1p-126f, 0.0f, true, 0, 0, kErrors | kDenormal},
        {"tiny", -0x1p-100f, 0.0f, true, 0, 0, kErrors | kDenormal},
        {"largest subnormal", from_bits(0x007FFFFF), 0.0f, true, 0, 0, kInvalid | kOverflow},
        {"smallest subnormal", -kMinSubnormal, -kMinSubnormal, false, 0, kUnderflow,
         kInvalid | kOverflow},
    });
}

// Where erf rounds to +-1 the fast level still evaluates its polynomial, whose powers of x^2
// overflow for large |x|: the overflow flag then reaches the caller with the exact result +-1.
// The other levels raise nothing there.
TEST_F(ErrorFunctions, ErfFastLevelOverflowsOnlyWhereItSaturates) {
    for (const float x : {1e4f, -1e20f, kMax, -kMax}) {
        for (const Level& l : kErf.levels()) {
            set_mxcsr(0x1F80);
            const std::vector<float> r = run(l.unit, {x});
            EXPECT_EQ(r[0], std::copysign(1.0f, x)) << l.name;
            EXPECT_EQ(flags() & kOverflow, l.level == 2 ? kOverflow : 0u) << l.name << " " << x;
            EXPECT_EQ(flags() & (kInvalid | kUnderflow), 0u) << l.name;
        }
    }
    // Up to 100 nothing overflows at any level.
    std::vector<float> a;
    for (float x = 0.0f; x <= 100.0f; x += 0.37f) a.push_back(x);
    for (const Level& l : kErf.levels()) {
        set_mxcsr(0x1F80);
        run(l.unit, a);
        EXPECT_EQ(flags() & kErrors, 0u) << l.name;
    }
}

// erf is odd: erf(-x) = -erf(x) bit for bit, and within the level's bound, over every binade.
TEST_F(ErrorFunctions, ErfIsOddBitForBit) {
    std::vector<float> a;
    for (uint32_t b = 0x00000001; b < 0x41000000; b += 7919) a.push_back(from_bits(b));
    std::vector<float> minus(a.size());
    for (size_t i = 0; i < a.size(); ++i) minus[i] = -a[i];
    for (const Level& l : kErf.levels()) {
        const std::vector<float> r = run(l.unit, a), s = run(l.unit, minus);
        for (size_t i = 0; i < a.size(); ++i) {
            ASSERT_EQ(bits(s[i]), bits(-r[i])) << l.name << " x = " << std::hexfloat << a[i];
            ASSERT_TRUE(accurate(kErf, l.level, a[i], r[i])) << l.name << " x = " << a[i];
        }
    }
}

// On a grid point of the balanced level's table (d = 0) the result is the table's erf(x_k), the
// correctly rounded value; every level rounds to 1 from the first x whose erf does.
TEST_F(ErrorFunctions, ErfOnTheGridAndAtTheRoundingToOne) {
    std::vector<float> grid;
    for (int k = 1; k <= 512; ++k) grid.push_back(static_cast<float>(k) / 128);
    const std::vector<float> r = run(kErf.levels()[0].unit, grid);
    for (size_t i = 0; i < grid.size(); ++i) {
        EXPECT_EQ(r[i], static_cast<float>(std::erf(static_cast<double>(grid[i])))) << grid[i];
    }
    std::vector<float> a;
    for (uint32_t b = bits(kErfRoundsToOne); b < bits(4.25f); b += 3) a.push_back(from_bits(b));
    for (const Level& l : kErf.levels()) {
        const std::vector<float> s = run(l.unit, a);
        for (size_t i = 0; i < a.size(); ++i) ASSERT_EQ(s[i], 1.0f) << l.name << " x = " << a[i];
    }
}

// A subnormal x has the subnormal erf(x) ~ 1.128 x up to 0.886 2^-126: every such result raises
// underflow (no step of the formulas may be exact there for all of them), and a normal x raises
// no underflow however small.
TEST_F(ErrorFunctions, ErfUnderflowExactlyWithTheSubnormalResults) {
    vecmath_set_report_handler(nullptr, nullptr);
    for (const Level& l : kErf.levels()) {
        for (uint32_t b = 1; b < 0x00700000; b += 251) {
            for (const float x : {from_bits(b), from_bits(b | 0x80000000u)}) {
                float y;
                clear_flags();
                l.unit(1, &x, &y);
                ASSERT_EQ(flags() & kUnderflow, kUnderflow)
                    << l.name << " x = " << std::hexfloat << x;
                ASSERT_TRUE(accurate(kErf, l.level, x, y)) << l.name << " x = " << x;
            }
        }
        std::vector<float> a;
        for (uint32_t b = 0x00800000; b < 0x3C000000; b += 4093) a.push_back(from_bits(b));
        clear_flags();
        run(l.unit, a);
        EXPECT_EQ(flags() & (kUnderflow | kDenormal), 0u) << l.name;
    }
}

// ---- erfc --------------------------------------------------------------------------------------

TEST_F(ErrorFunctions, ErfcSpecialValuesStatusesAndFlags) {
    check(kErfc, {
        {"+0", 0.0f, 1.0f, false, 0, 0, kErrors | kDenormal},
        {"-0", -0.0f, 1.0f, false, 0, 0, kErrors | kDenormal},
        {"smallest subnormal", kMinSubnormal, 1.0f, false, 0, 0, kErrors},
        {"tiny negative", -0x1p-80f, 1.0f, false, 0, 0, kErrors},
        {"+inf", kInf, 0.0f, false, 0, 0, kErrors},
        {"-inf", -kInf, 2.0f, false, 0, 0, kErrors},
        {"NaN", kNan, kNan, false, 0, 0, kErrors},
        {"signalling NaN", kSignallingNan, kNan, false, 0, kInvalid, kOverflow | kUnderflow},
        {"-T", -kErfcT, 2.0f, false, 0, 0, kErrors},
        {"-large", -kMax, 2.0f, false, 0, 0, kErrors},
        {"where erfc rounds to 2", kErfcTwo, 0.0f, true, 0, 0, kErrors},
        {"just above", above(kErfcTwo), 0.0f, true, 0, 0, kErrors},
        {"last lane of the table formula", below(kErfcT), 0.0f, true, 0, 0, kErrors},
        {"first lane of the tail", kErfcT, 0.0f, true, 0, 0, kErrors},
        {"last normal result", below(kErfcSubnormal), 0.0f, true, 0, 0, kErrors},
        {"first subnormal result", kErfcSubnormal, 0.0f, true, 0, kUnderflow, kInvalid | kOverflow},
        {"last non-zero result", below(kErfcZero), kMinSubnormal, false, 0, kUnderflow, kInvalid},
        {"first zero", kErfcZero, 0.0f, false, status::underflow, kUnderflow | kInexact, kInvalid | kOverflow},
        {"largest", kMax, 0.0f, false, status::underflow, kUnderflow | kInexact, kInvalid | kOverflow},
    });
}

// Every argument from below T (the table formula) through the tail to beyond XHI (the routine)
// keeps the level's bound, and the routine of every level is a complete erfc on its own.
TEST_F(ErrorFunctions, ErfcRoutineAndVectorFormulaAgree) {
    std::mt19937 random(29);
    std::uniform_real_distribution<float> range(-5.0f, 11.0f);
    for (const Level& l : kErfc.levels()) {
        SCOPED_TRACE(l.name);
        for (int i = 0; i < 20000; ++i) {
            const float x = range(random);
            float y = -1.0f;
            const int32_t status = l.routine(&x, &y);
            // Every level's routine keeps the accurate level's bound.
            ASSERT_TRUE(accurate(kErfc, 1, x, y)) << x << " -> " << y;
            ASSERT_EQ(status, x >= kErfcZero ? 4 : 0) << x;
        }
        std::vector<float> a;
        for (uint32_t b = bits(kErfcT) - 4000; b < bits(kErfcZero) + 4000; ++b) {
            a.push_back(from_bits(b));
        }
        const std::vector<float> r = run(l.unit, a);
        for (size_t i = 0; i < a.size(); ++i) {
            ASSERT_TRUE(accurate(kErfc, l.level, a[i], r[i])) << "x = " << std::hexfloat << a[i];
        }
    }
}

// Under the flush mode the subnormal results become +0 without a report, and a subnormal input
// reads as zero; from XHI on the +0 is still reported.
TEST_F(ErrorFunctions, ErfcFlushModeFlushesSubnormalResultsSilently) {
    vecmath_set_mode(VECMATH_MODE_FTZDAZ);
    for (const Level& l : kErfc.levels()) {
        const std::vector<float> r = run(l.unit, {9.5f, -kMinSubnormal, 10.5f});
        EXPECT_EQ(bits(r[0]), 0u) << l.name;
        EXPECT_EQ(r[1], 1.0f) << l.name;
        EXPECT_EQ(bits(r[2]), 0u) << l.name;
        ASSERT_EQ(reports_.size(), 1u) << l.name;
        EXPECT_EQ(reports_[0].index, 2);
    }
}

// The routine's lanes among vector lanes, in every walk: the strided forms give the unit-stride
// results and reports.
TEST_F(ErrorFunctions, ErfcStridedWalksGiveTheUnitStrideResultsAndReports) {
    const int n = 77;  // main blocks of 32, scalar tails
    std::mt19937 random(3);
    std::uniform_real_distribution<float> range(-4.0f, 12.0f);
    std::vector<float> a(n);
    for (float& x : a) x = range(random);
    for (int i = 5; i < n; i += 13) a[i] = i % 2 ? kNan : kInf;
    for (const Level& l : kErfc.levels()) {
        run(l.unit, a);
        ASSERT_FALSE(reports_.empty()) << l.name;  // the routine's lanes are among them
        expect_strided_as_unit_stride(reports_, l.unit, l.strided, a, l.name);
    }
}

// ---- both --------------------------------------------------------------------------------------

// A sample of every binade of both signs, from the subnormals to the largest finite value.
TEST_F(ErrorFunctions, SampledAccuracyWithinEachLevelsBound) {
    std::vector<float> a;
    for (uint32_t b = 0x00000001; b < 0x7F800000; b += 9973) {
        a.push_back(from_bits(b));
        a.push_back(-from_bits(b));
    }
    for (const Function* f : {&kErf, &kErfc}) {
        for (const Level& l : f->levels()) {
            const std::vector<float> r = run(l.unit, a);
            for (size_t i = 0; i < a.size(); ++i) {
                ASSERT_TRUE(accurate(*f, l.level, a[i], r[i]))
                    << l.name << " x = " << std::hexfloat << a[i];
            }
        }
    }
}

}  // namespace
