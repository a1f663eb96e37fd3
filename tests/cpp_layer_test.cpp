// The C++ layer of vecmath.hpp: every wrapper reaches its own function and level, long calls are
// split at 2^31 - 1 elements with the right pointers, bad arguments are refused before anything
// is computed, and the scoped settings come back when their scope ends. Built as C++20 (with the
// std::span forms) and as C++17.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "vecmath.hpp"
#include "vecmath_records.h"

namespace {

using vecmath::accuracy;
using UnitWrapper = void (*)(const float*, float*, size_t, accuracy);
using StridedWrapper = void (*)(vecmath::strided<const float>, vecmath::strided<float>, accuracy);

// One function's C++ wrappers, as captureless lambdas that convert to plain function pointers,
// beside its C entry points at every level, so a test can call both with the same arguments and
// compare.
struct FunctionCase {
    const char* name;
    UnitWrapper unit;
    StridedWrapper strided;
    // Indexed by the numeric value of an accuracy, so entry k must be the a-k entry point for the
    // comparison to mean anything.
    void (*c_unit[3])(uint32_t, const float*, float*);
    void (*c_strided[3])(int32_t, const float*, int32_t, float*, int32_t);
};

// #fn gives the name for traces, and token pasting builds the six C entry-point names from the
// same token as the C++ call.
#define FUNCTION_CASE(fn)                                                                     \
    FunctionCase {                                                                            \
        #fn,                                                                                  \
        [](const float* a, float* r, size_t n, accuracy l) { vecmath::fn(a, r, n, l); },      \
        [](vecmath::strided<const float> a, vecmath::strided<float> r, accuracy l) {          \
            vecmath::fn(a, r, l);                                                             \
        },                                                                                    \
        {vecmath_##fn##_a0, vecmath_##fn##_a1, vecmath_##fn##_a2},                            \
        {vecmath_##fn##_a0_strided, vecmath_##fn##_a1_strided, vecmath_##fn##_a2_strided},    \
    },

// One row per function that VECMATH_ONE_INPUT_FUNCTIONS lists; the trailing comma in FUNCTION_CASE
// lets the list expand straight into this initializer.
const FunctionCase kFunctions[] = {VECMATH_ONE_INPUT_FUNCTIONS(FUNCTION_CASE)};

// Every accuracy the C++ layer takes; each loop below covers all three.
constexpr accuracy kLevels[] = {accuracy::balanced, accuracy::accurate, accuracy::fast};
// Fill value for every result slot before a call: the whole vector is compared, so a write into a
// gap of a strided view, or a missing write, changes the bits.
constexpr float kUntouched = -12345.0f;

// Ordinary arguments of every function, and arguments outside some domains: between them the
// levels and the functions give different bits, so a wrapper bound to the wrong one shows.
std::vector<float> inputs() {
    std::vector<float> x;
    // i*7919 % 1000 scatters 37 values over 0 to 999, scaled into [0, 2) and shifted down by 0.3;
    // for i = 1, 919/512 - 0.3 is about 1.4949.
    for (int i = 1; i <= 37; ++i) x.push_back(std::ldexp(static_cast<float>(i * 7919 % 1000), -9) - 0.3f);
    // Signed zeros, plus and minus one, small and larger magnitudes and negatives, some of them
    // outside one function's domain or another's.
    x.insert(x.end(), {0.0f, -0.0f, 1.0f, -1.0f, 2.5f, -2.5f, 7.1f, 81.9f, 1e-3f, -1e-3f, 3e5f});
    return x;
}

// Compares bit patterns rather than values, so NaNs with equal bits match, while -0 and +0 differ.
bool same_bits(const std::vector<float>& x, const std::vector<float>& y) {
    return x.size() == y.size() && std::memcmp(x.data(), y.data(), x.size() * sizeof(float)) == 0;
}

// The thread's status mask is cleared before and after each test, so every test starts with no
// bits and leaves none behind.
class CppLayer : public ::testing::Test {
protected:
    void SetUp() override { vecmath_clear_status(); }
    void TearDown() override { vecmath_clear_status(); }
};

TEST_F(CppLayer, EveryWrapperCallsItsOwnFunctionAndLevel) {
    const std::vector<float> a = inputs();
    const size_t n = a.size();
    for (const FunctionCase& f : kFunctions) {
        for (accuracy level : kLevels) {
            // The accuracy's numeric value picks the C entry point to compare against.
            const uint32_t word = static_cast<uint32_t>(level);
            SCOPED_TRACE(std::string(f.name) + " level word " + std::to_string(word));
            std::vector<float> want(n, kUntouched), got(n, kUntouched);
            f.c_unit[word](static_cast<uint32_t>(n), a.data(), want.data());
            // The C call's status bits are taken and cleared, so the next read holds only the
            // wrapper's own bits.
            const uint32_t want_status = vecmath_clear_status();
            f.unit(a.data(), got.data(), n, level);
            EXPECT_TRUE(same_bits(got, want));
            EXPECT_EQ(vecmath_clear_status(), want_status);

            // Every other input, to every third result slot.
            const size_t m = n / 2;
            // With m = n/2 (24 for the 48 inputs), stride 2 reads up to a[46] and stride 3 writes
            // slots 0 to 69 of 72; the unwritten gaps must stay kUntouched on both sides.
            std::vector<float> want_s(3 * m, kUntouched), got_s(3 * m, kUntouched);
            f.c_strided[word](static_cast<int32_t>(m), a.data(), 2, want_s.data(), 3);
            const uint32_t want_strided_status = vecmath_clear_status();
            f.strided(vecmath::strided{a.data(), m, 2}, vecmath::strided{got_s.data(), m, 3}, level);
            EXPECT_TRUE(same_bits(got_s, want_s));
            EXPECT_EQ(vecmath_clear_status(), want_strided_status);
        }
    }
    // The inputs do tell the levels apart.
    std::vector<float> accurate(a.size()), fast(a.size());
    // Both calls run without the wrappers; if accurate and fast gave the same bits here, swapped
    // levels above would go unnoticed.
    vecmath_exp_a1(static_cast<uint32_t>(a.size()), a.data(), accurate.data());
    vecmath_exp_a2(static_cast<uint32_t>(a.size()), a.data(), fast.data());
    EXPECT_FALSE(same_bits(accurate, fast));
}

#if defined(VECMATH_HPP_SPAN)
TEST_F(CppLayer, SpansOfContainersComputeInPlaceToo) {
    std::vector<float> x = {4.0f, 9.0f, 0.25f}, y(3);
    // The vectors convert to spans; these three roots are exact, so any level gives these values.
    vecmath::sqrt(x, y);
    EXPECT_EQ(y, (std::vector<float>{2.0f, 3.0f, 0.5f}));
    // In place gives what the same level gives into another array (the balanced level's bits
    // depend on the processor's reciprocal square root, so no fixed value is expected).
    std::vector<float> apart(3);
    vecmath::sqrt(y, apart, accuracy::balanced);
    // The same vector as both input and result.
    vecmath::sqrt(y, y, accuracy::balanced);
    EXPECT_EQ(y, apart);
}
#endif

TEST_F(CppLayer, LongCallsAreSplitAtTheLargestReportableElementNumber) {
    // The largest element number a 32-bit signed report index can hold.
    constexpr size_t max = vecmath::detail::kMaxCall;
    static_assert(max == 2147483647u);
    std::vector<std::pair<size_t, size_t>> calls;
    auto record = [&](size_t first, size_t count) { calls.emplace_back(first, count); };
    // A zero count makes no call at all.
    vecmath::detail::split_calls(0, record);
    EXPECT_TRUE(calls.empty());
    vecmath::detail::split_calls(max, record);
    EXPECT_EQ(calls, (std::vector<std::pair<size_t, size_t>>{{0, max}}));
    calls.clear();
    // 2 max + 3 elements: two full pieces, then one of 3, each with the index of its first
    // element.
    vecmath::detail::split_calls(2 * max + 3, record);
    EXPECT_EQ(calls, (std::vector<std::pair<size_t, size_t>>{{0, max}, {max, max}, {2 * max, 3}}));
}

#if defined(__linux__)
// The pieces of a long call reach the C API with the right counts and pointers. The kernels are
// replaced by recorders through the entry table, so the arrays are only address space.
struct Call {
    // Wide enough for both the unsigned count of unit calls and the signed count of strided ones.
    int64_t n;
    const float* a;
    int32_t inca;
    float* r;
    int32_t incr;
    bool operator==(const Call& o) const {
        return n == o.n && a == o.a && inca == o.inca && r == o.r && incr == o.incr;
    }
};
// Global because the recorders enter the entry table as plain function pointers, which cannot
// capture.
std::vector<Call> recorded;
// The unit shape has no strides; 1 is recorded so both shapes compare alike.
void record_unit(uint32_t n, const float* a, float* r) { recorded.push_back({n, a, 1, r, 1}); }
void record_strided(int32_t n, const float* a, int32_t inca, float* r, int32_t incr) {
    recorded.push_back({n, a, inca, r, incr});
}

TEST_F(CppLayer, PiecesOfALongCallGetTheirOwnArrays) {
    constexpr size_t max = vecmath::detail::kMaxCall;
    constexpr size_t n = 2 * max + 3;
    // Unit inputs take [0, n) and results [n, 2n); strided inputs reach 2(n-1) and results run
    // down from 3n-1 to 2n, so 3n floats hold every pointer formed.
    const size_t bytes = 3 * n * sizeof(float);
    // No access and no reserve: only addresses are needed, since the recorders never touch the
    // arrays and any real read or write would fault.
    void* space = mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(space, MAP_FAILED);
    float* base = static_cast<float*>(space);
    const int exp_record = 13;
    // Whole rows are saved and put back at the end, so the tests that follow reach the real
    // kernels again.
    vecmath_entry_record saved_unit = vecmath_entry_table()[exp_record];
    vecmath_entry_record saved_strided = vecmath_entry_table()[VECMATH_STRIDED_BASE + exp_record];
    // Only the fast word is replaced, the level that both calls below ask for.
    vecmath_entry_table()[exp_record].word[VECMATH_LEVEL_FAST] = reinterpret_cast<void*>(record_unit);
    vecmath_entry_table()[VECMATH_STRIDED_BASE + exp_record].word[VECMATH_LEVEL_FAST] = reinterpret_cast<void*>(record_strided);

    recorded.clear();
    vecmath::exp(base, base + n, n, accuracy::fast);
    // Each piece advances both pointers by max elements; the last carries the 3 that are left.
    const std::vector<Call> unit = {{int64_t(max), base, 1, base + n, 1},
                                    {int64_t(max), base + max, 1, base + n + max, 1},
                                    {3, base + 2 * max, 1, base + n + 2 * max, 1}};
    EXPECT_EQ(recorded, unit);

    // Inputs walk up two at a time; results walk down from the last slot.
    recorded.clear();
    // The last float of the mapping; a stride of -1 over n elements ends at base + 2n, just above
    // the inputs' last element.
    float* top = base + 3 * n - 1;
    vecmath::exp(vecmath::strided<const float>{base, n, 2}, vecmath::strided{top, n, -1}, accuracy::fast);
    // Per piece, inputs move by 2 max floats and results by -max, the stride times the elements
    // already done.
    const std::vector<Call> strided = {{int64_t(max), base, 2, top, -1},
                                       {int64_t(max), base + 2 * max, 2, top - max, -1},
                                       {3, base + 4 * max, 2, top - 2 * max, -1}};
    EXPECT_EQ(recorded, strided);

    // EXPECT_EQ does not return, so these restores run even after a failed comparison above.
    vecmath_entry_table()[exp_record] = saved_unit;
    vecmath_entry_table()[VECMATH_STRIDED_BASE + exp_record] = saved_strided;
    munmap(space, bytes);
}
#endif

// The overloads of two inputs and of two results reach the C entry points of the level asked
// for, in every form: pointer and count, strided views (here reversed and spaced), spans.
TEST_F(CppLayer, TwoInputAndTwoResultOverloads) {
    const std::vector<float> x = inputs();
    const size_t n = x.size();
    std::vector<float> y(n);
    // The second input is the first reversed and scaled by 3, so no element pairs a value with
    // itself.
    for (size_t i = 0; i < n; ++i) y[i] = x[n - 1 - i] * 3.0f;
    for (accuracy level : kLevels) {
        const uint32_t w = static_cast<uint32_t>(level);
        using HypotUnit = void (*)(uint32_t, const float*, const float*, float*);
        using SinCosUnit = void (*)(uint32_t, const float*, float*, float*);
        const HypotUnit hypot_c[] = {vecmath_hypot_a0, vecmath_hypot_a1, vecmath_hypot_a2};
        const SinCosUnit sincos_c[] = {vecmath_sincos_a0, vecmath_sincos_a1, vecmath_sincos_a2};
        std::vector<float> want(n), want_s(n), want_c(n);
        hypot_c[w](static_cast<uint32_t>(n), x.data(), y.data(), want.data());
        sincos_c[w](static_cast<uint32_t>(n), x.data(), want_s.data(), want_c.data());

        std::vector<float> r(n, kUntouched), s(n, kUntouched), c(n, kUntouched);
        vecmath::hypot(x.data(), y.data(), r.data(), n, level);
        EXPECT_TRUE(same_bits(r, want));
        vecmath::sincos(x.data(), s.data(), c.data(), n, level);
        EXPECT_TRUE(same_bits(s, want_s) && same_bits(c, want_c));

        std::vector<float> wide(2 * n, kUntouched);
        // Results written backwards into every other slot from the end; element i lands at wide[2n
        // - 1 - 2i], which the loop below reads back.
        vecmath::hypot(vecmath::strided<const float>{x.data(), n, 1},
                       vecmath::strided<const float>{y.data(), n, 1},
                       vecmath::strided<float>{wide.data() + 2 * n - 1, n, -2}, level);
        std::vector<float> back(n);
        for (size_t i = 0; i < n; ++i) back[i] = wide[2 * n - 1 - 2 * i];
        EXPECT_TRUE(same_bits(back, want));
        std::fill(s.begin(), s.end(), kUntouched);
        // Sines go to a plain view and cosines to the even slots of wide, read back as wide[2i].
        vecmath::sincos(vecmath::strided<const float>{x.data(), n, 1}, vecmath::strided<float>{s.data(), n, 1},
                        vecmath::strided<float>{wide.data(), n, 2}, level);
        for (size_t i = 0; i < n; ++i) back[i] = wide[2 * i];
        EXPECT_TRUE(same_bits(s, want_s) && same_bits(back, want_c));
#if defined(VECMATH_HPP_SPAN)
        std::fill(r.begin(), r.end(), kUntouched);
        vecmath::hypot(std::span<const float>(x), std::span<const float>(y), std::span<float>(r), level);
        EXPECT_TRUE(same_bits(r, want));
#endif
    }
}

#if defined(__cpp_exceptions)
TEST_F(CppLayer, BadArgumentsAreRefusedBeforeAnythingIsComputed) {
    // r is still untouched at the end only if every refusal came before any element was written.
    float a[4] = {1, 2, 3, 4}, r[4] = {kUntouched, kUntouched, kUntouched, kUntouched};
    // Input and result views whose lengths differ, here 4 against 3.
    EXPECT_THROW(vecmath::sqrt(vecmath::strided{a, 4, 1}, vecmath::strided{r, 3, 1}), std::invalid_argument);
    EXPECT_THROW(vecmath::hypot(vecmath::strided<const float>{a, 4, 1}, vecmath::strided<const float>{a, 3, 1},
                                vecmath::strided{r, 4, 1}),
                 std::invalid_argument);
    // 2^31 and -2^31 - 1 fall just outside the int32_t strides of the C strided entry points.
    const ptrdiff_t too_long = ptrdiff_t{1} << 31;
    EXPECT_THROW(vecmath::sqrt(vecmath::strided{a, 1, too_long}, vecmath::strided{r, 1, 1}), std::invalid_argument);
    EXPECT_THROW(vecmath::sqrt(vecmath::strided{a, 1, 1}, vecmath::strided{r, 1, -too_long - 1}),
                 std::invalid_argument);
    // A count computed as a negative int, converted to size_t as it is passed.
    for (const int n : {-1, -4, std::numeric_limits<int>::min()}) {
        // Converted to size_t, -1 becomes the largest count; the wrappers refuse it rather than
        // split it into pieces.
        EXPECT_THROW(vecmath::sqrt(a, r, static_cast<size_t>(n)), std::invalid_argument) << n;
        EXPECT_THROW(vecmath::sqrt(vecmath::strided{a, static_cast<size_t>(n), 1},
                                   vecmath::strided{r, static_cast<size_t>(n), 1}),
                     std::invalid_argument) << n;
    }
#if defined(VECMATH_HPP_SPAN)
    EXPECT_THROW(vecmath::sqrt(std::span<const float>(a, 4), std::span<float>(r, 2)), std::invalid_argument);
#endif
    for (float v : r) EXPECT_EQ(v, kUntouched);
}
#endif

TEST_F(CppLayer, ScopedModeRestoresThePreviousWord) {
    vecmath_set_mode(0);
    {
        // Each scope sets the word on construction and puts the previous one back when it ends,
        // nested scopes included.
        vecmath::scoped_mode flush(vecmath::mode::flush_subnormals);
        EXPECT_EQ(vecmath_mode(), VECMATH_MODE_FTZDAZ);
        {
            vecmath::scoped_mode both(vecmath::mode::flush_subnormals | vecmath::mode::quiet_range);
            EXPECT_EQ(vecmath_mode(), VECMATH_MODE_FTZDAZ | VECMATH_MODE_QUIET_RANGE);
        }
        EXPECT_EQ(vecmath_mode(), VECMATH_MODE_FTZDAZ);
        // Flushed: the smallest subnormal is read as zero.
        const float tiny = std::numeric_limits<float>::denorm_min();
        float root = kUntouched;
        // With subnormals flushed, the input is read as zero and its root is zero.
        vecmath::sqrt(&tiny, &root, 1);
        EXPECT_EQ(root, 0.0f);
    }
    EXPECT_EQ(vecmath_mode(), 0u);
}

int c_reports = 0;
void count_c_report(const vecmath_report*, void* user) {
    ++c_reports;
    EXPECT_EQ(user, &c_reports);
}

TEST_F(CppLayer, ScopedReportHandlerTakesALambdaAndPutsThePreviousHandlerBack) {
    c_reports = 0;
    // A C handler set first; the scoped handlers must replace it and then put it and its user
    // pointer back.
    vecmath_set_report_handler(count_c_report, &c_reports);
    const float a[3] = {-1.0f, 4.0f, -2.0f};
    float r[3];
    {
        std::vector<int32_t> indices;
        vecmath::scoped_report_handler outer([&](const vecmath_report& report) {
            indices.push_back(report.index);
            EXPECT_EQ(report.status, VECMATH_STATUS_DOMAIN);
            // The handler writes the element's result through the report's result pointer and
            // stride; the check that follows shows the kernel keeps this value.
            report.r[report.index * report.incr] = 7.0f;  // the handler's value is final
        });
        // Only -1 and -2 are outside the domain of sqrt, so reports come for elements 0 and 2 and
        // the 4 gives 2.
        vecmath::sqrt(a, r, 3);
        EXPECT_EQ(indices, (std::vector<int32_t>{0, 2}));
        EXPECT_EQ(r[0], 7.0f);
        EXPECT_EQ(r[1], 2.0f);
        EXPECT_EQ(r[2], 7.0f);
        {
            int inner_reports = 0;
            // The inner handler takes every report while it is in scope, and the outer one gets
            // none.
            vecmath::scoped_report_handler inner([&](const vecmath_report&) { ++inner_reports; });
            vecmath::sqrt(a, r, 3);
            EXPECT_EQ(inner_reports, 2);
        }
        // A count of 1 reaches only the -1, so the outer handler, back in place, records exactly
        // one more report.
        vecmath::sqrt(a, r, 1);
        EXPECT_EQ(indices.size(), 3u);
        EXPECT_EQ(c_reports, 0);
    }
    void* user = nullptr;
    EXPECT_EQ(vecmath_get_report_handler(&user), &count_c_report);
    EXPECT_EQ(user, &c_reports);
    // After both scopes the C handler counts the two domain reports of a full call.
    vecmath::sqrt(a, r, 3);
    EXPECT_EQ(c_reports, 2);
    vecmath_set_report_handler(nullptr, nullptr);
}

TEST_F(CppLayer, StatusIsASetOfStatusValues) {
    const float a[2] = {-1.0f, 0.0f};
    float r[2];
    // ln(-1) raises domain and ln(0) singularity; the set holds both statuses and its mask sets
    // the bit of each.
    vecmath::ln(a, r, 2);
    const vecmath::status_set seen = vecmath::thread_status();
    EXPECT_EQ(seen, (vecmath::status_set{vecmath::status::domain, vecmath::status::singularity}));
    EXPECT_TRUE(seen.contains(vecmath::status::domain));
    EXPECT_FALSE(seen.contains(vecmath::status::overflow));
    EXPECT_EQ(seen.mask(), VECMATH_STATUS_DOMAIN_MASK | VECMATH_STATUS_SINGULARITY_MASK);
    // Clearing hands back what was set, which leaves the thread's set empty.
    EXPECT_EQ(vecmath::clear_status(), seen);
    EXPECT_TRUE(vecmath::thread_status().empty());
}

TEST_F(CppLayer, ProcessorAndVersion) {
    EXPECT_TRUE(vecmath::cpu_supported());  // the suite runs only where the library does
    EXPECT_EQ(vecmath::version(), static_cast<uint32_t>(VECMATH_VERSION));
}

}  // namespace
