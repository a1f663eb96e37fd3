// The floating-point environment guard: kernels compute under their own setting and hand the
// caller back its control state with the flags they raised added.
#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "kernels/kernels.h"
#include "services/services.h"
#include "support/available_kernels.h"
#include "support/fp_state.h"
#include "vecmath.h"

namespace {

using namespace vecmath::test;

constexpr uint32_t kIeee = 0x1F80, kFlush = 0x9FC0;
constexpr uint32_t kTowardZero = 0x6000, kInvalidMask = 0x80;
const float kSmallestSubnormal = std::numeric_limits<float>::denorm_min();
const float kSignallingNan = from_bits(0x7FA00000);

class Guard : public ::testing::Test {
protected:
    void TearDown() override { vecmath_set_mode(0); }
    FpStateRestorer restore_;
};

TEST_F(Guard, CallerAtTheTargetSettingKeepsItsControlBitsAndGetsTheFlags) {
    set_mxcsr(kIeee);
    float x = 2.5f, r = 0;
    vecmath_ceil_a1(1, &x, &r);
    EXPECT_EQ(r, 3.0f);
    EXPECT_EQ(mxcsr(), kIeee | kInexact);
}

TEST_F(Guard, CallersRoundingModeAndUnmaskedInvalidDoNotReachTheKernel) {
    const uint32_t caller = (kIeee & ~kInvalidMask) | kTowardZero;
    set_mxcsr(caller);
    float x[3] = {3.5f, kSignallingNan, -2.5f}, r[3];
    vecmath_rint_a1(3, x, r);  // a trap on invalid would end the test here
    EXPECT_EQ(r[0], 4.0f);     // nearest-even, not toward zero
    EXPECT_TRUE(r[1] != r[1]);
    EXPECT_EQ(r[2], -2.0f);
    EXPECT_EQ(mxcsr() & ~kAllFlags, caller);
    EXPECT_EQ(flags(), kInvalid | kInexact);
}

// Flags the caller had before the call are kept, whether or not the guard rewrote the MXCSR.
TEST_F(Guard, FlagsRaisedBeforeTheCallSurvive) {
    for (uint32_t caller : {kIeee, kIeee | kTowardZero, kFlush}) {
        set_mxcsr(caller | kOverflow | kUnderflow);
        float x = 2.0f, r = 0;
        vecmath_nearbyint_a1(1, &x, &r);
        EXPECT_EQ(mxcsr(), caller | kOverflow | kUnderflow) << std::hex << caller;
    }
}

// A caller running with an x87 exception unmasked finds its pending x87 flags cleared, so that
// its next x87 instruction does not trap on a flag it never saw; the control word comes back.
TEST_F(Guard, PendingX87FlagsAreClearedWhenAnX87ExceptionIsUnmasked) {
    for (uint32_t n : {0u, 3u}) {
        clear_x87_exceptions();
        raise_x87_divide_by_zero();
        ASSERT_NE(x87_status_word() & 0x04, 0) << "the test could not raise the x87 flag";
        const uint16_t unmasked = x87_control_word() & ~0x04;
        set_x87_control_word(unmasked);
        float x[3] = {1, 2, 3}, r[3];
        vecmath_floor_a1(n, x, r);
        EXPECT_EQ(x87_status_word() & 0x3F, 0) << "n = " << n;
        EXPECT_EQ(x87_control_word(), unmasked);
        set_x87_control_word(unmasked | 0x3F);
    }
}

TEST_F(Guard, PendingX87FlagsAreLeftAloneWhenAllAreMasked) {
    clear_x87_exceptions();
    raise_x87_divide_by_zero();
    float x = 1, r;
    vecmath_floor_a1(1, &x, &r);
    EXPECT_NE(x87_status_word() & 0x04, 0);
}

// The mode source is asked exactly once per kernel call, also for an empty call; a strided
// call that takes the stride-1 shortcut leaves the asking to the unit-stride kernel.
TEST_F(Guard, ModeIsReadOncePerCall) {
    static std::atomic<int> reads;
    const auto original = vecmath::mode_source;
    vecmath::mode_source = [] {
        ++reads;
        return 0u;
    };
    float x[40] = {}, r[80];
    struct Call {
        const char* what;
        void (*run)(float*, float*);
    };
    const Call calls[] = {
        {"unit n=0", [](float* a, float* o) { ceil_f32_a1(0, a, o); }},
        {"unit n=40", [](float* a, float* o) { ceil_f32_a1(40, a, o); }},
        {"frac n=40", [](float* a, float* o) { frac_f32_a1(40, a, o); }},
        {"strided n=0", [](float* a, float* o) { ceil_f32_a1_strided(0, a, 2, o, 2); }},
        {"strided n=-3", [](float* a, float* o) { round_f32_a1_strided(-3, a, 2, o, 2); }},
        {"strided n=33", [](float* a, float* o) { frac_f32_a1_strided(33, a, 1, o, 2); }},
        {"shortcut", [](float* a, float* o) { frac_f32_a1_strided(33, a, 1, o, 1); }},
    };
    for (const Call& c : calls) {
        reads = 0;
        c.run(x, r);
        EXPECT_EQ(reads.load(), 1) << c.what;
    }
    vecmath::mode_source = original;
}

// Only the denormal field value 0xA selects flush-to-zero and denormals-are-zero.
TEST_F(Guard, ModeWordSelectsSubnormalHandling) {
    struct Case {
        uint32_t mode;
        bool flush;
    };
    const Case cases[] = {{0, false},
                          {VECMATH_MODE_FTZDAZ, true},
                          {VECMATH_MODE_FTZDAZ | 0xC000FFFF, true},
                          {VECMATH_MODE_DENORMAL_MASK, false},
                          {0x200000, false},
                          {0x080000, false}};
    set_mxcsr(kIeee);
    for (const Case& c : cases) {
        vecmath_set_mode(c.mode);
        float x[2] = {kSmallestSubnormal, -kSmallestSubnormal}, r[2];
        vecmath_ceil_a1(2, x, r);
        EXPECT_EQ(bits(r[0]), bits(c.flush ? 0.0f : 1.0f)) << std::hex << c.mode;
        EXPECT_EQ(bits(r[1]), bits(-0.0f)) << std::hex << c.mode;
        vecmath_maskadd_a1(2, x, r);  // |x| + 0: a subnormal result unless flushed
        EXPECT_EQ(r[1], c.flush ? 0.0f : kSmallestSubnormal) << std::hex << c.mode;
        EXPECT_EQ(mxcsr() & ~kAllFlags, kIeee);
    }
}

TEST_F(Guard, ThreadsKeepTheirOwnModes) {
    std::atomic<int> failures{0};
    auto worker = [&failures](uint32_t mode, float expected) {
        vecmath_set_mode(mode);
        float x[37], r[37];
        for (float& v : x) v = kSmallestSubnormal;
        for (int round = 0; round < 2000; ++round) {
            vecmath_ceil_a1(37, x, r);
            for (float v : r) failures += v != expected;
        }
    };
    std::thread ieee(worker, 0u, 1.0f), flush(worker, VECMATH_MODE_FTZDAZ, 0.0f);
    ieee.join();
    flush.join();
    EXPECT_EQ(failures.load(), 0);
}

// Both signs of every binade at four mantissas (zeros, subnormals, infinities and NaNs among
// them) and the quarters from -8 to 8.
std::vector<float> setting_inputs() {
    std::vector<float> x;
    for (uint32_t sign : {0u, 0x80000000u}) {
        for (uint32_t exponent = 0; exponent < 256; ++exponent) {
            for (uint32_t mantissa : {0x000000u, 0x000001u, 0x400000u, 0x7FFFFFu}) {
                x.push_back(from_bits(sign | exponent << 23 | mantissa));
            }
        }
    }
    for (int quarter = -32; quarter <= 32; ++quarter) x.push_back(0.25f * quarter);
    return x;
}

struct CallOutcome {
    std::vector<uint32_t> results;
    std::vector<std::pair<int32_t, int64_t>> reports;
    uint32_t flags_added, mxcsr_control, x87_control;
};

void record(const vecmath_report* report, void* user) {
    static_cast<CallOutcome*>(user)->reports.emplace_back(report->status, report->element);
}

// One call of k in the unit-stride or the strided form (inputs every other element, results
// every third) from a caller with the given MXCSR and x87 control word.
CallOutcome call_from(const AvailableKernel& k, bool strided, const std::vector<float>& x,
                      uint32_t caller_mxcsr, uint16_t caller_x87) {
    CallOutcome out{};
    const size_t n = x.size();
    std::vector<float> a(2 * n), r(3 * n);
    for (size_t i = 0; i < n; ++i) a[2 * i] = x[i];
    out.reports.reserve(n);
    vecmath_set_report_handler(record, &out);
    clear_x87_exceptions();
    set_x87_control_word(caller_x87);
    set_mxcsr(caller_mxcsr);
    if (strided) {
        k.strided(static_cast<int32_t>(n), a.data(), 2, r.data(), 3);
    } else {
        k.unit(static_cast<uint32_t>(n), x.data(), r.data());
    }
    const uint32_t after = mxcsr();
    out.x87_control = x87_control_word();
    set_mxcsr(kIeee);
    set_x87_control_word(0x037F);
    vecmath_set_report_handler(nullptr, nullptr);
    out.flags_added = after & kAllFlags;
    out.mxcsr_control = after & ~kAllFlags;
    for (size_t i = 0; i < n; ++i) out.results.push_back(bits(r[(strided ? 3 : 1) * i]));
    return out;
}

// Every available function and level, in both forms and both subnormal modes, called from each
// rounding direction with and without flush-to-zero and denormals-are-zero, with all exceptions
// masked and with all of them unmasked (the x87 ones too): the results, reports and flags are
// those of a call from the default setting, nothing traps, and the caller's setting comes back.
TEST_F(Guard, EveryKernelGivesTheSameFromEveryCallerSetting) {
    const std::vector<float> x = setting_inputs();
    int calls = 0;
    for (uint32_t mode : {0u, VECMATH_MODE_FTZDAZ}) {
        vecmath_set_mode(mode);
        for (const AvailableKernel& k : available_kernels()) {
            for (bool strided : {false, true}) {
                if (strided ? k.strided == nullptr : k.unit == nullptr) continue;
                const CallOutcome reference = call_from(k, strided, x, kIeee, 0x037F);
                for (uint32_t rounding = 0; rounding < 4; ++rounding) {
                    for (uint32_t flush : {0u, 0x8040u}) {
                        for (bool unmasked : {false, true}) {
                            const uint32_t caller = (unmasked ? 0 : 0x1F80) | rounding << 13 | flush;
                            const uint16_t caller_x87 = unmasked ? 0x0340 : 0x037F;
                            SCOPED_TRACE("record " + std::to_string(k.record) + ", level " +
                                         std::to_string(k.level) + (strided ? " strided" : "") +
                                         ", mode " + std::to_string(mode) + ", caller MXCSR " +
                                         std::to_string(caller));
                            const CallOutcome got = call_from(k, strided, x, caller, caller_x87);
                            ++calls;
                            ASSERT_EQ(got.results, reference.results);
                            ASSERT_EQ(got.reports, reference.reports);
                            ASSERT_EQ(got.flags_added, reference.flags_added);
                            ASSERT_EQ(got.mxcsr_control, caller);
                            ASSERT_EQ(got.x87_control, caller_x87);
                        }
                    }
                }
            }
        }
    }
    EXPECT_GT(calls, 0);
}

}  // namespace
