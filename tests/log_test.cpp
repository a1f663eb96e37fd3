// Natural and common logarithms: special values with their statuses and flags, subnormals under
// both modes, the special-lane bounds, exact results, the strided forms, and sampled accuracy
// against a double-precision reference at every level.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "kernels/kernels.h"
#include "support/family_test.h"
#include "support/functions.h"
#include "vecmath.h"

namespace {

using namespace vecmath::test;


const float kMinNormal = std::numeric_limits<float>::min();

using Function = FunctionLevels;
const std::vector<Function> kFunctions = functions_named({"ln", "log10"});

// The bound of a level: ULP for levels 1 and 0, relative error for level 2.
bool within_bound(const Function& f, int level, float x, float got) {
    return within_level_bound(level, x, got, f.reference(x));
}

using Logarithms = FamilyTest;

// Special values bit for bit, with the status reported and the invalid / divide-by-zero flags
// that reach the caller.
TEST_F(Logarithms, SpecialValuesStatusesAndFlags) {
    struct Case {
        float x, want;
        int32_t status;  // -1: nothing reported
        uint32_t flags;  // of invalid and divide-by-zero
    };
    const Case cases[] = {
        {0.0f, -kInf, VECMATH_STATUS_SINGULARITY, kDivideByZero},
        {-0.0f, -kInf, VECMATH_STATUS_SINGULARITY, kDivideByZero},
        {-1.0f, kNan, VECMATH_STATUS_DOMAIN, kInvalid},
        {-kInf, kNan, VECMATH_STATUS_DOMAIN, kInvalid},
        {-kMinNormal, kNan, VECMATH_STATUS_DOMAIN, kInvalid},
        {-kMinSubnormal, kNan, VECMATH_STATUS_DOMAIN, kInvalid},
        {kInf, kInf, -1, 0},
        {kNan, kNan, -1, 0},
        {from_bits(0x7FA00000), kNan, -1, kInvalid},  // a signalling NaN is quieted
        {1.0f, 0.0f, -1, 0},
    };
    for (const Function& f : kFunctions) {
        for (int level = 0; level < 3; ++level) {
            for (const Case& c : cases) {
                // Unit stride, and a strided call: a block of eight with the case in lane 5.
                for (int form = 0; form < 2; ++form) {
                    float x[8] = {2, 3, 4, 5, 6, c.x, 7, 8}, r[16] = {};
                    vecmath_clear_status();
                    set_mxcsr(0x1F80);
                    if (form == 0) {
                        f.level[level](1, &c.x, r);
                    } else {
                        f.strided[level](8, x, 1, r, 2);
                    }
                    const uint32_t raised = flags() & (kInvalid | kDivideByZero);
                    const float got = form == 0 ? r[0] : r[10];
                    const std::string what = std::string(f.name) + " level " +
                                             std::to_string(level) + " form " +
                                             std::to_string(form) + " x = " + std::to_string(c.x);
                    EXPECT_TRUE(same(got, c.want)) << what << " gave " << got;
                    EXPECT_EQ(vecmath_status(), c.status < 0 ? 0u : 1u << c.status) << what;
                    EXPECT_EQ(raised, c.flags) << what;
                }
            }
        }
    }
}

// The example of a call: reports come in element order with the function's name, and what the
// handler leaves in the element is final.
TEST_F(Logarithms, ReportsInElementOrder) {
    struct Seen {
        std::vector<std::pair<int32_t, int32_t>> reports;
        std::string name;
    } seen;
    vecmath_set_report_handler(
        [](const vecmath_report* report, void* user) {
            auto* s = static_cast<Seen*>(user);
            s->reports.push_back({report->index, report->status});
            s->name = report->name;
            if (report->status == VECMATH_STATUS_SINGULARITY) report->r[report->index] = -1000.0f;
        },
        &seen);
    std::vector<float> x(100, 2.0f), r(100);
    x[40] = -1.0f;
    x[77] = 0.0f;
    x[90] = kMaxSubnormal;  // its logarithm, without a report
    vecmath_ln_a1(100, x.data(), r.data());
    vecmath_set_report_handler(nullptr, nullptr);
    const std::vector<std::pair<int32_t, int32_t>> want = {{40, VECMATH_STATUS_DOMAIN},
                                                           {77, VECMATH_STATUS_SINGULARITY}};
    EXPECT_EQ(seen.reports, want);
    EXPECT_EQ(seen.name, "vecmath_ln_a1");
    EXPECT_TRUE(std::isnan(r[40]));
    EXPECT_EQ(r[77], -1000.0f);
    EXPECT_EQ(r[0], static_cast<float>(std::log(2.0)));
    EXPECT_LE(ulp_error(r[90], std::log(static_cast<double>(kMaxSubnormal))), 1.0);
}

// Subnormals go to the scalar routine and get their logarithm without a report; under the
// flush mode they read as zeros (-inf, singularity). The smallest normal and the largest finite
// single stay in the vector formula under both modes.
TEST_F(Logarithms, SubnormalsAndTheRangeBounds) {
    const float subnormals[] = {kMinSubnormal, from_bits(0x00000003), from_bits(0x00012345),
                                from_bits(0x00400000), kMaxSubnormal};
    for (const Function& f : kFunctions) {
        for (int level = 0; level < 3; ++level) {
            for (uint32_t mode : {0u, VECMATH_MODE_FTZDAZ}) {
                vecmath_set_mode(mode);
                for (float x : subnormals) {
                    vecmath_clear_status();
                    float r;
                    f.level[level](1, &x, &r);
                    if (mode == 0) {
                        EXPECT_LE(ulp_error(r, f.reference(x)), 1.0) << f.name << level << " " << x;
                        EXPECT_EQ(vecmath_status(), 0u);
                    } else {
                        EXPECT_EQ(r, -kInf) << f.name << level << " " << x;
                        EXPECT_EQ(vecmath_status(), 1u << VECMATH_STATUS_SINGULARITY);
                    }
                }
                for (float x : {kMinNormal, kMax}) {
                    vecmath_clear_status();
                    float r;
                    f.level[level](1, &x, &r);
                    EXPECT_TRUE(within_bound(f, level, x, r)) << f.name << level << " " << x;
                    EXPECT_EQ(vecmath_status(), 0u);
                }
            }
        }
    }
}

// ln 1 and log10 1 are +0 at every level (the accurate common logarithm by the choice of its
// table rows); ln of the smallest normal is exactly -126 ln 2 rounded once.
TEST_F(Logarithms, ExactResults) {
    for (const Function& f : kFunctions) {
        for (int level = 0; level < 3; ++level) {
            const float one = 1.0f;
            float r = -1;
            set_mxcsr(0x1F80);
            f.level[level](1, &one, &r);
            EXPECT_EQ(bits(r), 0u) << f.name << " level " << level;
        }
    }
    for (Unit ln : {vecmath_ln_a0, vecmath_ln_a1, vecmath_ln_a2}) {
        float r;
        ln(1, &kMinNormal, &r);
        EXPECT_LE(ulp_error(r, -126 * std::log(2.0)), ln == vecmath_ln_a1 ? 0.5 : 1.0);
    }
}

// Sampled accuracy over every binade at every level, densely next to 1.
TEST_F(Logarithms, AccuracyAgainstDoubleReference) {
    std::vector<float> x;
    for (uint32_t b = 0x00800000; b < 0x7F800000; b += 4099) x.push_back(from_bits(b));
    for (uint32_t b = 0x3F7F0000; b < 0x3F810000; b += 7) x.push_back(from_bits(b));
    // Every single next to 1, where the result is tiny against the absolute error of a formula
    // that carries E log10(2) and the table rows in pairs of singles.
    for (uint32_t b = 0x3F7FFE00; b < 0x3F800200; ++b) x.push_back(from_bits(b));
    std::vector<float> r(x.size());
    for (const Function& f : kFunctions) {
        for (int level = 0; level < 3; ++level) {
            f.level[level](static_cast<uint32_t>(x.size()), x.data(), r.data());
            for (size_t i = 0; i < x.size(); ++i) {
                ASSERT_TRUE(within_bound(f, level, x[i], r[i]))
                    << f.name << " level " << level << " x = " << std::hexfloat << x[i]
                    << " gave " << r[i] << " want " << f.reference(x[i]);
            }
        }
    }
}

// The scalar routines are complete logarithms, on positive normals as well: the direct
// polynomial next to 1 (and just past its bound), the table rows up to row 64 next to 2.
TEST_F(Logarithms, RoutinesOnPositiveNormals) {
    std::vector<float> x = {1.0f + 0x1p-7f, 1.0f - 0x1p-7f, 1.0f + 0x1p-7f + 0x1p-23f,
                            1.0f + 0x1p-4f, 1.0f - 0x1p-4f, 1.0f + 0x1p-4f + 0x1p-23f,
                            std::nextafter(2.0f, 0.0f), 1.99f, 3.99999f, kMinNormal, kMax};
    for (uint32_t b = 0x00800000; b < 0x7F800000; b += 1000003) x.push_back(from_bits(b));
    for (const Function& f : kFunctions) {
        for (int level = 0; level < 3; ++level) {
            for (float v : x) {
                float r;
                EXPECT_EQ(f.routine[level](&v, &r), VECMATH_STATUS_OK);
                EXPECT_LE(ulp_error(r, f.reference(v)), 1.0)
                    << f.name << " level " << level << " x = " << std::hexfloat << v;
            }
        }
    }
}

// Strided forms give bit for bit the unit-stride results, for gathered, broadcast and scattered
// walks, negative strides and the scalar tail, with the same reports.
TEST_F(Logarithms, StridedMatchesUnitStride) {
    std::vector<float> x;
    for (int i = 0; i < 75; ++i) x.push_back(std::ldexp(1.0f + 0.013f * static_cast<float>(i), i % 29 - 14));
    x[3] = 0.0f;
    x[17] = -2.0f;
    x[40] = kMaxSubnormal;
    x[41] = kNan;
    const int32_t n = static_cast<int32_t>(x.size());
    for (const Function& f : kFunctions) {
        for (int level = 0; level < 3; ++level) {
            std::vector<float> want(x.size());
            vecmath_clear_status();
            f.level[level](static_cast<uint32_t>(n), x.data(), want.data());
            const uint32_t unit_status = vecmath_clear_status();
            EXPECT_EQ(unit_status, (1u << VECMATH_STATUS_DOMAIN) | (1u << VECMATH_STATUS_SINGULARITY));

            std::vector<float> spread(3 * x.size());
            for (size_t i = 0; i < x.size(); ++i) spread[2 * i] = x[i];
            std::vector<float> r(3 * x.size(), 7.0f);
            f.strided[level](n, spread.data(), 2, r.data(), 3);
            EXPECT_EQ(vecmath_clear_status(), unit_status);
            for (int32_t i = 0; i < n; ++i) {
                ASSERT_TRUE(same(r[3 * i], want[i])) << f.name << " level " << level << " i " << i;
            }
            // Negative input stride walks down from the last element.
            std::vector<float> back(x.size());
            f.strided[level](n, x.data() + n - 1, -1, back.data(), 1);
            for (int32_t i = 0; i < n; ++i) ASSERT_TRUE(same(back[i], want[n - 1 - i]));
            // Input stride 0: every element is the logarithm of a[0].
            f.strided[level](n, x.data() + 5, 0, back.data(), 1);
            for (int32_t i = 0; i < n; ++i) ASSERT_TRUE(same(back[i], want[5]));
            vecmath_clear_status();
        }
    }
}

}  // namespace
