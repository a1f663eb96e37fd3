// Special lanes and error reports: order, what the reporter sees, and what it may change.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/fp_state.h"
#include "support/guarded_memory.h"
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

// A handler that removes itself during the first report: the later special lanes, of the same
// block and of the later ones, are finished without reports, their statuses still collected.
TEST_F(Reporting, AHandlerThatRemovesItselfLeavesTheLaterLanesToTheStatusBits) {
    const int n = 77;
    const std::vector<float> a = inputs_with_specials(n);
    recorder_.also = [](const vecmath_report&) { vecmath_set_report_handler(nullptr, nullptr); };
    std::vector<float> r(n, kUntouched);
    unit<Probe<32, 8>>(n, a.data(), r.data());
    ASSERT_EQ(recorder_.reports.size(), 1u);
    EXPECT_EQ(recorder_.reports[0].index, 0);
    uint32_t expected_status = 0;
    for (int i = 0; i < n; ++i) {
        const int status = a[i] < 0 ? static_cast<int>(-a[i]) % 5 : 0;
        if (status != 0) expected_status |= 1u << status;
        EXPECT_EQ(r[i], probe_result(a[i])) << "element " << i;  // no later handler changed it
    }
    EXPECT_EQ(vecmath_status(), expected_status);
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

// In place the result element is the input element, and the kernel writes the provisional
// result there before the report: the handler reads the input from the report instead, and a
// handler that recovers from the input finishes the element as it would out of place.
TEST_F(Reporting, InPlaceHandlerRecoversFromTheReportedInput) {
    const int n = 77;
    const std::vector<float> original = inputs_with_specials(n);
    struct Case {
        const char* name;
        int32_t inc;
        std::function<void(float*)> run;
    };
    const Case cases[] = {
        {"unit", 1, [&](float* d) { unit<Probe<32, 8>>(n, d, d); }},
        {"quad", 2, [&](float* d) { strided<Probe<32, 4>>(n, d, 2, d, 2); }},
        {"vector 16", -3, [&](float* d) { strided<Probe<16, 16>>(n, d, -3, d, -3); }},
    };
    vecmath_set_report_handler(
        [](const vecmath_report* report, void*) {
            report->r[report->element * report->incr] = 10.0f * report->input;
        },
        nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t span = static_cast<size_t>(n - 1) * std::abs(c.inc) + 1;
        std::vector<float> data(span);
        float* first = c.inc > 0 ? data.data() : data.data() + span - 1;
        for (int i = 0; i < n; ++i) first[i * c.inc] = original[i];
        c.run(first);
        for (int i = 0; i < n; ++i) {
            const bool reported = original[i] < 0 && static_cast<int>(-original[i]) % 5 != 0;
            EXPECT_EQ(first[i * c.inc], reported ? 10.0f * original[i] : probe_result(original[i]))
                << "element " << i;
        }
    }
}

// A unit-stride count may reach 2^32 - 1, and walking that many elements takes far too long for
// a test, so the special-lane step runs here on one block whose first element is number
// 2^31 + 8 (and one at 2^32 - 8), with the arrays in reservations of 16 GiB where only that
// block's pages are accessible. Each report carries its own element number, the 32-bit index stays
// at INT32_MAX, and the handler finds the element's input and result where the number says.
TEST_F(Reporting, ElementNumbersPast2To31) {
    using F = Probe<8, 8>;
    const size_t bytes = (size_t{1} << 34) + 4096;
    SparseRegion in(bytes), out(bytes);
    struct Seen {
        std::vector<int64_t> elements;
        std::vector<float> inputs;
        int bad = 0;  // reports whose index, input element or result element did not match
    };
    auto handler = [](const vecmath_report* report, void* user) {
        auto& s = *static_cast<Seen*>(user);
        s.elements.push_back(report->element);
        s.inputs.push_back(report->input);
        s.bad += report->index != INT32_MAX || report->a[report->element] != report->input ||
                 report->r[report->element] != probe_result(report->input);
    };
    for (uint32_t first : {0x80000008u, 0xFFFFFFF0u}) {
        Seen seen;
        vecmath_set_report_handler(handler, &seen);
        const float x[8] = {1, -1, 2, -2, -5, 3, -4, 4};  // lanes 1, 3, 6 report; lane 4 does not
        float* a = in.begin() + first;
        float* r = out.begin() + first;
        in.open_page_of(a), in.open_page_of(a + 7), out.open_page_of(r), out.open_page_of(r + 7);
        std::copy(x, x + 8, a);
        vecmath::Vectors<1, 1> xv{{{_mm256_loadu_ps(a)}}}, yv{{{F::eval(xv.v[0][0])}}};
        vecmath::special_lane_step<F>(xv, yv, 0,
                                      vecmath::UnitElements<1, 1>{{in.begin()}, {out.begin()}, first});
        EXPECT_EQ(seen.bad, 0) << first;
        EXPECT_EQ(seen.elements, (std::vector<int64_t>{int64_t{first} + 1, int64_t{first} + 3, int64_t{first} + 6}));
        EXPECT_EQ(seen.inputs, (std::vector<float>{-1, -2, -4}));
    }
}

// A handler that changes the rounding, unmasks exceptions and clears the flags: the kernel's own
// setting is in force again for the rest of the call, so the later results are those of a call
// whose handler changed nothing and the later invalid operation does not trap; the caller gets
// back its own control bits and every flag of the call, and its x87 control word.
TEST_F(Reporting, HandlersChangesToTheControlStateEndWithTheHandler) {
    FpStateRestorer restore;
    constexpr uint32_t kUpwardUnmaskedInvalid = (0x1F80 | 0x4000) & ~0x80u;
    constexpr uint16_t kX87UpwardUnmaskedZeroDivide = (0x037F | 0x0800) & ~0x04;
    std::vector<float> x(64);
    for (int i = 0; i < 64; ++i) x[i] = 1.0f + 0.37f * static_cast<float>(i);
    x[0] = -1.0f, x[63] = -2.0f;  // domain errors: reported, and invalid raised by the second
    struct Seen {
        bool meddle;
        std::vector<uint32_t> mxcsr;
        std::vector<uint16_t> x87;
    };
    auto handler = [](const vecmath_report*, void* user) {
        auto& s = *static_cast<Seen*>(user);
        s.mxcsr.push_back(mxcsr() & ~kAllFlags);
        s.x87.push_back(x87_control_word());
        if (!s.meddle) return;
        set_mxcsr(kUpwardUnmaskedInvalid);
        raise_x87_divide_by_zero();  // masked now: it stays pending
        set_x87_control_word(kX87UpwardUnmaskedZeroDivide);
    };
    for (uint32_t caller : {0x1F80u, 0x7F80u /* toward zero */}) {
        SCOPED_TRACE("caller MXCSR " + std::to_string(caller));
        std::vector<float> plain(64), meddled(64);
        Seen plain_seen{false, {}, {}}, meddled_seen{true, {}, {}};
        set_x87_control_word(0x037F);
        clear_x87_exceptions();
        set_mxcsr(caller);
        vecmath_set_report_handler(handler, &plain_seen);
        vecmath_ln_a1(64, x.data(), plain.data());
        const uint32_t plain_flags = flags();

        set_x87_control_word(0x037F & ~0x04);  // the caller unmasks x87 divide-by-zero
        set_mxcsr(caller);
        vecmath_set_report_handler(handler, &meddled_seen);
        vecmath_ln_a1(64, x.data(), meddled.data());  // a trap would end the test here
        EXPECT_EQ(mxcsr(), caller | plain_flags);
        EXPECT_EQ(x87_control_word(), 0x037F & ~0x04);
        EXPECT_EQ(x87_status_word() & 0x3F, 0) << "a pending x87 flag would trap in the caller";
        set_x87_control_word(0x037F);
        for (int i = 0; i < 64; ++i) EXPECT_EQ(bits(meddled[i]), bits(plain[i])) << "element " << i;
        ASSERT_EQ(meddled_seen.mxcsr.size(), 2u);
        EXPECT_EQ(meddled_seen.mxcsr, plain_seen.mxcsr);
        EXPECT_EQ(meddled_seen.mxcsr[1], 0x1F80u);
        EXPECT_EQ(meddled_seen.x87, plain_seen.x87);
        EXPECT_EQ(meddled_seen.x87[1], 0x037F);
    }
}

// A handler that throws: the exception reaches the caller through the library, which gives the
// caller back its MXCSR control bits (with the flags raised up to the report) and its x87 control
// word on the way out. The blocks before the reported element's hold their results, the reported
// element what the handler left there, and nothing after its block is written.
TEST_F(Reporting, AHandlerThatThrowsLeavesTheCallerItsControlState) {
    FpStateRestorer restore;
    struct Thrown {};
    constexpr uint32_t kCaller = (0x1F80 | 0x4000) & ~0x80u;  // upward, invalid unmasked
    constexpr uint16_t kX87Caller = 0x037F & ~0x04;           // x87 divide-by-zero unmasked
    constexpr int kN = 100, kReported = 40;
    std::vector<float> x(kN);
    for (int i = 0; i < kN; ++i) x[i] = 1.0f + 0.37f * static_cast<float>(i);
    x[kReported] = -1.0f;  // a domain error, whose NaN raises invalid
    x[90] = 0.0f;          // a pole the call never reaches
    std::vector<float> expected(kN);
    vecmath_set_report_handler(nullptr, nullptr);
    vecmath_ln_a1(kN, x.data(), expected.data());
    const auto handler = [](const vecmath_report* report, void*) {
        report->r[report->element * report->incr] = kHandlerValue;
        throw Thrown{};
    };
    for (int32_t incr : {1, 2}) {  // the unit-stride form, the strided form
        SCOPED_TRACE("incr " + std::to_string(incr));
        std::vector<float> r(2 * kN, kUntouched);
        vecmath_set_report_handler(handler, nullptr);
        bool caught = false;
        set_x87_control_word(kX87Caller);
        set_mxcsr(kCaller);
        try {
            if (incr == 1) {
                vecmath_ln_a1(kN, x.data(), r.data());
            } else {
                vecmath_ln_a1_strided(kN, x.data(), 1, r.data(), incr);
            }
        } catch (const Thrown&) {
            caught = true;
        }
        const uint32_t mxcsr_after = mxcsr();
        const uint16_t x87_after = x87_control_word();
        set_x87_control_word(0x037F);
        set_mxcsr(0x1F80);
        vecmath_set_report_handler(nullptr, nullptr);
        EXPECT_TRUE(caught);
        EXPECT_EQ(mxcsr_after & ~kAllFlags, kCaller);
        EXPECT_EQ(mxcsr_after & kInvalid, kInvalid);
        EXPECT_EQ(x87_after, kX87Caller);
        for (int i = 0; i < 32; ++i) EXPECT_EQ(bits(r[i * incr]), bits(expected[i])) << i;
        EXPECT_EQ(r[kReported * incr], kHandlerValue);
        for (int i = 64; i < kN; ++i) EXPECT_EQ(r[i * incr], kUntouched) << i;
    }
}

}  // namespace
