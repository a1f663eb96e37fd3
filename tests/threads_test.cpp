// Threads: each thread's mode word, report handler and status bits stay its own while several
// threads compute at once, and a word of the entry table rewritten by another thread redirects
// whole calls, never half of one. The ThreadSanitizer build runs this file.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <limits>
#include <thread>
#include <vector>

#include "support/fp_state.h"
#include "support/probe_formula.h"
#include "vecmath_records.h"

namespace {

using namespace vecmath::test;

constexpr int kCount = 45;

// Inputs of ln with a domain error (element 5), a pole (9) and a subnormal (3), whose result is
// finite with IEEE subnormals and a pole when they are flushed.
std::vector<float> ln_inputs() {
    std::vector<float> x(kCount);
    for (int i = 0; i < kCount; ++i) x[i] = 0.5f + 0.25f * static_cast<float>(i);
    x[3] = std::numeric_limits<float>::denorm_min();
    x[5] = -1.0f;
    x[9] = 0.0f;
    return x;
}

// A thread's handler: counts its reports and marks each reported element with the thread's own
// value, so that a report delivered to the wrong thread's handler shows in the results.
struct ThreadHandler {
    float mark;
    int reports = 0;
    static void handle(const vecmath_report* report, void* user) {
        auto* self = static_cast<ThreadHandler*>(user);
        ++self->reports;
        report->r[report->element * report->incr] = self->mark;
    }
};

struct Expected {
    std::vector<uint32_t> results;
    int reports;
    uint32_t status;
};

// What one call gives on a thread of its own with the given mode and handler mark.
Expected alone(uint32_t mode, float mark) {
    Expected e;
    std::thread([&] {
        const std::vector<float> x = ln_inputs();
        std::vector<float> r(kCount);
        ThreadHandler handler{mark};
        vecmath_set_mode(mode);
        vecmath_set_report_handler(ThreadHandler::handle, &handler);
        vecmath_ln_a1(kCount, x.data(), r.data());
        for (float v : r) e.results.push_back(bits(v));
        e.reports = handler.reports;
        e.status = vecmath_clear_status();
    }).join();
    return e;
}

TEST(Threads, ModesHandlersAndStatusStayWithTheirThread) {
    constexpr int kThreads = 4, kRounds = 300;
    Expected expected[kThreads];
    for (int t = 0; t < kThreads; ++t) {
        expected[t] = alone(t % 2 ? VECMATH_MODE_FTZDAZ : 0, 100.0f + static_cast<float>(t));
    }
    ASSERT_NE(expected[0].results, expected[1].results) << "the modes must make a difference";
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            const std::vector<float> x = ln_inputs();
            std::vector<float> r(kCount), s(2 * kCount);
            ThreadHandler handler{100.0f + static_cast<float>(t)};
            vecmath_set_mode(t % 2 ? VECMATH_MODE_FTZDAZ : 0);
            vecmath_set_report_handler(ThreadHandler::handle, &handler);
            for (int round = 0; round < kRounds; ++round) {
                handler.reports = 0;
                // Alternately the unit-stride and the strided form (results every other slot).
                if (round % 2) {
                    vecmath_ln_a1(kCount, x.data(), r.data());
                } else {
                    vecmath_ln_a1_strided(kCount, x.data(), 1, s.data(), 2);
                    for (int i = 0; i < kCount; ++i) r[i] = s[2 * i];
                }
                for (int i = 0; i < kCount; ++i) failures += bits(r[i]) != expected[t].results[i];
                failures += handler.reports != expected[t].reports;
                failures += vecmath_clear_status() != expected[t].status;
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(failures.load(), 0);
}

// Two kernels that fill the whole result array with their own mark.
void fill_with_one(uint32_t n, const float*, float* r) { std::fill(r, r + n, 1.0f); }
void fill_with_two(uint32_t n, const float*, float* r) { std::fill(r, r + n, 2.0f); }

// One thread rewrites word 0 of a record back and forth while others call that record through
// its entry point and through the stride-1 shortcut of a strided kernel: every call runs one
// kernel or the other from its first element to its last.
TEST(Threads, EntryWordRewrittenByAnotherThreadRedirectsWholeCalls) {
    void** word = &vecmath_entry_table()[kProbeRecord].word[0];
    void* const saved = __atomic_load_n(word, __ATOMIC_RELAXED);
    auto* const one = reinterpret_cast<void*>(fill_with_one);
    auto* const two = reinterpret_cast<void*>(fill_with_two);
    __atomic_store_n(word, one, __ATOMIC_RELAXED);
    std::atomic<bool> done{false};
    std::atomic<int> failures{0}, ones{0}, twos{0};
    std::thread rewriter([&] {
        for (int k = 0; !done.load(); ++k) __atomic_store_n(word, k % 2 ? one : two, __ATOMIC_RELAXED);
    });
    const auto entry = reinterpret_cast<void (*)(uint32_t, const float*, float*)>(
        vecmath_entry_point(3 * kProbeRecord));
    std::vector<std::thread> callers;
    for (int t = 0; t < 2; ++t) {
        callers.emplace_back([&, t] {
            std::vector<float> x(64, 0.0f), r(64);
            for (int round = 0; round < 2000; ++round) {
                if (t == 0) {
                    entry(64, x.data(), r.data());
                } else {
                    vecmath::strided<PlainProbe<32, 2>>(64, x.data(), 1, r.data(), 1);
                }
                const float first = r[0];
                (first == 1.0f ? ones : twos)++;
                for (float v : r) failures += v != first || (v != 1.0f && v != 2.0f);
            }
        });
    }
    for (std::thread& caller : callers) caller.join();
    done = true;
    rewriter.join();
    __atomic_store_n(word, saved, __ATOMIC_RELAXED);
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(ones.load() + twos.load(), 4000);
}

}  // namespace
