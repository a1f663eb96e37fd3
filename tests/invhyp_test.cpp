// Inverse hyperbolic functions: special values with their statuses, reports and flags; tiny and
// huge arguments and their flags; the bounds where the formulas change (continuity); the
// logarithm stage on its own; the strided forms; sampled accuracy at every level.
#include <gtest/gtest.h>

#include <immintrin.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "kernels/invhyp/log1p_pair.h"
#include "kernels/kernels.h"
#include "support/family_test.h"
#include "support/functions.h"
#include "tables/invhyp_tables.h"
#include "vecmath.h"

namespace {

using namespace vecmath::test;


constexpr int32_t kNoReport = -1;

using Function = FunctionLevels;
const Function& kAsinh = by_name(kAllFunctions, "asinh");
const Function& kAcosh = by_name(kAllFunctions, "acosh");
const Function& kAtanh = by_name(kAllFunctions, "atanh");
const Function* const kFunctions[] = {&kAsinh, &kAcosh, &kAtanh};

std::string describe(const Function& f, int level, float x) {
    char text[96];
    std::snprintf(text, sizeof text, "%s level %d x = %a", f.name, level, static_cast<double>(x));
    return text;
}

// One element computed alone, its flags (from a clean MXCSR) and the status bits it set.
struct Outcome {
    float result;
    uint32_t flags, status;
};
Outcome compute(Unit kernel, float x) {
    Outcome o;
    vecmath_clear_status();
    set_mxcsr(0x1F80);
    kernel(1, &x, &o.result);
    o.flags = flags();
    o.status = vecmath_clear_status();
    return o;
}

using InverseHyperbolic = FamilyTest;

// The specified results, bit for bit, with the status reported and the flags that reach the
// caller, in the unit-stride form and as lane 5 of a strided block, at every level.
TEST_F(InverseHyperbolic, SpecialValuesStatusesAndFlags) {
    struct Case {
        const Function* f;
        float x, want;
        int32_t status;  // kNoReport: nothing reported
        uint32_t flags;  // of invalid, divide-by-zero and overflow
    };
    const float above_one = from_bits(0x3F800001);  // 1.0000001
    const Case cases[] = {
        {&kAsinh, 0.0f, 0.0f, kNoReport, 0},
        {&kAsinh, -0.0f, -0.0f, kNoReport, 0},
        {&kAsinh, kInf, kInf, kNoReport, 0},
        {&kAsinh, -kInf, -kInf, kNoReport, 0},
        {&kAsinh, kNan, kNan, kNoReport, 0},
        {&kAsinh, from_bits(0x7FA00000), kNan, kNoReport, kInvalid},  // signalling NaN quieted
        {&kAtanh, 0.0f, 0.0f, kNoReport, 0},
        {&kAtanh, -0.0f, -0.0f, kNoReport, 0},
        {&kAtanh, 1.0f, kInf, VECMATH_STATUS_SINGULARITY, kDivideByZero},
        {&kAtanh, -1.0f, -kInf, VECMATH_STATUS_SINGULARITY, kDivideByZero},
        {&kAtanh, above_one, kNan, VECMATH_STATUS_DOMAIN, kInvalid},
        {&kAtanh, -above_one, kNan, VECMATH_STATUS_DOMAIN, kInvalid},
        {&kAtanh, kMax, kNan, VECMATH_STATUS_DOMAIN, kInvalid},
        {&kAtanh, kInf, kNan, VECMATH_STATUS_DOMAIN, kInvalid},
        {&kAtanh, -kInf, kNan, VECMATH_STATUS_DOMAIN, kInvalid},
        {&kAtanh, kNan, kNan, kNoReport, 0},
        {&kAtanh, -kNan, kNan, kNoReport, 0},
        {&kAcosh, 1.0f, 0.0f, kNoReport, 0},
        {&kAcosh, kInf, kInf, kNoReport, 0},
        {&kAcosh, 0.5f, kNan, VECMATH_STATUS_DOMAIN, kInvalid},
        {&kAcosh, 0.0f, kNan, VECMATH_STATUS_DOMAIN, kInvalid},
        {&kAcosh, -0.0f, kNan, VECMATH_STATUS_DOMAIN, kInvalid},
        {&kAcosh, -2.0f, kNan, VECMATH_STATUS_DOMAIN, kInvalid},
        {&kAcosh, -kInf, kNan, VECMATH_STATUS_DOMAIN, kInvalid},
        {&kAcosh, from_bits(0x3F7FFFFF), kNan, VECMATH_STATUS_DOMAIN, kInvalid},
        {&kAcosh, kNan, kNan, kNoReport, 0},
    };
    for (const Case& c : cases) {
        for (int level = 0; level < 3; ++level) {
            for (int form = 0; form < 2; ++form) {
                // Ordinary arguments of all three functions around the case (atanh's scaled
                // into its domain).
                const float ordinary[8] = {1.5f, 2.5f, 1.25f, 3.0f, 1.75f, 0.0f, 1.125f, 2.0f};
                const float scale = c.f == &kAtanh ? 0.25f : 1.0f;
                float x[8], r[16] = {};
                for (int j = 0; j < 8; ++j) x[j] = j == 5 ? c.x : ordinary[j] * scale;
                reports_.clear();
                vecmath_clear_status();
                set_mxcsr(0x1F80);
                if (form == 0) {
                    c.f->level[level](1, &c.x, r);
                } else {
                    c.f->strided[level](8, x, 1, r, 2);
                }
                const uint32_t raised = flags() & (kInvalid | kDivideByZero | kOverflow);
                const float got = form == 0 ? r[0] : r[10];
                const std::string what = describe(*c.f, level, c.x) + " form " + std::to_string(form);
                EXPECT_TRUE(same(got, c.want)) << what << " gave " << got;
                EXPECT_EQ(raised, c.flags) << what;
                if (c.status == kNoReport) {
                    EXPECT_TRUE(reports_.empty()) << what;
                } else {
                    ASSERT_EQ(reports_.size(), 1u) << what;
                    EXPECT_EQ(reports_[0].status, c.status) << what;
                    EXPECT_EQ(reports_[0].index, form == 0 ? 0 : 5) << what;
                    EXPECT_EQ(reports_[0].name, std::string("vecmath_") + c.f->name + "_a" +
                                                    std::to_string(level))
                        << what;
                }
            }
        }
    }
}

// Below 2^-25 asinh and atanh return x itself: with the underflow flag for a subnormal x (its
// true result is subnormal and inexact), without it for a normal x, however small. The largest
// finite single gives a finite ln(2x) for asinh and acosh, without the overflow flag. Under the
// flush mode a subnormal reads as a zero of its sign.
TEST_F(InverseHyperbolic, TinyAndHugeArguments) {
    struct Case {
        const Function* f;
        float x;
        uint32_t underflow;  // kUnderflow when the true result is subnormal
    };
    const Case cases[] = {
        {&kAsinh, kMinSubnormal, kUnderflow}, {&kAsinh, -from_bits(0x007FFFFF), kUnderflow},
        {&kAsinh, FLT_MIN, 0},                {&kAsinh, -0x1p-100f, 0},
        {&kAsinh, 0x1.fffffep-26f, 0},        {&kAsinh, 0x1p-25f, 0},
        {&kAtanh, -kMinSubnormal, kUnderflow}, {&kAtanh, from_bits(0x00400000), kUnderflow},
        {&kAtanh, -FLT_MIN, 0},                {&kAtanh, 0x1p-60f, 0},
        {&kAtanh, -0x1.fffffep-26f, 0},        {&kAtanh, 0x1p-25f, 0},
        {&kAsinh, kMax, 0},                    {&kAsinh, -kMax, 0},
        {&kAcosh, kMax, 0},
    };
    for (const Case& c : cases) {
        for (int level = 0; level < 3; ++level) {
            const Outcome o = compute(c.f->level[level], c.x);
            const std::string what = describe(*c.f, level, c.x);
            if (std::fabs(c.x) < 0x1p-25f) {
                EXPECT_EQ(bits(o.result), bits(c.x)) << what;
            } else {
                EXPECT_TRUE(within_level_bound(level, c.x, o.result, c.f->reference(c.x))) << what;
            }
            EXPECT_EQ(o.flags & (kUnderflow | kOverflow | kInvalid | kDivideByZero), c.underflow)
                << what;
            EXPECT_EQ(o.status, 0u) << what;

            vecmath_set_mode(VECMATH_MODE_FTZDAZ);
            const Outcome flushed = compute(c.f->level[level], c.x);
            vecmath_set_mode(0);
            if (c.underflow != 0) {
                EXPECT_EQ(bits(flushed.result), bits(std::copysign(0.0f, c.x))) << what;
            } else {
                EXPECT_EQ(bits(flushed.result), bits(o.result)) << what;
            }
        }
    }
    // acosh of a subnormal is outside the domain in both modes.
    for (int level = 0; level < 3; ++level) {
        for (uint32_t mode : {0u, VECMATH_MODE_FTZDAZ}) {
            vecmath_set_mode(mode);
            const Outcome o = compute(kAcosh.level[level], kMinSubnormal);
            EXPECT_TRUE(std::isnan(o.result));
            EXPECT_EQ(o.status, 1u << VECMATH_STATUS_DOMAIN);
        }
    }
}

// Where a formula hands over to another (the tiny path at 2^-25, asinh's series at 2^-4, the
// large range at 2^12, the smallest acosh argument, and the level-1 stage's bound KS, which its
// argument crosses at about x = 0.0606 for asinh, 0.0303 for atanh and 1.00195 for acosh) the
// results on both sides stay within the level's bound.
TEST_F(InverseHyperbolic, BothSidesOfTheBounds) {
    struct Bound {
        const Function* f;
        float at;
        int below;  // neighbours taken below the bound
    };
    const Bound bounds[] = {
        {&kAsinh, 0x1p-25f, 300}, {&kAsinh, 0x1p-4f, 300},  {&kAsinh, 0x1p12f, 300},
        {&kAsinh, 0.0606f, 300},  {&kAtanh, 0x1p-25f, 300}, {&kAtanh, 0.0303f, 300},
        {&kAcosh, 0x1p12f, 300},  {&kAcosh, 1.00195f, 300}, {&kAcosh, 1.0f + 0x1p-23f, 0},
    };
    for (const Bound& b : bounds) {
        std::vector<float> x;
        for (int k = -b.below; k <= 300; ++k) x.push_back(from_bits(bits(b.at) + k));
        for (size_t i = 0, n = x.size(); i < n; ++i) {
            if (b.f != &kAcosh) x.push_back(-x[i]);
        }
        std::vector<float> r(x.size());
        for (int level = 0; level < 3; ++level) {
            b.f->level[level](static_cast<uint32_t>(x.size()), x.data(), r.data());
            for (size_t i = 0; i < x.size(); ++i) {
                ASSERT_TRUE(within_level_bound(level, x[i], r[i], b.f->reference(x[i])))
                    << describe(*b.f, level, x[i]) << " gave " << r[i];
            }
        }
    }
}

// The logarithm stage on its own, in both forms: ln(1 + X + Xl) for X = 0 is +0 (the table form
// by its row of 256), a tail below the sum's last place still counts in full, the level-1 form
// is continuous across KS, and the large range takes ln(Z) + KOFF ln 2, finite for the largest Z.
template <class T>
float stage(float x, float xl) {
    return _mm256_cvtss_f32(vecmath::log1p_pair<T>(_mm256_set1_ps(x), _mm256_set1_ps(xl)));
}
template <class T>
float stage_large(float z) {
    const vecmath::LargeRange range{_mm256_castsi256_ps(_mm256_set1_epi32(-1)), _mm256_set1_ps(z)};
    return _mm256_cvtss_f32(vecmath::log1p_pair<T>(_mm256_set1_ps(3.0f), _mm256_set1_ps(1e-7f), range));
}

template <class T>
void check_stage(int level) {
    const std::string what = "level " + std::to_string(level);
    set_mxcsr(0x1F80);
    EXPECT_EQ(bits(stage<T>(0.0f, 0.0f)), 0u) << what;
    struct Pair {
        float x, xl;
    };
    const Pair pairs[] = {
        {0.0f, 0x1p-30f},  {0x1p-26f, 0x1p-52f}, {0x1p-24f, -0x1p-49f}, {0x1.8p-25f, 0x1p-51f},
        {0.3f, 1e-9f},     {2.5f, -1e-8f},        {1e6f, 0.03f},          {3e7f, 1.0f},
        {0.0625f, 1e-10f}, {0.0624999f, 0.0f},    {7e-4f, 3e-11f},        {0.999f, -2e-8f},
    };
    for (const Pair& p : pairs) {
        const double exact = std::log1p(static_cast<double>(p.x) + p.xl);
        EXPECT_TRUE(within_level_bound(level, p.x, stage<T>(p.x, p.xl), exact))
            << what << " X = " << p.x << " Xl = " << p.xl;
    }
    for (float z : {1.0f, 3.0f, 0x1p-20f, 0x1.fffffep+95f}) {
        const double exact = std::log(static_cast<double>(z)) + T::KOFF * std::log(2.0);
        EXPECT_TRUE(within_level_bound(level, z, stage_large<T>(z), exact)) << what << " Z = " << z;
    }
    EXPECT_EQ(flags() & (kInvalid | kOverflow | kUnderflow | kDivideByZero), 0u) << what;
}

TEST_F(InverseHyperbolic, LogarithmStage) {
    check_stage<vecmath::tables::asinh_a2>(2);
    check_stage<vecmath::tables::asinh_a0>(0);
    check_stage<vecmath::tables::asinh_a1>(1);
    // Continuity of the table form across KS, where the head of the sum starts to be shortened.
    float previous = 0.0f;
    for (int k = -200; k <= 200; ++k) {
        const float x = from_bits(bits(vecmath::tables::asinh_a1::KS) + k);
        const float got = stage<vecmath::tables::asinh_a1>(x, 0.0f);
        ASSERT_TRUE(within_level_bound(1, x, got, std::log1p(static_cast<double>(x)))) << x;
        ASSERT_LE(previous, got) << x;
        previous = got;
    }
}

// The special-value routines called directly, on what the kernels send them.
TEST_F(InverseHyperbolic, SpecialValueRoutines) {
    struct Case {
        const Function* f;
        float x, want;
        int32_t status;
    };
    const Case cases[] = {
        {&kAsinh, kInf, kInf, VECMATH_STATUS_OK},
        {&kAsinh, -kInf, -kInf, VECMATH_STATUS_OK},
        {&kAsinh, kNan, kNan, VECMATH_STATUS_OK},
        {&kAcosh, 1.0f, 0.0f, VECMATH_STATUS_OK},
        {&kAcosh, kInf, kInf, VECMATH_STATUS_OK},
        {&kAcosh, kNan, kNan, VECMATH_STATUS_OK},
        {&kAcosh, 0.5f, kNan, VECMATH_STATUS_DOMAIN},
        {&kAcosh, -kInf, kNan, VECMATH_STATUS_DOMAIN},
        {&kAtanh, 1.0f, kInf, VECMATH_STATUS_SINGULARITY},
        {&kAtanh, -1.0f, -kInf, VECMATH_STATUS_SINGULARITY},
        {&kAtanh, 2.0f, kNan, VECMATH_STATUS_DOMAIN},
        {&kAtanh, -kInf, kNan, VECMATH_STATUS_DOMAIN},
        {&kAtanh, kNan, kNan, VECMATH_STATUS_OK},
    };
    for (const Case& c : cases) {
        for (int level = 0; level < 3; ++level) {
            float out = 12345.0f;
            EXPECT_EQ(c.f->routine[level](&c.x, &out), c.status) << describe(*c.f, level, c.x);
            EXPECT_TRUE(same(out, c.want)) << describe(*c.f, level, c.x) << " gave " << out;
        }
    }
}

// Every binade at every level, densely where the results are small (next to 0 and, for acosh,
// next to 1), next to atanh's poles and through asinh's and acosh's large range.
TEST_F(InverseHyperbolic, AccuracyAgainstDoubleReference) {
    std::vector<float> any, above_one, inside_one;
    for (uint32_t b = 0x00000001; b < 0x7F800000; b += 40009) any.push_back(from_bits(b));
    for (uint32_t b = 0x3A000000; b < 0x3D000000; b += 97) any.push_back(from_bits(b));
    for (uint32_t b = 0x3F800001; b < 0x7F800000; b += 20011) above_one.push_back(from_bits(b));
    for (uint32_t b = 0x3F800001; b < 0x3F820000; b += 3) above_one.push_back(from_bits(b));
    for (uint32_t b = 0x00000001; b < 0x3F800000; b += 20011) inside_one.push_back(from_bits(b));
    for (uint32_t b = 0x3F7F0000; b < 0x3F800000; b += 5) inside_one.push_back(from_bits(b));
    const std::pair<const Function*, const std::vector<float>*> sets[] = {
        {&kAsinh, &any}, {&kAcosh, &above_one}, {&kAtanh, &inside_one}};
    for (const auto& [f, inputs] : sets) {
        for (float sign : {1.0f, -1.0f}) {
            if (f == &kAcosh && sign < 0) continue;
            std::vector<float> x(*inputs), r(inputs->size());
            for (float& v : x) v *= sign;
            for (int level = 0; level < 3; ++level) {
                vecmath_clear_status();
                f->level[level](static_cast<uint32_t>(x.size()), x.data(), r.data());
                EXPECT_EQ(vecmath_clear_status(), 0u);
                for (size_t i = 0; i < x.size(); ++i) {
                    ASSERT_TRUE(within_level_bound(level, x[i], r[i], f->reference(x[i])))
                        << describe(*f, level, x[i]) << " gave " << r[i] << " want "
                        << f->reference(x[i]);
                }
            }
        }
    }
}

// The strided forms give bit for bit what the unit-stride kernel gives, gathered, scattered,
// backwards and with the scalar tail, with the same reports; input stride 0 gives f(a[0]).
TEST_F(InverseHyperbolic, StridedMatchesUnitStride) {
    for (const Function* f : kFunctions) {
        std::vector<float> x;
        for (int i = 0; i < 77; ++i) {
            const float v = std::ldexp(1.0f + 0.0123f * static_cast<float>(i), i % 23 - 11);
            x.push_back(f == &kAtanh ? std::min(v, 0.99f) * (i % 2 ? -1.0f : 1.0f)
                                     : (f == &kAcosh ? 1.0f + v : (i % 2 ? -v : v)));
        }
        x[6] = kNan;
        x[40] = f == &kAsinh ? -kInf : -2.0f;  // reported by acosh and atanh
        x[70] = f == &kAcosh ? 1.0f : 0.0f;
        const int32_t n = static_cast<int32_t>(x.size());
        for (int level = 0; level < 3; ++level) {
            std::vector<float> want(x.size());
            reports_.clear();
            f->level[level](static_cast<uint32_t>(n), x.data(), want.data());
            const std::vector<Report> unit_reports = reports_;
            EXPECT_EQ(unit_reports.size(), f == &kAsinh ? 0u : 1u);

            std::vector<float> spread(2 * x.size()), r(3 * x.size(), 7.0f);
            for (size_t i = 0; i < x.size(); ++i) spread[2 * i] = x[i];
            reports_.clear();
            f->strided[level](n, spread.data(), 2, r.data(), 3);
            ASSERT_EQ(reports_.size(), unit_reports.size());
            for (size_t k = 0; k < reports_.size(); ++k) {
                EXPECT_EQ(reports_[k].index, unit_reports[k].index);
                EXPECT_EQ(reports_[k].status, unit_reports[k].status);
            }
            for (int32_t i = 0; i < n; ++i) {
                ASSERT_TRUE(same(r[3 * i], want[i])) << f->name << " level " << level << " i " << i;
                if (i + 1 < n) {
                    ASSERT_EQ(r[3 * i + 1], 7.0f);  // the gaps untouched
                }
            }
            std::vector<float> back(x.size());
            f->strided[level](n, x.data() + n - 1, -1, back.data(), 1);
            for (int32_t i = 0; i < n; ++i) ASSERT_TRUE(same(back[i], want[n - 1 - i]));
            f->strided[level](n, x.data() + 9, 0, back.data(), 1);
            for (int32_t i = 0; i < n; ++i) ASSERT_TRUE(same(back[i], want[9]));
        }
    }
}

}  // namespace
