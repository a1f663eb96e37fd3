// pow and atan2 at every level, through their entry points, against MPFR: Annex F's special values with their statuses and flags, and sampled accuracy
// where the results are ordinary and where they are hard. VECMATH_PAIRS sets the pairs drawn
// per sample (default 2^17); the samples are the same on every run.
#include <gtest/gtest.h>
#include <mpfr.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "compare.h"
#include "two_input/entry_runner.h"
#include "vecmath.h"

namespace vecmath::test {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

size_t pairs_per_sample() {
    const char* text = std::getenv("VECMATH_PAIRS");
    return text ? std::strtoull(text, nullptr, 10) : size_t{1} << 17;
}

// ---- references ---------------------------------------------------------------------------

using MpfrBinary = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_srcptr, mpfr_rnd_t);

// f(a, b) at 128 bits, rounded to double (far below the single's rounding).
double reference(MpfrBinary f, float a, float b) {
    mpfr_t ma, mb, mr;
    mpfr_inits2(128, ma, mb, mr, static_cast<mpfr_ptr>(nullptr));
    mpfr_set_flt(ma, a, MPFR_RNDN);
    mpfr_set_flt(mb, b, MPFR_RNDN);
    f(mr, ma, mb, MPFR_RNDN);
    const double d = mpfr_get_d(mr, MPFR_RNDN);
    mpfr_clears(ma, mb, mr, static_cast<mpfr_ptr>(nullptr));
    return d;
}

// ---- the levels -------------------------------------------------------------------------------

struct Level {
    const char* name;
    TwoInputEntry entry;
    bool relative;  // fast: relative error; otherwise ULP
    double bound;
};

const Level kPowLevels[] = {
    {"pow accurate", vecmath_pow_a1, false, 1.0},
    {"pow balanced", vecmath_pow_a0, false, 4.0},
    {"pow fast", vecmath_pow_a2, true, 0x1p-11},
};
const Level kAtan2Levels[] = {
    {"atan2 accurate", vecmath_atan2_a1, false, 1.0},
    {"atan2 balanced", vecmath_atan2_a0, false, 4.0},
    {"atan2 fast", vecmath_atan2_a2, true, 0x1p-11},
};

// ---- sampled accuracy ---------------------------------------------------------------------

struct Sample {
    std::vector<float> a, b;
};

float log_uniform(std::mt19937_64& g, double lo_log2, double hi_log2) {
    return static_cast<float>(std::exp2(std::uniform_real_distribution<double>(lo_log2, hi_log2)(g)));
}
float with_random_sign(std::mt19937_64& g, float v) { return g() & 1 ? -v : v; }

// Every level on the sample: the worst error against the bound, and no status where the true
// result is an ordinary float. Prints the worst error and where it occurs.
void check_sample(const char* what, const Level (&levels)[3], MpfrBinary f, const Sample& s) {
    const size_t n = s.a.size();
    std::vector<double> exact(n);
    for (size_t i = 0; i < n; ++i) exact[i] = reference(f, s.a[i], s.b[i]);
    std::vector<float> r(n);
    std::vector<int32_t> status(n);
    for (const Level& l : levels) {
        run_entry(l.entry, n, s.a.data(), s.b.data(), r.data(), status.data());
        double worst = 0;
        size_t at = 0;
        for (size_t i = 0; i < n; ++i) {
            const tools::Expected e = tools::expect(s.a[i], exact[i]);
            const tools::Comparison c = tools::compare(e, r[i], false);
            ASSERT_FALSE(c.mismatch) << l.name << "(" << s.a[i] << ", " << s.b[i] << ") = " << r[i];
            const double err = l.relative ? c.relative : c.ulp;
            if (err > worst) worst = err, at = i;
            const bool ordinary = std::fabs(e.rounded) >= FLT_MIN && std::isfinite(e.rounded);
            if (ordinary) {
                ASSERT_EQ(status[i], 0) << l.name << "(" << s.a[i] << ", " << s.b[i] << ")";
            }
        }
        std::printf("%-15s %-42s worst %s %.6g at (%a, %a)\n", l.name, what,
                    l.relative ? "relative" : "ULP", worst, s.a[at], s.b[at]);
        EXPECT_LE(worst, l.bound) << l.name << " " << what << " at (" << s.a[at] << ", " << s.b[at] << ")";
    }
}

Sample draw(size_t n, uint64_t seed, const std::function<std::pair<float, float>(std::mt19937_64&)>& pair) {
    std::mt19937_64 g(seed);
    Sample s;
    for (size_t i = 0; i < n; ++i) {
        const auto [a, b] = pair(g);
        s.a.push_back(a);
        s.b.push_back(b);
    }
    return s;
}

// Both arguments log-uniform over the magnitudes of all finite floats, either sign.
Sample over_all_finite_floats(uint64_t seed) {
    return draw(pairs_per_sample(), seed, [](std::mt19937_64& g) {
        return std::pair{with_random_sign(g, log_uniform(g, -149, 128)),
                         with_random_sign(g, log_uniform(g, -149, 128))};
    });
}

TEST(Pow, AccuracyOverAllFiniteFloats) {
    // Most results overflow, underflow or are domain errors, which the routine finishes.
    check_sample("x, y log-uniform, any sign", kPowLevels, mpfr_pow, over_all_finite_floats(1));
}

TEST(Pow, AccuracyWithResultsInRange) {
    // x over all positive floats, y such that |y log2 x| < 160: normal results, overflow,
    // subnormal results and underflow to zero.
    check_sample("x > 0, |y log2 x| < 160", kPowLevels, mpfr_pow,
                 draw(pairs_per_sample(), 2, [](std::mt19937_64& g) {
                     const float x = log_uniform(g, -149, 128);
                     const double t = std::uniform_real_distribution<double>(-160, 160)(g);
                     return std::pair{x, static_cast<float>(t / std::log2(static_cast<double>(x)))};
                 }));
}

TEST(Pow, AccuracyNearOneWithLargeY) {
    // x within 2^-10 of 1 (every float there is 1 + k 2^-24 or 2^-23), |y| up to 2^30: t is a
    // small log times a large y, where the log's relative error counts in full.
    check_sample("x near 1, |y| large", kPowLevels, mpfr_pow,
                 draw(pairs_per_sample(), 3, [](std::mt19937_64& g) {
                     const int k = std::uniform_int_distribution<int>(-16384, 16384)(g);
                     const float x = k < 0 ? 1.0f + k * 0x1p-24f : 1.0f + k * 0x1p-23f;
                     const double t = std::uniform_real_distribution<double>(-130, 130)(g);
                     const double l = std::log2(static_cast<double>(x));
                     return std::pair{x, l == 0 ? log_uniform(g, 0, 30) : static_cast<float>(t / l)};
                 }));
}

TEST(Pow, AccuracyNearOverflowAndInTheSubnormalRange) {
    check_sample("results near 2^128 and below 2^-126", kPowLevels, mpfr_pow,
                 draw(pairs_per_sample(), 4, [](std::mt19937_64& g) {
                     const float x = log_uniform(g, -149, 128);
                     const double t = g() & 1 ? std::uniform_real_distribution<double>(120, 129)(g)
                                              : std::uniform_real_distribution<double>(-152, -120)(g);
                     return std::pair{x, static_cast<float>(t / std::log2(static_cast<double>(x)))};
                 }));
}

TEST(Pow, AccuracyOfEveryStridedXWithCommonY) {
    // Every float pattern in steps of 2^31 12 / VECMATH_PAIRS (odd), positive and negative, with y in {2, 3, 0.5, -1, -2, 1/3}.
    Sample s;
    const uint64_t stride = 0x7F800000u * 12 / pairs_per_sample() | 1;
    for (uint64_t bits = 0; bits < 0x7F800000u; bits += stride) {
        for (float y : {2.0f, 3.0f, 0.5f, -1.0f, -2.0f, 1.0f / 3.0f}) {
            for (uint32_t sign : {0u, 0x80000000u}) {
                s.a.push_back(std::bit_cast<float>(static_cast<uint32_t>(bits) | sign));
                s.b.push_back(y);
            }
        }
    }
    check_sample("strided x, y in {2, 3, 1/2, -1, -2, 1/3}", kPowLevels, mpfr_pow, s);
}

// ---- special values -------------------------------------------------------------------------

constexpr uint32_t kInvalid = 0x01, kDivide = 0x04, kOverflow = 0x08, kUnderflow = 0x10;
constexpr uint32_t kChecked = kInvalid | kDivide | kOverflow | kUnderflow;

struct SpecialCase {
    float a, b, expected;
    int32_t status;
    uint32_t flags;  // of invalid, divide-by-zero, overflow, underflow (MXCSR bits 0, 2, 3, 4)
};


// Each case in lane 3 of a block of ordinary pairs (`filler`), at every level: its result bit for
// bit (any NaN for a NaN), its status, and the flags the block raises.
void check_special_cases(const Level (&levels)[3], std::pair<float, float> filler,
                         const std::vector<SpecialCase>& cases) {
    for (const Level& l : levels) {
        for (const SpecialCase& c : cases) {
            float a[8], b[8], r[8];
            int32_t status[8];
            for (int j = 0; j < 8; ++j) a[j] = filler.first, b[j] = filler.second;
            a[3] = c.a;
            b[3] = c.b;
            _mm_setcsr(_mm_getcsr() & ~0x3Fu);
            run_entry(l.entry, 8, a, b, r, status);
            const uint32_t flags = _mm_getcsr() & kChecked;
            const std::string where = std::string(l.name) + "(" + std::to_string(c.a) + ", " +
                                      std::to_string(c.b) + ")";
            if (std::isnan(c.expected)) {
                EXPECT_TRUE(std::isnan(r[3])) << where << " = " << r[3];
            } else {
                EXPECT_EQ(std::bit_cast<uint32_t>(r[3]), std::bit_cast<uint32_t>(c.expected))
                    << where << " = " << r[3] << ", not " << c.expected;
            }
            EXPECT_EQ(status[3], c.status) << where;
            EXPECT_EQ(flags, c.flags) << where;
        }
    }
}


// Ordinary pairs with normal results raise none of invalid, divide-by-zero, overflow and underflow,
// at any level: tiny y and x near 1 included, where y log2 x is tiny.
void check_no_flags(const Level (&levels)[3], const Sample& s) {
    std::vector<float> r(s.a.size());
    std::vector<int32_t> status(s.a.size());
    for (const Level& l : levels) {
        _mm_setcsr(_mm_getcsr() & ~0x3Fu);
        run_entry(l.entry, s.a.size(), s.a.data(), s.b.data(), r.data(), status.data());
        EXPECT_EQ(_mm_getcsr() & kChecked, 0u) << l.name;
    }
}

TEST(Pow, OrdinaryPairsRaiseNoFlag) {
    check_no_flags(kPowLevels, draw(pairs_per_sample(), 5, [](std::mt19937_64& g) {
        const int k = std::uniform_int_distribution<int>(-64, 64)(g);
        const float x = g() & 1 ? log_uniform(g, -100, 100) : 1.0f + k * 0x1p-23f;
        const double l = std::log2(static_cast<double>(x));
        if (l == 0 || g() & 1) return std::pair{x, with_random_sign(g, log_uniform(g, -126, -60))};
        return std::pair{x, static_cast<float>(std::uniform_real_distribution<double>(-120, 120)(g) / l)};
    }));
}

TEST(Pow, AnnexFSpecialValues) {
    const float tiny = 0x1p-149f;
    check_special_cases(kPowLevels, {2.0f, 0.5f}, {
        // pow(x, +-0) = 1 for any x, even a NaN; pow(1, y) = 1 for any y, even a NaN.
        {kNaN, 0.0f, 1.0f, 0, 0}, {kNaN, -0.0f, 1.0f, 0, 0}, {-kInf, 0.0f, 1.0f, 0, 0},
        {0.0f, -0.0f, 1.0f, 0, 0}, {-3.0f, 0.0f, 1.0f, 0, 0},
        {1.0f, kNaN, 1.0f, 0, 0}, {1.0f, kInf, 1.0f, 0, 0}, {1.0f, -kInf, 1.0f, 0, 0},
        {1.0f, 3e38f, 1.0f, 0, 0}, {1.0f, -1e-30f, 1.0f, 0, 0},
        // Other NaNs propagate, quietly.
        {kNaN, 1.0f, kNaN, 0, 0}, {2.0f, kNaN, kNaN, 0, 0}, {-1.0f, kNaN, kNaN, 0, 0},
        // pow(-1, +-inf) = 1; |x| < 1 and |x| > 1 against infinite y.
        {-1.0f, kInf, 1.0f, 0, 0}, {-1.0f, -kInf, 1.0f, 0, 0},
        {0.5f, kInf, 0.0f, 0, 0}, {-0.5f, kInf, 0.0f, 0, 0}, {0.5f, -kInf, kInf, 0, 0},
        {2.0f, kInf, kInf, 0, 0}, {-2.0f, kInf, kInf, 0, 0}, {2.0f, -kInf, 0.0f, 0, 0},
        // Zeros: poles for y < 0 with divide-by-zero, odd integers keep the sign.
        {0.0f, -3.0f, kInf, 2, kDivide}, {-0.0f, -3.0f, -kInf, 2, kDivide},
        {-0.0f, -2.0f, kInf, 2, kDivide}, {-0.0f, -0.5f, kInf, 2, kDivide},
        {0.0f, -kInf, kInf, 0, 0}, {-0.0f, -kInf, kInf, 0, 0},
        {0.0f, 3.0f, 0.0f, 0, 0}, {-0.0f, 3.0f, -0.0f, 0, 0}, {-0.0f, 2.0f, 0.0f, 0, 0},
        {-0.0f, 0.5f, 0.0f, 0, 0}, {-0.0f, kInf, 0.0f, 0, 0},
        // Infinite x.
        {kInf, 0.5f, kInf, 0, 0}, {kInf, -0.5f, 0.0f, 0, 0},
        {-kInf, 3.0f, -kInf, 0, 0}, {-kInf, 2.0f, kInf, 0, 0}, {-kInf, 0.5f, kInf, 0, 0},
        {-kInf, -3.0f, -0.0f, 0, 0}, {-kInf, -2.0f, 0.0f, 0, 0}, {-kInf, -0.5f, 0.0f, 0, 0},
        // Negative finite x: integer y by parity, any other y a domain error.
        {-2.0f, 3.0f, -8.0f, 0, 0}, {-2.0f, 2.0f, 4.0f, 0, 0}, {-2.0f, -1.0f, -0.5f, 0, 0},
        {-3.0f, 1e30f, kInf, 3, kOverflow}, {-0.5f, 1e30f, 0.0f, 4, kUnderflow},
        {-2.0f, 0.5f, kNaN, 1, kInvalid}, {-kInf, kNaN, kNaN, 0, 0},
        {-1e-30f, 1.5f, kNaN, 1, kInvalid},
        // Overflow and underflow, signed for odd y; exact subnormal powers of two are no underflow.
        {2.0f, 128.0f, kInf, 3, kOverflow}, {-2.0f, 129.0f, -kInf, 3, kOverflow},
        {10.0f, 39.0f, kInf, 3, kOverflow}, {3e38f, 3e38f, kInf, 3, kOverflow},
        {2.0f, -150.0f, 0.0f, 4, kUnderflow}, {-2.0f, -151.0f, -0.0f, 4, kUnderflow},
        {10.0f, -40.0f, static_cast<float>(1e-40), 4, kUnderflow},
        {2.0f, -140.0f, 0x1p-140f, 0, 0}, {0.5f, 149.0f, tiny, 0, 0},
        {tiny, 1.0f, tiny, 0, 0}, {tiny, 0.5f, std::sqrt(tiny), 0, 0},
        {2.0f, 127.0f, 0x1p127f, 0, 0},
        // A huge y: the product y log2 x in single precision must not raise overflow on its own.
        {0x1p-126f, 3e38f, 0.0f, 4, kUnderflow}, {0.5f, -3e38f, kInf, 3, kOverflow},
    });
}

TEST(Atan2, AccuracyOverAllFiniteFloats) {
    check_sample("y, x log-uniform, any sign", kAtan2Levels, mpfr_atan2, over_all_finite_floats(11));
}

TEST(Atan2, AccuracyNearTheAxesAndTheDiagonals) {
    // |y/x| = 2^-k or 2^k for k up to 130 (results toward 0, pi/2, pi and the subnormal range),
    // and |y| within 2^-10 of |x| (the turns' boundary at pi/4 and 3pi/4); any signs.
    check_sample("near the axes and |y| = |x|", kAtan2Levels, mpfr_atan2,
                 draw(pairs_per_sample(), 12, [](std::mt19937_64& g) {
                     const float x = log_uniform(g, -100, 100);
                     const double k = g() % 3 == 0 ? std::uniform_real_distribution<double>(-0x1p-10, 0x1p-10)(g)
                                                   : std::uniform_real_distribution<double>(-130, 130)(g);
                     const float y = static_cast<float>(x * std::exp2(k));
                     return std::pair{with_random_sign(g, y), with_random_sign(g, x)};
                 }));
}

TEST(Atan2, OrdinaryPairsRaiseNoFlag) {
    check_no_flags(kAtan2Levels, draw(pairs_per_sample(), 13, [](std::mt19937_64& g) {
        const float x = log_uniform(g, -100, 100);
        const float y = static_cast<float>(x * std::exp2(std::uniform_real_distribution<double>(-100, 100)(g)));
        return std::pair{with_random_sign(g, y), with_random_sign(g, x)};
    }));
}

TEST(Atan2, AnnexFSpecialValues) {
    const float pi = static_cast<float>(M_PI), half_pi = static_cast<float>(M_PI / 2);
    const float quarter_pi = static_cast<float>(M_PI / 4), three_quarters = static_cast<float>(3 * M_PI / 4);
    check_special_cases(kAtan2Levels, {1.0f, 2.0f}, {
        // Zeros: +-0 or +-pi by the sign of x (-0 counts as negative), pi/2 for x = +-0.
        {0.0f, 0.0f, 0.0f, 0, 0}, {-0.0f, 0.0f, -0.0f, 0, 0},
        {0.0f, -0.0f, pi, 0, 0}, {-0.0f, -0.0f, -pi, 0, 0},
        {0.0f, 3.0f, 0.0f, 0, 0}, {-0.0f, 3.0f, -0.0f, 0, 0},
        {0.0f, -3.0f, pi, 0, 0}, {-0.0f, -3.0f, -pi, 0, 0},
        {2.0f, 0.0f, half_pi, 0, 0}, {2.0f, -0.0f, half_pi, 0, 0}, {-2.0f, 0.0f, -half_pi, 0, 0},
        // Infinities.
        {1.0f, kInf, 0.0f, 0, 0}, {-1.0f, kInf, -0.0f, 0, 0}, {1.0f, -kInf, pi, 0, 0},
        {-1.0f, -kInf, -pi, 0, 0}, {kInf, 5.0f, half_pi, 0, 0}, {-kInf, -5.0f, -half_pi, 0, 0},
        {kInf, kInf, quarter_pi, 0, 0}, {-kInf, kInf, -quarter_pi, 0, 0},
        {kInf, -kInf, three_quarters, 0, 0}, {-kInf, -kInf, -three_quarters, 0, 0},
        {0.0f, kInf, 0.0f, 0, 0}, {-0.0f, -kInf, -pi, 0, 0}, {kInf, 0.0f, half_pi, 0, 0},
        // NaNs.
        {kNaN, 1.0f, kNaN, 0, 0}, {1.0f, kNaN, kNaN, 0, 0}, {kNaN, kInf, kNaN, 0, 0},
        // Results in the subnormal range and below: underflow, status 4.
        {0x1p-100f, 0x1p30f, 0x1p-130f, 4, kUnderflow}, {1e-30f, 1e20f, 0.0f, 4, kUnderflow}, {-0x1p-149f, 1.0f, -0x1p-149f, 4, kUnderflow},
        {0x1p-149f, 4.0f, 0.0f, 4, kUnderflow}, {1e-30f, -1e20f, pi, 0, 0},
        // A quotient of the magnitudes below the normal range beside pi/2 or pi: no underflow.
        {1.0f, 0x1p-149f, half_pi, 0, 0}, {0x1p100f, -0x1p-30f, half_pi, 0, 0},
        {-0x1.18bf4p-131f, -0x1.413ac2p-5f, -pi, 0, 0},
        // Both subnormal: the angle of the point all the same.
        {0x1p-140f, 0x1p-140f, quarter_pi, 0, 0}, {0x1p-149f, -0x1p-149f, three_quarters, 0, 0},
    });
}

}  // namespace
}  // namespace vecmath::test
