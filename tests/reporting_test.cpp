// Special lanes and error reports: order, what the reporter sees, and what it may change.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/probe_formula.h"
#include "vecmath.h"

namespace {

using namespace vecmath::test;

constexpr float kUntouched = -12345.0f;
constexpr float kHandlerValue = 4242.0f;

struct Report {
    int32_t status;
    int32_t index;
    int32_t inca, incr;
    float result_during_report;
    size_t routine_calls_before;
    std::string name;
};

// Records every report; overwrites the result of every status-3 element.
struct Recorder {
    std::vector<Report> reports;
    std::function<void(const vecmath_report&)> also;

    static void handle(const vecmath_report* report, void* user) {
        auto* self = static_cast<Recorder*>(user);
        float* element = report->r + static_cast<ptrdiff_t>(report->index) * report->incr;
        self->reports.push_back({report->status, report->index, report->inca, report->incr, *element,
                                 probe_log.routine_inputs.size(), report->name});
        if (self->also) self->also(*report);
        if (report->status == 3) *element = kHandlerValue;
    }
};

class Reporting : public ::testing::Test {
protected:
    void SetUp() override {
        probe_log = {};
        vecmath_clear_status();
        vecmath_set_report_handler(&Recorder::handle, &recorder_);
    }
    void TearDown() override {
        vecmath_set_report_handler(nullptr, nullptr);
        vecmath_clear_status();
    }
    Recorder recorder_;
};

template <class F>
void unit(uint32_t n, const float* a, float* r) {
    vecmath::unit_stride<F>(n, a, r);
}
template <class F>
void strided(int32_t n, const float* a, int32_t inca, float* r, int32_t incr) {
    vecmath::strided<F>(n, a, inca, r, incr);
}

// Special inputs spread over several blocks and the tail; x = -k reports status k mod 5.
std::vector<float> inputs_with_specials(int n) {
    std::vector<float> a(n);
    for (int i = 0; i < n; ++i) a[i] = static_cast<float>(i + 1);
    for (int i : {0, 3, 5, 17, 31, 32, 40, 41, 63, 70, 76}) {
        if (i < n) a[i] = -static_cast<float>(i % 7 + 1);
    }
    return a;
}

TEST_F(Reporting, ReportsArriveInElementOrderAndTheHandlersValueIsFinal) {
    const int n = 77;
    const std::vector<float> a = inputs_with_specials(n);
    struct Case {
        const char* name;
        int32_t incr;
        std::function<void(float*)> run;
    };
    const Case cases[] = {
        {"unit 32", 1, [&](float* r) { unit<Probe<32, 8>>(n, a.data(), r); }},
        {"unit 8", 1, [&](float* r) { unit<Probe<8, 8>>(n, a.data(), r); }},
        {"quad", 2, [&](float* r) { strided<Probe<32, 4>>(n, a.data(), 1, r, 2); }},
        {"vector 32", 3, [&](float* r) { strided<Probe<32, 32>>(n, a.data(), 1, r, 3); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recorder_.reports.clear();
        std::vector<float> r(static_cast<size_t>(n) * c.incr, kUntouched);
        c.run(r.data());
        std::vector<int32_t> expected_indices;
        for (int i = 0; i < n; ++i) {
            if (a[i] < 0 && static_cast<int>(-a[i]) % 5 != 0) expected_indices.push_back(i);
        }
        ASSERT_EQ(recorder_.reports.size(), expected_indices.size());
        for (size_t k = 0; k < expected_indices.size(); ++k) {
            const Report& rep = recorder_.reports[k];
            const int32_t i = expected_indices[k];
            EXPECT_EQ(rep.index, i);  // the element number, not its position
            EXPECT_EQ(rep.status, static_cast<int>(-a[i]) % 5);
            EXPECT_EQ(rep.incr, c.incr);
            EXPECT_EQ(rep.result_during_report, probe_result(a[i]));
            EXPECT_EQ(rep.name, "probe");
        }
        for (int i = 0; i < n; ++i) {
            const float want = a[i] < 0 && static_cast<int>(-a[i]) % 5 == 3 ? kHandlerValue : probe_result(a[i]);
            EXPECT_EQ(r[static_cast<size_t>(i) * c.incr], want) << "element " << i;
        }
    }
}

// Lanes 3 and 5 are special, only lane 5 reports: its report comes after lane 3's routine ran.
TEST_F(Reporting, RoutineOfAnEarlierLaneRunsBeforeALaterReport) {
    float a[8] = {1, 2, 3, -5, 4, -2, 6, 7}, r[8];
    unit<Probe<8, 8>>(8, a, r);
    ASSERT_EQ(recorder_.reports.size(), 1u);
    EXPECT_EQ(recorder_.reports[0].index, 5);
    EXPECT_EQ(recorder_.reports[0].routine_calls_before, 2u);
    EXPECT_EQ(r[3], 2005.0f);  // status 0: the routine's value, no report
}

// During a report, earlier blocks are final, earlier reported lanes of the block are final, the
// rest of the block is not yet written; a write into another element of the block is undone
// when the block is stored.
TEST_F(Reporting, HandlerSeesTheBlockBeforeItIsStored) {
    std::vector<float> a(64), r(64, kUntouched);
    for (int i = 0; i < 64; ++i) a[i] = static_cast<float>(i + 1);
    a[34] = -3;  // status 3: the handler overwrites it
    a[38] = -4;  // status 4
    std::vector<float> seen_at_38;
    recorder_.also = [&](const vecmath_report& rep) {
        if (rep.index != 38) return;
        seen_at_38.assign(rep.r, rep.r + 64);
        rep.r[39] = 777.0f;
    };
    unit<Probe<32, 8>>(64, a.data(), r.data());
    ASSERT_EQ(seen_at_38.size(), 64u);
    for (int i = 0; i < 32; ++i) EXPECT_EQ(seen_at_38[i], probe_result(a[i])) << i;
    EXPECT_EQ(seen_at_38[34], kHandlerValue);
    EXPECT_EQ(seen_at_38[38], probe_result(-4));
    for (int i : {32, 33, 35, 36, 37, 39, 40, 63}) EXPECT_EQ(seen_at_38[i], kUntouched) << i;
    EXPECT_EQ(r[39], probe_result(a[39]));
}

// The masked tail reads nothing past element n - 1, so specials beyond it are never seen.
TEST_F(Reporting, PartialBlockNeverReportsBeyondTheCount) {
    std::vector<float> a(48, -1.0f), r(48, kUntouched);
    for (uint32_t n : {1u, 5u, 37u}) {
        recorder_.reports.clear();
        unit<Probe<32, 8>>(n, a.data(), r.data());
        ASSERT_EQ(recorder_.reports.size(), n);
        EXPECT_EQ(recorder_.reports.back().index, static_cast<int32_t>(n) - 1);
    }
}

TEST_F(Reporting, StatusBitsCollectPerThreadWithOrWithoutAHandler) {
    float a[6] = {-1, -2, -4, -1, 5, 6}, r[6];
    vecmath_set_report_handler(nullptr, nullptr);
    unit<Probe<8, 8>>(6, a, r);
    EXPECT_EQ(r[1], 2002.0f);
    EXPECT_EQ(vecmath_status(), (1u << 1) | (1u << 2) | (1u << 4));
    std::thread other([&] {
        float b[1] = {-3}, s[1];
        unit<Probe<8, 8>>(1, b, s);
        EXPECT_EQ(vecmath_clear_status(), 1u << 3);
    });
    other.join();
    EXPECT_EQ(vecmath_clear_status(), (1u << 1) | (1u << 2) | (1u << 4));
    EXPECT_EQ(vecmath_status(), 0u);
}

TEST_F(Reporting, HandlersArePerThread) {
    std::thread other([] {
        float b[2] = {-1, -3}, s[2];
        unit<Probe<8, 8>>(2, b, s);
        EXPECT_EQ(s[1], probe_result(-3));  // no handler on this thread overwrote it
    });
    other.join();
    EXPECT_TRUE(recorder_.reports.empty());
}

}  // namespace
