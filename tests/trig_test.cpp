// The sine, cosine and tangent at their three levels: zeros, symmetry, infinities and NaNs with
// their reports, blocks that mix the ordinary path, the large-argument path and the special
// routine, the neighbourhood of each level's bound L, the tangent's poles, the tiny arguments
// and their flags, quiet NaNs in every part of a strided call, and strided walks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "kernels/kernels.h"
#include "kernels/trig/reduction.h"
#include "support/family_test.h"
#include "support/functions.h"
#include "kernels/common/level_blocks.h"
#include "tables/trig_tables.h"
#include "vecmath.h"

namespace {

using namespace vecmath::test;
namespace tables = vecmath::tables;




enum class Parity { odd, even };

// A level of sin, cos or tan, with what the tests need to know of its formula.
struct Level : LevelKernels {
    const char* fn;
    double (*reference)(double);
    Parity parity;
    float bound;  // L: beyond it the large-argument path
    int32_t strided_block;
};

std::vector<Level> trigonometric_levels() {
    struct Trig {
        const char* name;
        Parity parity;
        float bounds[3];
    };
    using namespace tables;
    const Trig functions[] = {{"sin", Parity::odd, {sin_a0::L, sin_a1::L, sin_a2::L}},
                              {"cos", Parity::even, {cos_a0::L, cos_a1::L, cos_a2::L}},
                              {"tan", Parity::odd, {tan_a0::L, tan_a1::L, tan_a0::L}}};  // fast: the balanced kernel
    std::vector<Level> list;
    for (const Trig& t : functions) {
        const FunctionLevels& f = by_name(kAllFunctions, t.name);
        for (const LevelKernels& l : f.levels()) {
            list.push_back({l, t.name, f.reference, t.parity, t.bounds[l.level],
                            vecmath::kLevelBlocks[f.record][l.level].strided});
        }
    }
    return list;
}
const std::vector<Level> kLevels = trigonometric_levels();

// The reference is the platform's double function. The Windows C library computes it with the
// x87 instructions, whose reduction carries pi to 66 bits only: far beyond 2^20 its results are
// wrong (sin 2^64 and sin 2^100 show it). There the accuracy of such arguments is left to the
// Linux build and to the accuracy tool, and the tests check only that those lanes keep their own
// results.
bool reference_holds(float x) {
    // Through volatiles: the compiler would evaluate sin of a constant itself, correctly.
    static volatile double two_64 = 0x1p64, two_100 = 0x1p100;
    static const bool reduces_huge_arguments = std::fabs(std::sin(two_64) - 0.023598509904439559) < 1e-16 &&
                                               std::fabs(std::sin(two_100) + 0.87218360541826731) < 1e-15;
    return reduces_huge_arguments || std::fabs(x) < 0x1p20f;
}

bool accurate(const Level& l, float x, float y) {
    return within_level_bound(l.level, x, y, l.reference(static_cast<double>(x)));
}

// One element alone: the result its own path gives it.
float alone(const Level& l, float x) {
    float r;
    l.unit(1, &x, &r);
    return r;
}

class Trig : public FamilyTest {};

// Arguments of the ordinary path: tiny, small, around the quadrant edges, and up to 2^15.
std::vector<float> ordinary_arguments() {
    std::vector<float> a = {0x1p-12f, 1e-3f, 0.1f, 0.785398f, 1.0f, 1.5707964f, 1.6f, 2.5f,
                            3.1415927f, 4.712389f, 6.2831855f, 10.0f, 100.0f, 1000.5f,
                            12345.678f, 32767.5f};
    std::mt19937 random(7);
    std::uniform_real_distribution<float> range(-40.0f, 40.0f);
    for (int i = 0; i < 200; ++i) a.push_back(range(random));
    return a;
}

TEST_F(Trig, ZerosGiveSignedZerosAndCosineOne) {
    for (const Level& l : kLevels) {
        SCOPED_TRACE(l.name);
        const std::vector<float> r = run(l.unit, {0.0f, -0.0f});
        if (l.parity == Parity::even) {
            EXPECT_EQ(bits(r[0]), bits(1.0f));
            EXPECT_EQ(bits(r[1]), bits(1.0f));
        } else {
            EXPECT_EQ(bits(r[0]), bits(0.0f));
            EXPECT_EQ(bits(r[1]), bits(-0.0f));
        }
        EXPECT_TRUE(reports_.empty());
    }
}

TEST_F(Trig, SymmetryIsExactOnTheOrdinaryPath) {
    const std::vector<float> a = ordinary_arguments();
    std::vector<float> negated(a.size());
    for (size_t i = 0; i < a.size(); ++i) negated[i] = -a[i];
    for (const Level& l : kLevels) {
        SCOPED_TRACE(l.name);
        const std::vector<float> r = run(l.unit, a), s = run(l.unit, negated);
        for (size_t i = 0; i < a.size(); ++i) {
            const float expected = l.parity == Parity::odd ? -r[i] : r[i];
            ASSERT_EQ(bits(s[i]), bits(expected)) << "x = " << a[i];
            ASSERT_TRUE(accurate(l, a[i], r[i])) << "x = " << a[i] << " -> " << r[i];
        }
    }
}

// The non-finite arguments: every one gives a quiet NaN, the infinities with a domain report.
struct NonFinite {
    const char* what;
    float x;
    int32_t status;
};

const NonFinite kNonFinite[] = {
    {"+inf", kInf, status::domain},
    {"-inf", -kInf, status::domain},
    {"quiet NaN", kNan, 0},
    {"negative quiet NaN", -kNan, 0},
    {"signalling NaN", kSignallingNan, 0},
};

TEST_F(Trig, InfinitiesGiveNanWithOneDomainReportAndNansNone) {
    for (const Level& l : kLevels) {
        for (const NonFinite& c : kNonFinite) {
            SCOPED_TRACE(std::string(l.name) + ": " + c.what);
            std::vector<float> a(40, 0.5f);
            a[21] = c.x;
            const std::vector<float> r = run(l.unit, a);
            EXPECT_TRUE(std::isnan(r[21]) && (bits(r[21]) & kQuietBit) != 0) << std::hex << bits(r[21]);
            if (c.status == 0) {
                EXPECT_TRUE(reports_.empty());
            } else {
                ASSERT_EQ(reports_.size(), 1u);
                EXPECT_EQ(reports_[0].status, c.status);
                EXPECT_EQ(reports_[0].index, 21);
                EXPECT_EQ(reports_[0].name, l.name);
            }
        }
    }
}

// The routine writes only for an infinity or a NaN; a finite lane keeps the vector's result.
TEST_F(Trig, RoutinesLeaveFiniteLanesAlone) {
    for (const Level& l : kLevels) {
        SCOPED_TRACE(l.name);
        for (const float x : {0.0f, 1.0f, -3e38f, from_bits(1)}) {
            float y = 42.0f;
            EXPECT_EQ(l.routine(&x, &y), 0);
            EXPECT_EQ(y, 42.0f);
        }
        float y = 0.0f;
        EXPECT_EQ(l.routine(&kInf, &y), 1);
        EXPECT_TRUE(std::isnan(y));
        EXPECT_EQ(l.routine(&kNan, &y), 0);
        EXPECT_TRUE(std::isnan(y));
    }
}

// A block with an infinity, large finite values and ordinary ones: only the infinite lane is
// reported, and every other lane has exactly the result its own path gives it alone.
TEST_F(Trig, MixedBlocksKeepEachLanesOwnPath) {
    for (const Level& l : kLevels) {
        SCOPED_TRACE(l.name);
        const std::vector<float> a = {1.5f,  -kInf,   3e5f,    0.25f, std::numeric_limits<float>::max(),
                                      -7.0f, 1e-20f, -1e30f,  above(l.bound), l.bound,
                                      kNan,  2.0f,   -12.75f, 1e10f,          0.0f,
                                      100.0f};
        for (size_t offset : {0u, 16u, 29u}) {  // main blocks, and across the tail
            std::vector<float> padded(offset, 0.75f);
            padded.insert(padded.end(), a.begin(), a.end());
            const std::vector<float> r = run(l.unit, padded);
            ASSERT_EQ(reports_.size(), 1u);
            EXPECT_EQ(reports_[0].index, static_cast<int32_t>(offset + 1));
            EXPECT_EQ(reports_[0].status, 1);
            for (size_t i = 0; i < a.size(); ++i) {
                if (std::isnan(a[i]) || std::isinf(a[i])) {
                    EXPECT_TRUE(std::isnan(r[offset + i]));
                    continue;
                }
                EXPECT_EQ(bits(r[offset + i]), bits(alone(l, a[i]))) << "x = " << a[i];
                if (reference_holds(a[i])) {
                    EXPECT_TRUE(accurate(l, a[i], r[offset + i])) << "x = " << a[i];
                }
            }
        }
    }
}

// On both sides of each level's bound L, and far beyond it, within the level's bound: the
// largest single, its negative, powers of two, and the singles nearest multiples of pi and
// pi/2 (where the reduced argument is smallest).
TEST_F(Trig, BothSidesOfTheBoundAndTheLargeArgumentPath) {
    for (const Level& l : kLevels) {
        SCOPED_TRACE(l.name);
        std::vector<float> a = {l.bound, above(l.bound), -l.bound, -above(l.bound),
                                std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
                                0x1p100f, -0x1p64f, 1e38f};
        for (const double k : {1e5, 3e6, 7.7e10, 1e20}) {
            a.push_back(static_cast<float>(k * M_PI));
            a.push_back(static_cast<float>(k * M_PI + M_PI / 2));
        }
        for (uint32_t b = bits(l.bound) - 40; b <= bits(l.bound) + 40; ++b) a.push_back(from_bits(b));
        const std::vector<float> r = run(l.unit, a);
        for (size_t i = 0; i < a.size(); ++i) {
            if (reference_holds(a[i])) {
                EXPECT_TRUE(accurate(l, a[i], r[i])) << "x = " << a[i] << " -> " << r[i];
            }
        }
        EXPECT_TRUE(reports_.empty());
    }
}

// The singles nearest pi/2 and 3 pi/2 give the tangent's largest finite values, of the sign of
// the tangent there (both lie above the pole: large and negative), and an odd quotient (1.6)
// gives -Q/P.
TEST_F(Trig, TangentNextToItsPoles) {
    for (const Level& l : kLevels) {
        if (std::string(l.fn) != "tan") continue;
        SCOPED_TRACE(l.name);
        const std::vector<float> a = {1.5707964f, 4.712389f, -1.5707964f, 1.6f, 1.5707963f * 101.0f};
        const std::vector<float> r = run(l.unit, a);
        for (size_t i = 0; i < a.size(); ++i) {
            const double exact = l.reference(a[i]);
            EXPECT_TRUE(std::isfinite(r[i]));
            EXPECT_EQ(std::signbit(r[i]), std::signbit(exact)) << a[i];
            EXPECT_TRUE(accurate(l, a[i], r[i])) << "x = " << a[i] << " -> " << r[i];
        }
        EXPECT_LT(r[0], -1e7f);
        EXPECT_LT(r[1], -1e7f);
    }
}

// Below 2^-12 the sine and tangent are x itself; a subnormal x raises underflow (its result is
// an inexact subnormal), a normal one does not, and under the flush mode a subnormal reads as a
// zero of its sign. The cosine of these arguments is about 1, without underflow.
TEST_F(Trig, TinyArgumentsAndTheirFlags) {
    const float tiny[] = {from_bits(1), -from_bits(0x007FFFFF), std::numeric_limits<float>::min(),
                          -1e-30f, 0x1.fffffep-13f};
    for (const Level& l : kLevels) {
        SCOPED_TRACE(l.name);
        for (const float x : tiny) {
            clear_flags();
            const float y = alone(l, x);
            const bool subnormal = std::fabs(x) < std::numeric_limits<float>::min();
            if (l.parity == Parity::odd) {
                EXPECT_EQ(bits(y), bits(x)) << x;
                EXPECT_EQ(flags() & kUnderflow, subnormal ? kUnderflow : 0u) << x;
            } else {
                EXPECT_TRUE(accurate(l, x, y)) << x << " -> " << y;
                EXPECT_EQ(flags() & kUnderflow, 0u) << x;
            }
        }
        vecmath_set_mode(VECMATH_MODE_FTZDAZ);
        clear_flags();
        const float y = alone(l, -from_bits(0x00400000));
        EXPECT_EQ(bits(y), bits(l.parity == Parity::odd ? -0.0f : 1.0f));
        EXPECT_EQ(flags() & kUnderflow, 0u);
        vecmath_set_mode(0);
    }
}

// No sine or cosine leaves [-1, 1]: at every level and in both forms, around the inputs where the
// single-precision polynomials overshot most before their results were clamped (found over every
// float), and at zero, where the clamp also gives the cosine its exact 1.
TEST_F(Trig, SineAndCosineStayWithinOne) {
    std::vector<float> x;
    // cos a0, sin a0, cos a2, sin a2
    for (uint32_t peak : {0x35300001u, 0x40FB535Bu, 0x47230E58u, 0x47860943u}) {
        for (uint32_t b = peak - 8; b <= peak + 8; ++b) {
            x.push_back(from_bits(b));
            x.push_back(-from_bits(b));
        }
    }
    for (const Level& l : kLevels) {
        if (std::string(l.fn) == "tan") continue;
        SCOPED_TRACE(l.name);
        std::vector<float> strided(2 * x.size());
        l.strided(static_cast<int32_t>(x.size()), x.data(), 1, strided.data(), 2);
        const std::vector<float> y = run(l.unit, x);
        for (size_t i = 0; i < x.size(); ++i) {
            EXPECT_LE(std::fabs(y[i]), 1.0f) << x[i];
            EXPECT_EQ(bits(strided[2 * i]), bits(y[i])) << x[i];
        }
        if (std::string(l.fn) == "cos") {
            for (float tiny : {0.0f, from_bits(1), 1e-30f, 5.9e-8f}) {
                EXPECT_EQ(run(l.unit, {tiny, -tiny})[0], 1.0f) << tiny;
            }
        }
    }
}

// A quiet NaN raises no flag and makes no report, in the strided remainder loop as in the vector
// body and the unit-stride form, and comes out as a NaN.
TEST_F(Trig, QuietNanRaisesNothingInAnyPartOfAStridedCall) {
    for (const Level& l : kLevels) {
        SCOPED_TRACE(l.name);
        const int32_t block = l.strided_block;
        for (int32_t element : {0, block}) {  // the first vector block, the remainder loop
            std::vector<float> a(2 * (block + 1), 1.0f), r(a.size());
            a[2 * element] = kNan;
            clear_flags();
            l.strided(block + 1, a.data(), 2, r.data(), 2);
            EXPECT_EQ(flags() & kInvalid, 0u) << element;
            EXPECT_TRUE(std::isnan(r[2 * element])) << element;
        }
        clear_flags();
        run(l.unit, std::vector<float>(3, kNan));
        EXPECT_EQ(flags() & kInvalid, 0u);
        EXPECT_TRUE(reports_.empty());
    }
}

TEST_F(Trig, StridedWalksGiveTheUnitStrideResultsAndReports) {
    const int n = 77;  // main blocks and remainders of every block size
    std::mt19937 random(11);
    std::uniform_real_distribution<float> range(-100.0f, 100.0f);
    std::vector<float> a(n);
    for (float& x : a) x = range(random);
    for (int i = 5; i < n; i += 13) a[i] = i % 2 ? -kInf : 4e9f;
    for (const Level& l : kLevels) {
        expect_strided_as_unit_stride(reports_, l.unit, l.strided, a, l.name);
    }
}

// The large-argument reduction of one value as the method defines it: the significand's 8-bit
// and 16-bit digits times the window's six 16-bit digits in 32-bit products, the column sums
// and their carries, the three singles, the index and the remainder scaled by the period. The
// kernels form the same products as 16-bit halves and add them in another grouping, which is
// right only if every carry lands where it does here.
struct Reduced {
    uint32_t j, r_hi, r_lo;
    bool operator==(const Reduced&) const = default;
};

template <class K, bool Fused>
Reduced reduce_by_columns(float v) {
    const uint32_t b = bits(v);
    const uint32_t* w = &K::inv_period_bits[3 * ((b >> 23) & 0xFF)];
    const uint32_t m = (b & 0x7FFFFF) + 0x800000, mh = m >> 16, ml = m & 0xFFFF;
    const uint32_t a_hi = w[0] >> 16, a_lo = w[0] & 0xFFFF, b_hi = w[1] >> 16, b_lo = w[1] & 0xFFFF;
    const uint32_t c_hi = w[2] >> 16, c_lo = w[2] & 0xFFFF;
    const uint32_t s2 = mh * c_hi + ((ml * c_hi) >> 16) + ((mh * c_lo) >> 16) + ((ml * b_lo) & 0xFFFF);
    const uint32_t s3 = mh * b_lo + ((ml * b_lo) >> 16) + ((ml * b_hi) & 0xFFFF) + (s2 >> 16);
    const uint32_t s4 = mh * b_hi + ((ml * b_hi) >> 16) + ((ml * a_lo) & 0xFFFF) + (s3 >> 16);
    const uint32_t s5 = mh * a_lo + ((ml * a_lo) >> 16) + ((ml * a_hi) & 0xFFFF) + (s4 >> 16);
    const uint32_t p_lo = (s3 << 16) + (s2 & 0xFFFF), p_hi = (s5 << 16) + (s4 & 0xFFFF);
    const uint32_t sign = b & 0x80000000u;
    const float one = from_bits(sign ^ 0x3F800000u), two_m23 = from_bits(sign ^ 0x34000000u);
    const float two_m46 = from_bits(sign ^ 0x28800000u);
    const float f1 = from_bits((p_hi >> 9) | bits(one));
    const float f2 = from_bits(((p_hi & 0x1FF) << 14) | (p_lo >> 18) | bits(two_m23)) - two_m23;
    const float f3 = from_bits(((p_lo & 0x3FFFF) << 5) | bits(two_m46)) - two_m46;
    const float s = f1 + K::SJ;
    const float rem = f1 - (s - K::SJ);
    const float hi = rem + f2, lo = (f2 + (rem - hi)) + f3;
    float r_hi, r_lo;
    if constexpr (Fused) {
        r_hi = hi * K::K_hi;
        r_lo = std::fma(K::K_hi, lo, std::fma(K::K_lo, hi, std::fma(hi, K::K_hi, -r_hi)));
    } else {
        const float hh = from_bits(bits(hi) & static_cast<uint32_t>(K::G)), hl = hi - hh;
        const float t1 = hh * K::K2;
        const float t2 = (hl * K::K2 + hh * K::K3) + (lo * K::K1 + hl * K::K3);
        r_hi = t1 + t2;
        r_lo = t2 + (t1 - r_hi);
    }
    return {bits(s) & static_cast<uint32_t>(K::index_mask), bits(r_hi), bits(r_lo)};
}

// Every finite exponent, both signs, and significands with the digits at their extremes (all
// ones, where the column sums carry most) and at random.
template <class K, bool Fused>
void expect_reduction_as_defined() {
    std::vector<uint32_t> significands = {0, 1, 0xFFFF, 0x10000, 0x7F0000, 0x7FFFFF, 0x7FFF00, 0x00FF00};
    std::mt19937 random(5);
    for (int k = 0; k < 24; ++k) significands.push_back(random() & 0x7FFFFF);
    std::vector<float> v;
    for (uint32_t e = 0; e < 255; ++e) {
        for (uint32_t m : significands) {
            v.push_back(from_bits(e << 23 | m));
            v.push_back(from_bits(0x80000000u | e << 23 | m));
        }
    }
    for (size_t i = 0; i < v.size(); i += 8) {
        const vecmath::trig::LargeReduction vector =
            vecmath::trig::reduce_large<K, Fused>(_mm256_loadu_ps(&v[i]));
        alignas(32) uint32_t j[8], r_hi[8], r_lo[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(j), vector.j);
        _mm256_store_ps(reinterpret_cast<float*>(r_hi), vector.r_hi);
        _mm256_store_ps(reinterpret_cast<float*>(r_lo), vector.r_lo);
        for (size_t k = 0; k < 8; ++k) {
            EXPECT_EQ((Reduced{j[k], r_hi[k], r_lo[k]}), (reduce_by_columns<K, Fused>(v[i + k])))
                << "x = " << std::hexfloat << v[i + k];
        }
    }
}

TEST(TrigReduction, LargeArgumentsReducedAsTheColumnSumsDefine) {
    using namespace tables;
    expect_reduction_as_defined<sin_a0, true>();
    expect_reduction_as_defined<sin_a1, true>();
    expect_reduction_as_defined<sin_a2, true>();
    expect_reduction_as_defined<cos_a0, true>();
    expect_reduction_as_defined<cos_a1, true>();
    expect_reduction_as_defined<cos_a2, true>();
    expect_reduction_as_defined<tan_a0, true>();
    expect_reduction_as_defined<tan_a1, false>();
}

}  // namespace
