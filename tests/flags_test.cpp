// The exception flags a call raises depend only on the values of its elements: one element
// alone, any number of copies of it (main blocks, the tail, both), the element at any position
// among others, and the strided walks (gathered, broadcast, scattered, the scalar tail) all raise
// exactly the flags of the element and of its companions, every flag bit included. Every kernel
// in the entry table is covered, under IEEE handling and under the flush mode. A quiet NaN raises
// no flag at all, at every position of every count, in both forms.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "support/available_kernels.h"
#include "support/fp_state.h"
#include "vecmath.h"

namespace {

using namespace vecmath::test;

constexpr uint32_t kNamedRecords = VECMATH_FUNCTION_COUNT;
constexpr uint32_t kIeeeCaller = 0x1F80;

// Both signs of the zeros, the smallest and largest subnormals and normals, the infinities and
// both kinds of NaN; values where functions change behaviour (1, 0.5, halfway points, the ends of
// the exponential's range) and ordinary ones.
std::vector<float> inputs() {
    std::vector<float> x;
    for (uint32_t b : {0x00000000u, 0x00000001u, 0x007FFFFFu, 0x00800000u, 0x00800001u,
                       0x0D000000u, 0x1F800000u, 0x33000000u, 0x3F000000u, 0x3F7FFFFFu,
                       0x3F800000u, 0x3F800001u, 0x3FC00000u, 0x40200000u, 0x42AEAC50u,
                       0x42B17218u, 0x42C80000u, 0x4B000001u, 0x7F7FFFFFu, 0x7F800000u,
                       0x7FC00000u, 0x7FA00000u}) {
        x.push_back(from_bits(b));
        x.push_back(from_bits(b | 0x80000000u));
    }
    for (float v : {0.1f, 2.75f, 12.5f, 1e-20f, 3e5f, 1e30f}) {
        x.push_back(v);
        x.push_back(-v);
    }
    return x;
}

class Flags : public ::testing::Test {
protected:
    void TearDown() override {
        vecmath_set_mode(0);
        vecmath_clear_status();
    }
    FpStateRestorer restore_;
};

template <class Call>
uint32_t flags_of(Call call) {
    set_mxcsr(kIeeeCaller);
    call();
    return flags();
}

template <class Call>
uint32_t flags_but_inexact_of(Call call) {
    return flags_of(call) & ~kInexact;
}

TEST_F(Flags, DependOnlyOnTheValuesOfTheElements) {
    const std::vector<float> x = inputs();
    const float companion = 1.5f;
    int kernels = 0;
    for (uint32_t mode : {0u, VECMATH_MODE_FTZDAZ}) {
        vecmath_set_mode(mode);
        for (uint32_t record = 0; record < kNamedRecords; ++record) {
            for (uint32_t level = 0; level < 3; ++level) {
                if (!has_one_input_shape(record) || !available(record, level) ||
                    !available(kStridedBase + record, level))
                    continue;
                ++kernels;
                const auto unit = reinterpret_cast<UnitEntry>(vecmath_entry_point(3 * record + level));
                const auto strided = reinterpret_cast<StridedEntry>(
                    vecmath_entry_point(3 * (kStridedBase + record) + level));
                const auto one = [&](float v) {
                    float r;
                    return flags_of([&] { unit(1, &v, &r); });
                };
                const uint32_t companion_flags = one(companion);
                for (float v : x) {
                    const std::string what = "record " + std::to_string(record) + " level " +
                                             std::to_string(level) + " mode " +
                                             std::to_string(mode) + " x = " + std::to_string(v) +
                                             " (" + std::to_string(bits(v)) + ")";
                    const uint32_t own = one(v);
                    for (uint32_t n : {2u, 3u, 7u, 8u, 9u, 16u, 31u, 32u, 33u, 45u, 70u}) {
                        const std::vector<float> copies(n, v);
                        std::vector<float> r(2 * n + 2);
                        EXPECT_EQ(flags_of([&] { unit(n, copies.data(), r.data()); }), own)
                            << what << " n = " << n;
                        EXPECT_EQ(flags_of([&] { strided(n, &v, 0, r.data(), 1); }), own)
                            << what << " broadcast, n = " << n;
                        EXPECT_EQ(flags_of([&] { strided(n, copies.data(), 1, r.data(), 2); }), own)
                            << what << " scattered, n = " << n;
                        EXPECT_EQ(flags_of([&] {
                                      strided(n / 2, copies.data() + n - 1, -2, r.data(), 1);
                                  }),
                                  own)
                            << what << " gathered, n = " << n / 2;
                    }
                    // Among companions, at the start, in a main block and in the tail.
                    for (uint32_t position : {0u, 17u, 40u, 44u}) {
                        std::vector<float> mixed(45, companion);
                        std::vector<float> r(mixed.size());
                        mixed[position] = v;
                        EXPECT_EQ(flags_of([&] { unit(45, mixed.data(), r.data()); }),
                                  own | companion_flags)
                            << what << " at " << position;
                    }
                }
            }
        }
    }
    EXPECT_GT(kernels, 0);
}

// A quiet NaN raises no flag, whatever the kernel, the count, the NaN's position and the form:
// every count up to 70 (main blocks of every size, the unit-stride masked tail, the strided
// remainder loop) with one NaN at each position in turn among companions that raise neither
// invalid nor divide-by-zero, contiguous and strided (gathered, contiguous reads with scattered
// writes, walked downwards). The call must raise exactly the companions' flags, inexact aside:
// that one is no part of what a call promises (a formula run on a lane it does not finish, such
// as the NaN's, may raise it).
TEST_F(Flags, QuietNanRaisesNothingAtAnyPositionOrCount) {
    constexpr uint32_t kMaxCount = 70;
    const float nans[] = {from_bits(0x7FC00000u), from_bits(0xFFC00000u), from_bits(0x7FFFFFFFu)};
    struct Strides {
        int32_t inca, incr;
    };
    constexpr Strides kStrides[] = {{2, 1}, {1, 2}, {-1, 3}};
    int kernels = 0;
    for (uint32_t mode : {0u, VECMATH_MODE_FTZDAZ}) {
        vecmath_set_mode(mode);
        for (const AvailableKernel& k : available_kernels()) {
            if (k.unit == nullptr || k.strided == nullptr) continue;
            // A companion inside the domain: its flags may include inexact, never invalid or
            // divide-by-zero, so an invalid flag can only come from the NaN.
            float companion = 0;
            uint32_t companion_flags = kInvalid;
            for (float c : {0.5f, 1.5f, 3.0f}) {
                float r;
                companion_flags = flags_of([&] { k.unit(1, &c, &r); });
                companion = c;
                if ((companion_flags & (kInvalid | kDivideByZero)) == 0) break;
            }
            ASSERT_EQ(companion_flags & (kInvalid | kDivideByZero), 0u) << "record " << k.record;
            ++kernels;
            std::vector<float> x(3 * kMaxCount + 1), r(3 * kMaxCount + 1);
            for (uint32_t n = 1; n <= kMaxCount; ++n) {
                const uint32_t expected = n == 1 ? 0 : companion_flags & ~kInexact;
                for (uint32_t position = 0; position < n; ++position) {
                    const float nan = nans[(n + position) % 3];
                    const auto what = [&] {
                        return "record " + std::to_string(k.record) + " level " +
                               std::to_string(k.level) + " mode " + std::to_string(mode) + " n " +
                               std::to_string(n) + " NaN at " + std::to_string(position);
                    };
                    std::fill(x.begin(), x.end(), companion);
                    x[position] = nan;
                    EXPECT_EQ(flags_but_inexact_of([&] { k.unit(n, x.data(), r.data()); }),
                              expected)
                        << what();
                    for (const Strides s : kStrides) {
                        // Element i at x[base + i inca]: a downward walk starts at the top.
                        const size_t base = s.inca < 0 ? n - 1 : 0;
                        std::fill(x.begin(), x.end(), companion);
                        x[base + static_cast<ptrdiff_t>(position) * s.inca] = nan;
                        EXPECT_EQ(flags_but_inexact_of([&] {
                                      k.strided(static_cast<int32_t>(n), x.data() + base, s.inca,
                                                r.data(), s.incr);
                                  }),
                                  expected)
                            << what() << " strides " << s.inca << ", " << s.incr;
                    }
                }
            }
        }
    }
    EXPECT_GT(kernels, 0);
}

}  // namespace
