// The exception flags a call raises depend only on the values of its elements: one element
// alone, any number of copies of it (main blocks, the tail, both), the element at any position
// among others, and the strided walks (gathered, broadcast, scattered, the scalar tail) all raise
// exactly the flags of the element and of its companions, every flag bit included. Every kernel
// in the entry table is covered, under IEEE handling and under the flush mode. One difference is
// part of the functions' definition: the strided remainder loop of the trigonometric functions
// tests with a signalling comparison, so a quiet NaN there adds invalid.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "entry/entry_table.h"
#include "entry/functions.h"
#include "support/fp_state.h"
#include "vecmath.h"

namespace {

using namespace vecmath::test;

constexpr uint32_t kStridedBase = 232;
constexpr uint32_t kIeeeCaller = 0x1F80;

using UnitEntry = void (*)(uint32_t, const float*, float*);
using StridedEntry = void (*)(int32_t, const float*, int32_t, float*, int32_t);

#define RECORD_NUMBER(fn) fn##_record,
enum : uint32_t { VECMATH_FUNCTIONS(RECORD_NUMBER) kNamedRecords };
#undef RECORD_NUMBER

// The functions whose strided remainder loop (the last n mod B elements) tests with a signalling
// comparison, with the strided block B of levels 0, 1, 2.
struct SignallingTail {
    uint32_t record;
    int32_t block[3];
};
constexpr SignallingTail kSignallingTails[] = {
    {cos_record, {32, 32, 8}}, {sin_record, {8, 32, 8}}, {tan_record, {32, 16, 32}}};

// What a strided call of n copies of v adds to the flags of v: invalid, when v is a quiet NaN
// and the call has a remainder loop that tests it with a signalling comparison.
uint32_t signalling_tail_flags(uint32_t record, uint32_t level, float v, int32_t n) {
    const bool quiet_nan = std::isnan(v) && (bits(v) & 0x00400000u) != 0;
    for (const SignallingTail& t : kSignallingTails)
        if (t.record == record && quiet_nan && n % t.block[level] != 0) return kInvalid;
    return 0;
}

bool available(uint32_t record, uint32_t level) {
    return vecmath_entry_table()[record].word[level] !=
           reinterpret_cast<void*>(vecmath_unavailable_kernel);
}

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

TEST_F(Flags, DependOnlyOnTheValuesOfTheElements) {
    const std::vector<float> x = inputs();
    const float companion = 1.5f;
    int kernels = 0;
    for (uint32_t mode : {0u, VECMATH_MODE_FTZDAZ}) {
        vecmath_set_mode(mode);
        for (uint32_t record = 0; record < kNamedRecords; ++record) {
            for (uint32_t level = 0; level < 3; ++level) {
                if (!available(record, level) || !available(kStridedBase + record, level)) continue;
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
                        const auto strided_own = [&](uint32_t count) {
                            return own | signalling_tail_flags(record, level, v, static_cast<int32_t>(count));
                        };
                        EXPECT_EQ(flags_of([&] { unit(n, copies.data(), r.data()); }), own)
                            << what << " n = " << n;
                        EXPECT_EQ(flags_of([&] { strided(n, &v, 0, r.data(), 1); }), strided_own(n))
                            << what << " broadcast, n = " << n;
                        EXPECT_EQ(flags_of([&] { strided(n, copies.data(), 1, r.data(), 2); }),
                                  strided_own(n))
                            << what << " scattered, n = " << n;
                        EXPECT_EQ(flags_of([&] {
                                      strided(n / 2, copies.data() + n - 1, -2, r.data(), 1);
                                  }),
                                  strided_own(n / 2))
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

}  // namespace
