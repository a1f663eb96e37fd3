// The accuracy tool's own arithmetic and detection: ULP figures on known cases, the threshold
// exceptions, the references against MPFR, and that wrong results, statuses and strided results
// are caught when the library is made to produce them.
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <limits>

#include "vecmath_records.h"
#include "measure.h"
#include "vecmath_records.h"

namespace vecmath::tools {
namespace {

const double kSub = std::ldexp(1.0, -149);  // the subnormal spacing

TEST(UlpError, KnownCases) {
    struct Case {
        float result;
        double exact;
        double ulp;
    };
    const Case cases[] = {
        {1.0f, 1.0 + 0x1p-24, 0.5},                       // halfway in [1, 2)
        {1.0f, 1.0 + 0x1p-21, 4.0},
        // The true value rounds up to 2, so the spacing above 2 is the unit: (2^-23 - 2^-26) / 2^-22.
        {std::nextafter(2.0f, 0.0f), 2.0 - 0x1p-26, 7.0 / 16.0},
        {-3.0f, -3.0 - 0x1p-22, 1.0},
        // Subnormal results are measured in units of 2^-149.
        {std::bit_cast<float>(3u), 3.25 * kSub, 0.25},
        {std::bit_cast<float>(4u), 3.25 * kSub, 0.75},
        {std::bit_cast<float>(0x007FFFFFu), std::ldexp(1.0, -126) - 0.3 * kSub, 0.7},
        // A finite result next to a true value that rounds to infinity: the top binade's spacing.
        {FLT_MAX, static_cast<double>(FLT_MAX) + std::ldexp(1.0, 103) * 1.5, 0.75},
    };
    for (const Case& c : cases) {
        const Comparison r = compare(1.5f, c.result, c.exact, false);
        EXPECT_FALSE(r.bit_compared);
        EXPECT_NEAR(r.ulp, c.ulp, 1e-9) << c.result << " against " << c.exact;
    }
    EXPECT_DOUBLE_EQ(compare(1.5f, 1.0f, 1.0 + 0x1p-20, false).relative, 0x1p-20 / (1.0 + 0x1p-20));
    // Relative error of a subnormal result is taken against the smallest normal.
    EXPECT_DOUBLE_EQ(compare(1.5f, std::bit_cast<float>(2u), 3.0 * kSub, false).relative, kSub / FLT_MIN);
}

TEST(UlpError, SpecialValuesCompareBitForBit) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float x, result;
        double exact;
        bool representable, mismatch;
    };
    const Case cases[] = {
        {-0.5f, -0.0f, -0.0, false, false},
        {-0.5f, 0.0f, -0.0, false, true},   // sign of zero
        {INFINITY, 1.0f, 1.0, false, false},  // special input
        {INFINITY, std::nextafter(1.0f, 2.0f), 1.0, false, true},
        {nan, std::bit_cast<float>(0xFFC00001u), NAN, false, false},  // any NaN matches any NaN
        {-1.0f, 0.0f, NAN, false, true},
        {0.0f, -inf, -INFINITY, false, false},
        {0.0f, inf, -INFINITY, false, true},
        {4.0f, 2.0f, 2.0, true, false},
        {4.0f, std::nextafter(2.0f, 3.0f), 2.0, true, true},  // exact true value, not 0 ULP
        {1.5f, inf, 1e30, false, true},     // an infinity where the true value is finite
        {1.5f, nan, 1.0, false, true},
    };
    for (const Case& c : cases) {
        const Comparison r = compare(c.x, c.result, c.exact, c.representable);
        EXPECT_TRUE(r.bit_compared) << c.x << " " << c.result;
        EXPECT_EQ(r.mismatch, c.mismatch) << c.x << " " << c.result;
    }
}

// ceil through the library against a reference 1.5 ULP above the true result: an inexact
// function's measurement, with known error, on a level that really runs.
Function offset_ceil() {
    Function f = *find_function("ceil");
    f.exact = false;
    f.reference = [](double x) { return std::ceil(x) + 1.5 * ulp_of(static_cast<float>(std::ceil(x))); };
    return f;
}

std::vector<Tally> measure(const Function& f, std::vector<float> x, int level) {
    while (x.size() % 8 != 0) x.push_back(x.back());
    const Measurement m(f, {level}, false, Reference::libm_double);
    Workspace* work = m.new_workspace();
    std::vector<Tally> t = m.empty_tallies();
    m.run_block(x.data(), static_cast<uint32_t>(x.size()), *work, t);
    m.finish(t);
    Measurement::delete_workspace(work);
    return t;
}

TEST(ThresholdExceptions, ReplaceTheBoundOnTheirIntervalOnly) {
    Function f = offset_ceil();
    f.exceptions = {{1, 0.5f, 100.0f, 2.0, "test interval"}};
    EXPECT_EQ(error_bound(f, 1, 50.0f), 2.0);
    EXPECT_EQ(error_bound(f, 1, 150.0f), 1.0);
    EXPECT_EQ(error_bound(f, 0, 50.0f), 4.0);
    EXPECT_EQ(error_bound(f, 2, 50.0f), 0x1p-11);
    EXPECT_EQ(error_bound(*find_function("ceil"), 1, 50.0f), 0.0);

    const std::vector<Tally> inside = measure(f, {1.5f, 2.5f, 17.25f, 99.5f}, 1);
    ASSERT_EQ(inside.size(), 1u);
    EXPECT_DOUBLE_EQ(inside[0].max_ulp, 1.5);
    EXPECT_TRUE(inside[0].passes());

    const std::vector<Tally> outside = measure(f, {1.5f, 2.5f, 150.5f}, 1);
    EXPECT_DOUBLE_EQ(outside[0].max_ulp, 1.5);
    EXPECT_EQ(outside[0].worst_excess_input, 150.5f);
    EXPECT_FALSE(outside[0].passes());
    EXPECT_TRUE(measure(f, {150.5f}, 0)[0].passes());  // 1.5 ULP is within balanced's 4
}

// A true value that is a float must come out exactly at the accurate level only; the balanced
// level's approximation of it is measured in ULP like any other.
TEST(ThresholdExceptions, RepresentableResultsAreExactOnlyAtTheAccurateLevel) {
    Function f = offset_ceil();
    f.exact_result = [](float) { return true; };
    const std::vector<Tally> accurate = measure(f, {1.5f, 2.5f}, 1);
    EXPECT_EQ(accurate[0].special_mismatches, 8u);
    EXPECT_EQ(accurate[0].max_ulp, 0.0);
    const std::vector<Tally> balanced = measure(f, {1.5f, 2.5f}, 0);
    EXPECT_EQ(balanced[0].special_mismatches, 0u);
    EXPECT_DOUBLE_EQ(balanced[0].max_ulp, 1.5);
    EXPECT_TRUE(balanced[0].passes());
}

// The library made wrong on purpose through its entry table: the tool must see it.
class RewiredEntryTable : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = *vecmath_entry_table();
        saved_strided_ = vecmath_entry_table()[VECMATH_STRIDED_BASE];
    }
    void TearDown() override {
        vecmath_entry_table()[0] = saved_;
        vecmath_entry_table()[VECMATH_STRIDED_BASE] = saved_strided_;
    }
    vecmath_entry_record saved_, saved_strided_;
};

TEST_F(RewiredEntryTable, WrongResultsAndStridedDifferencesAreCaught) {
    const Function& ceil = *find_function("ceil");
    const Function& floor = *find_function("floor");
    vecmath_entry_table()[VECMATH_STRIDED_BASE].word[1] =
        vecmath_entry_table()[VECMATH_STRIDED_BASE + floor.record].word[1];
    const std::vector<Tally> t = measure(ceil, {0.5f, 1.25f, 2.0f, -7.5f, 3.0f, 4.0f, 5.0f, 6.0f}, 1);
    EXPECT_EQ(t[0].special_mismatches, 0u);  // the unit-stride kernel is still ceil
    EXPECT_EQ(t[0].stride_mismatches, 3u);
    EXPECT_FALSE(t[0].passes());

    vecmath_entry_table()[0].word[1] = vecmath_entry_table()[floor.record].word[1];
    const std::vector<Tally> u = measure(ceil, {0.5f, 1.25f, 2.0f, -7.5f, 3.0f, 4.0f, 5.0f, 6.0f}, 1);
    EXPECT_EQ(u[0].special_mismatches, 3u);
    EXPECT_EQ(u[0].special_mismatch_input, 0.5f);
}

// nearbyint computed by rint's kernel gives the same bits but raises inexact where nearbyint must
// not: the flag check, not the results, must catch it, in both forms and between them.
TEST_F(RewiredEntryTable, WrongFlagsAreCaught) {
    const Function& nearbyint = *find_function("nearbyint");
    const Function& rint = *find_function("rint");
    const std::vector<float> x = {0.5f, 1.25f, 2.0f, -7.5f, 3.0f, 4.0f, 5.0f, 6.0f};
    const vecmath_entry_record unit = vecmath_entry_table()[nearbyint.record];
    vecmath_entry_table()[nearbyint.record].word[1] = vecmath_entry_table()[rint.record].word[1];
    const std::vector<Tally> t = measure(nearbyint, x, 1);
    EXPECT_EQ(t[0].special_mismatches, 0u);
    EXPECT_EQ(t[0].flag_mismatches, 4u);  // the three non-integral inputs, and the forms differ
    EXPECT_EQ(t[0].flag_mismatch_input, 0.5f);
    EXPECT_EQ(t[0].flag_mismatch_raised, kInexact);
    EXPECT_FALSE(t[0].passes());
    vecmath_entry_table()[nearbyint.record] = unit;

    // Only the strided form raises inexact: the forms disagree.
    const uint32_t strided = VECMATH_STRIDED_BASE + nearbyint.record;
    const vecmath_entry_record saved = vecmath_entry_table()[strided];
    vecmath_entry_table()[strided].word[1] = vecmath_entry_table()[VECMATH_STRIDED_BASE + rint.record].word[1];
    const std::vector<Tally> u = measure(nearbyint, x, 1);
    vecmath_entry_table()[strided] = saved;
    EXPECT_EQ(u[0].flag_mismatches, 1u);
    EXPECT_FALSE(u[0].passes());
}

// What each kind of result requires and allows, through the rule the tool applies per element.
TEST(FlagRule, EachKindOfResult) {
    const float snan = std::bit_cast<float>(0x7FA00000u), qnan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* function;
        float x;
        uint8_t required, forbidden;
    };
    const Case cases[] = {
        {"sqrt", -1.0f, kInvalid, kDivideByZero | kOverflow | kUnderflow | kDenormal},
        {"sqrt", snan, kInvalid, kDivideByZero},
        {"sqrt", qnan, 0, kInvalid | kDivideByZero | kDenormal},
        {"ln", 0.0f, kDivideByZero, kInvalid | kOverflow},
        {"exp", 100.0f, kOverflow | kInexact, kInvalid | kUnderflow},
        {"exp", -100.0f, kUnderflow | kInexact, kOverflow},
        {"exp", -200.0f, kUnderflow | kInexact, kOverflow},  // the double reference is 0 there
        {"exp", 1e-20f, 0, kUnderflow | kDenormal},  // a normal result from a normal input
        {"exp", std::bit_cast<float>(1u), 0, kOverflow},  // a subnormal input may raise more
        {"inv", 0x1p127f, 0, kOverflow | kInvalid},  // 2^-127 exactly: no underflow required
        {"inv", 3e38f, kUnderflow | kInexact, kOverflow},
        {"ceil", 0.5f, kInexact, kUnderflow},
        {"ceil", 2.0f, 0, kInexact},
        {"nearbyint", 0.5f, 0, kInexact},
        {"frac", 2.75f, kInexact, kUnderflow},
        {"maskadd", -2.75f, 0, kInexact},
    };
    for (const Case& c : cases) {
        const Function& f = *find_function(c.function);
        const Expected e = expect(c.x, reference_value(f, Reference::mpfr, c.x));
        const FlagRule rule = flag_rule(f, c.x, e, f.expected_status(c.x), false);
        EXPECT_EQ(rule.required & c.required, c.required) << c.function << "(" << c.x << ")";
        EXPECT_EQ(rule.allowed & c.forbidden, 0) << c.function << "(" << c.x << ")";
    }
    // Under the flush mode the denormal-operand flag is never allowed.
    const Function& exp = *find_function("exp");
    EXPECT_EQ(flag_rule(exp, -100.0f, expect(-100.0f, std::exp(-100.0), true), VECMATH_STATUS_UNDERFLOW,
                        true).allowed & kDenormal, 0);
}

// A flag exception allows its flags to its level on its interval only: the fast erf, which
// overflows where it saturates, passes with the catalog's exception and fails without it.
TEST(FlagRule, FlagExceptionsHoldForTheirLevelAndIntervalOnly) {
    const Function& erf = *find_function("erf");
    const FlagRule none{0, kInexact};
    EXPECT_EQ(level_flag_rule(erf, 2, 1e30f, none).allowed & kOverflow, kOverflow);
    EXPECT_EQ(level_flag_rule(erf, 2, -1e30f, none).allowed & kOverflow, kOverflow);
    EXPECT_EQ(level_flag_rule(erf, 1, 1e30f, none).allowed & kOverflow, 0);
    EXPECT_EQ(level_flag_rule(erf, 2, 1.0f, none).allowed & kOverflow, 0);
    EXPECT_EQ(level_flag_rule(erf, 2, std::numeric_limits<float>::quiet_NaN(), none).allowed, none.allowed);
    const std::vector<float> x = {1e30f, -3e38f, 1.0f, 0.5f};
    EXPECT_EQ(measure(erf, x, 2)[0].flag_mismatches, 0u);
    Function without = erf;
    without.flag_exceptions.clear();
    EXPECT_GT(measure(without, x, 2)[0].flag_mismatches, 0u);
}

TEST(StatusCheck, MissingAndUnexpectedReportsAreCaught) {
    Function f = *find_function("ceil");
    f.expected_status = [](float x) { return x == 0.0f ? VECMATH_STATUS_SINGULARITY : VECMATH_STATUS_OK; };
    const std::vector<Tally> t = measure(f, {0.0f, 1.0f, -0.0f, 2.0f}, 0);
    EXPECT_EQ(t[0].status_mismatches, 4u);  // two zeros, unit-stride and strided
    EXPECT_EQ(t[0].status_mismatch_got, VECMATH_STATUS_OK);
    EXPECT_EQ(t[0].status_mismatch_expected, VECMATH_STATUS_SINGULARITY);
    EXPECT_FALSE(t[0].passes());
}

// The double references of all sixteen functions, rounded to single, are the correctly rounded
// results that MPFR gives, on the sampled inputs: the same value, or (where the double is within
// a hair of a rounding boundary) one unit away with the true value at most 0.5001 ULP from both.
TEST(References, AgreeWithMpfrOnTheSample) {
    for (const Function& f : catalog()) {
        int differences = 0;
        for (float x : sample_inputs(f, 3000)) {
            const double libm = reference_value(f, Reference::libm_double, x);
            const double mpfr = reference_value(f, Reference::mpfr, x);
            const float rounded = static_cast<float>(libm);
            const Comparison c = compare(x, rounded, mpfr, false);
            if (c.bit_compared) {
                EXPECT_FALSE(c.mismatch) << f.name << "(" << x << "): " << libm << " vs " << mpfr;
            } else {
                EXPECT_LE(c.ulp, 0.5001) << f.name << "(" << x << ")";
                differences += rounded != static_cast<float>(mpfr);
            }
            if (std::isfinite(mpfr)) {
                EXPECT_LE(std::fabs(libm - mpfr), std::fabs(mpfr) * 0x1p-50) << f.name << "(" << x << ")";
            }
        }
        EXPECT_LE(differences, 1) << f.name;
    }
}

// The figures the tool reports for every available level and peer are the same, to 0.01 ULP,
// whether the reference is glibc's double or MPFR.
TEST(References, ToolFiguresAgreeWithMpfr) {
    for (const Function& f : catalog()) {
        const std::vector<float> x = sample_inputs(f, 2000);
        std::vector<Tally> by_reference[2];
        for (Reference r : {Reference::libm_double, Reference::mpfr}) {
            const Measurement m(f, {0, 1, 2}, true, r);
            Workspace* work = m.new_workspace();
            std::vector<Tally>& t = by_reference[r == Reference::mpfr];
            t = m.empty_tallies();
            for (size_t i = 0; i < x.size(); i += Measurement::kBlock)
                m.run_block(x.data() + i, static_cast<uint32_t>(std::min<size_t>(Measurement::kBlock, x.size() - i)),
                            *work, t);
            m.finish(t);
            Measurement::delete_workspace(work);
        }
        for (size_t v = 0; v < by_reference[0].size(); ++v) {
            EXPECT_NEAR(by_reference[0][v].max_ulp, by_reference[1][v].max_ulp, 0.01) << f.name << " " << v;
            EXPECT_EQ(by_reference[0][v].special_mismatches, by_reference[1][v].special_mismatches) << f.name;
            EXPECT_EQ(by_reference[0][v].status_mismatches, by_reference[1][v].status_mismatches) << f.name;
        }
    }
}

// The exactness tests agree with MPFR: a 24-bit computation is exact exactly when they say so.
TEST(References, ExactResultsAreThoseMpfrComputesExactly) {
    mpfr_t in, out;
    mpfr_inits2(24, in, out, static_cast<mpfr_ptr>(nullptr));
    for (const Function& f : catalog()) {
        if (f.exact_result == nullptr) continue;
        std::vector<float> x = sample_inputs(f, 3000);
        for (float e = 1.0f; e < 1e30f; e *= 2.0f) x.insert(x.end(), {e, e * e, e * e * e});
        for (float v : x) {
            if (!std::isfinite(v) || v == 0.0f || std::isnan(f.reference(v))) continue;
            mpfr_set_flt(in, v, MPFR_RNDN);
            const bool exact = f.mpfr_reference(out, in, MPFR_RNDN) == 0;
            const double y = mpfr_get_d(out, MPFR_RNDN);
            if (std::fabs(y) > FLT_MAX || std::fabs(y) < FLT_MIN) continue;  // not a normal float
            EXPECT_EQ(f.exact_result(v), exact) << f.name << "(" << v << ")";
        }
    }
    mpfr_clears(in, out, static_cast<mpfr_ptr>(nullptr));
}

}  // namespace
}  // namespace vecmath::tools
