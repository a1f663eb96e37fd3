// The traversal: which elements are read and written, in every block size and walk, with the
// arrays placed against inaccessible pages so that any access past them faults.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "support/available_kernels.h"
#include "support/fp_state.h"
#include "support/guarded_memory.h"
#include "support/probe_formula.h"
#include "vecmath_records.h"

namespace {

using namespace vecmath::test;

constexpr float kUntouched = -12345.0f;

using UnitKernel = UnitEntry;
using StridedKernel = StridedEntry;

// Inputs 1, -2, 3, -4, ...: every other element is a special lane of the probe (when it has
// special lanes at all) and the statuses cycle through all codes.
float input(int i, bool with_special) {
    const float x = static_cast<float>(i + 1);
    return with_special && i % 2 == 1 ? -x : x;
}

class Traversal : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = vecmath_entry_table()[kProbeRecord];
        vecmath_set_report_handler(nullptr, nullptr);
    }
    void TearDown() override {
        vecmath_entry_table()[kProbeRecord] = saved_;
        vecmath_clear_status();
    }
    // The strided kernels hand both-strides-1 calls to word 0 of the probe record.
    void install(UnitKernel k) { vecmath_entry_table()[kProbeRecord].word[0] = reinterpret_cast<void*>(k); }
    vecmath_entry_record saved_;
};

struct UnitCase {
    const char* name;
    UnitKernel kernel;
    bool with_special;
};

TEST_F(Traversal, UnitStrideReadsAndWritesExactlyTheFirstNElements) {
    const UnitCase cases[] = {
        {"B=32", unit<Probe<32, 4>>, true},
        {"B=16", unit<Probe<16, 4>>, true},
        {"B=8", unit<Probe<8, 4>>, true},
        {"B=32 plain", unit<PlainProbe<32, 2>>, false},
    };
    for (const UnitCase& c : cases) {
        for (uint32_t n : {0u, 1u, 7u, 8u, 9u, 31u, 32u, 33u, 45u, 64u, 100u}) {
            SCOPED_TRACE(std::string(c.name) + ", n = " + std::to_string(n));
            GuardedFloats a(n), r(n);  // both end at an inaccessible page
            for (uint32_t i = 0; i < n; ++i) a.begin()[i] = input(static_cast<int>(i), c.with_special);
            std::fill(r.begin(), r.end(), kUntouched);
            c.kernel(n, a.begin(), r.begin());
            for (uint32_t i = 0; i < n; ++i) {
                ASSERT_EQ(r.begin()[i], probe_result(a.begin()[i])) << "element " << i;
            }
        }
    }
}

struct StridedCase {
    const char* name;
    StridedKernel kernel;
    UnitKernel unit;
    bool with_special;
    int32_t block;
};

const StridedCase kWalks[] = {
    {"pair", strided<PlainProbe<32, 2>>, unit<PlainProbe<32, 2>>, false, 2},
    {"quad", strided<Probe<32, 4>>, unit<Probe<32, 4>>, true, 4},
    {"vector 8", strided<Probe<32, 8>>, unit<Probe<32, 8>>, true, 8},
    {"vector 16", strided<Probe<16, 16>>, unit<Probe<16, 16>>, true, 16},
    {"vector 32", strided<Probe<32, 32>>, unit<Probe<32, 32>>, true, 32},
};

// Places n elements of stride inc in a guarded region so that the extreme elements touch its
// ends: the pointer to element 0.
float* place(GuardedFloats& region, int32_t n, int32_t inc) {
    if (inc > 0) return region.end() - 1 - static_cast<ptrdiff_t>(n - 1) * inc;
    if (inc < 0) return region.begin() + static_cast<ptrdiff_t>(n - 1) * -inc;
    return region.end() - 1;
}

size_t span(int32_t n, int32_t inc) { return static_cast<size_t>(n - 1) * static_cast<size_t>(std::abs(inc)) + 1; }

TEST_F(Traversal, StridedWalksVisitExactlyTheStridedElementsInOrder) {
    const std::pair<int32_t, int32_t> strides[] = {{1, 3}, {3, 1}, {2, 2},   {-1, 1}, {1, -1},
                                                   {-2, -3}, {0, 1}, {0, 2}, {2, 0},  {0, 0},
                                                   {1, 1}, {5, -2}};
    for (const StridedCase& walk : kWalks) {
        install(walk.unit);
        for (auto [inca, incr] : strides) {
            for (int32_t n : {1, 2, 3, 5, 8, 31, 33, 70}) {
                SCOPED_TRACE(std::string(walk.name) + ", inca " + std::to_string(inca) + ", incr " +
                             std::to_string(incr) + ", n " + std::to_string(n));
                GuardedFloats in(span(n, inca)), out(span(n, incr));
                float* a = place(in, n, inca);
                float* r = place(out, n, incr);
                std::vector<float> expected(out.size(), kUntouched);
                std::fill(out.begin(), out.end(), kUntouched);
                float* expected_r = expected.data() + (r - out.begin());
                for (int32_t i = 0; i < n; ++i) {
                    // with inca = 0 every element is a[0]; later writes overwrite earlier ones
                    a[static_cast<ptrdiff_t>(i) * inca] = input(i, walk.with_special);
                }
                for (int32_t i = 0; i < n; ++i) {
                    expected_r[static_cast<ptrdiff_t>(i) * incr] = probe_result(a[static_cast<ptrdiff_t>(i) * inca]);
                }
                walk.kernel(n, a, inca, r, incr);
                for (size_t k = 0; k < out.size(); ++k) ASSERT_EQ(out.begin()[k], expected[k]) << "slot " << k;
            }
        }
    }
}

TEST_F(Traversal, NegativeCountReadsAndWritesNothing) {
    float in[8] = {1, -2, 3, -4, 5, -6, 7, -8}, out[8];
    for (const StridedCase& walk : kWalks) {
        install(walk.unit);
        for (auto [inca, incr] : {std::pair{2, 1}, {1, 1}, {-1, 2}}) {
            std::fill(std::begin(out), std::end(out), kUntouched);
            walk.kernel(-1, in, inca, out, incr);
            walk.kernel(INT32_MIN, in, inca, out, incr);
            for (float v : out) EXPECT_EQ(v, kUntouched) << walk.name << ", inca " << inca;
        }
    }
    EXPECT_EQ(vecmath_status(), 0u);
}

// Every block reads all its inputs before it writes a result, so r = a computes in place.
TEST_F(Traversal, InPlace) {
    std::vector<float> data(77), original(77);
    for (int i = 0; i < 77; ++i) original[i] = input(i, true);
    data = original;
    unit<Probe<32, 32>>(77, data.data(), data.data());
    for (int i = 0; i < 77; ++i) ASSERT_EQ(data[i], probe_result(original[i]));
    for (const StridedCase& walk : kWalks) {
        data = original;
        walk.kernel(39, data.data(), 2, data.data(), 2);
        for (int i = 0; i < 77; ++i) {
            ASSERT_EQ(data[i], i % 2 == 0 ? probe_result(original[i]) : original[i]) << walk.name << " " << i;
        }
    }
}

// In place with both strides 0 every element reads and writes the one float a[0]: the elements of
// a block all read it before the block writes, and each later block, then each element of the
// remainder loop, reads what the one before left. The probe (x + 1000) counts the applications.
TEST_F(Traversal, InPlaceWithBothStridesZeroEachBlockReadsWhatTheOneBeforeLeft) {
    for (const StridedCase& walk : kWalks) {
        for (int32_t n : {1, 2, walk.block, 2 * walk.block + 3}) {
            float x = 1.0f;
            walk.kernel(n, &x, 0, &x, 0);
            EXPECT_EQ(x, 1.0f + 1000.0f * static_cast<float>(n / walk.block + n % walk.block))
                << walk.name << ", n = " << n;
        }
    }
}

// One strided array of n elements in its own sparse region: element 0 at the end the walk leaves
// from, each element's page opened, every other float of those pages left at kUntouched.
class SparseWalk {
public:
    SparseWalk(int32_t n, int32_t inc)
        : inc_(inc), region_(static_cast<size_t>(n) * static_cast<size_t>(std::abs(int64_t{inc})) * 4 + 8192) {
        // A few floats in from the region's ends, so that element 0 is not on a page boundary.
        first_ = inc >= 0 ? region_.begin() + 3 : region_.end() - 4;
        for (int32_t i = 0; i < n; ++i) region_.open_page_of(element(i));
        for (float* page : region_.open_pages()) std::fill(page, page + region_.floats_per_page(), kUntouched);
    }
    float* element(int32_t i) const { return first_ + static_cast<ptrdiff_t>(i) * inc_; }
    float* first() const { return first_; }
    // Every float of the opened pages that is not one of the first n elements still holds kUntouched.
    void expect_untouched_besides(int32_t n) const {
        std::vector<const float*> walked;
        for (int32_t i = 0; i < n; ++i) walked.push_back(element(i));
        for (float* page : region_.open_pages()) {
            for (size_t k = 0; k < region_.floats_per_page(); ++k) {
                if (std::find(walked.begin(), walked.end(), page + k) != walked.end()) continue;
                ASSERT_EQ(page[k], kUntouched) << "a float outside the walk was written";
            }
        }
    }

private:
    int32_t inc_;
    SparseRegion region_;
    float* first_;
};

// Strides the API accepts whose element offsets within a block leave the 32-bit range: from
// 306783379, where inca * 7 first exceeds 2^31 - 1, to the most negative stride. The arrays are
// reservations of hundreds of gigabytes with only the walked pages accessible.
const std::pair<int32_t, int32_t> kHugeStrides[] = {
    {306783379, 2},        {-306783379, 1},        {INT32_MAX, -INT32_MAX},
    {-INT32_MAX, INT32_MAX}, {INT32_MIN, 3},        {3, INT32_MIN},
    {1, INT32_MAX},        {INT32_MAX, 1},         {0, INT32_MIN},
};

TEST_F(Traversal, HugeStridesReadAndWriteOnlyTheirElements) {
    for (const StridedCase& walk : kWalks) {
        install(walk.unit);
        for (auto [inca, incr] : kHugeStrides) {
            const int32_t n = 35;  // a block of 32 and a tail in every walk
            SCOPED_TRACE(std::string(walk.name) + ", inca " + std::to_string(inca) + ", incr " +
                         std::to_string(incr));
            SparseWalk in(n, inca), out(n, incr);
            for (int32_t i = 0; i < n; ++i) *in.element(i) = input(i, walk.with_special);
            walk.kernel(n, in.first(), inca, out.first(), incr);
            for (int32_t i = 0; i < n; ++i) {
                // with a stride 0 the last element's result is the one left
                const int32_t last = incr == 0 ? n - 1 : i;
                ASSERT_EQ(*out.element(i), probe_result(*in.element(last))) << "element " << i;
            }
            in.expect_untouched_besides(n);
            out.expect_untouched_besides(n);
        }
    }
}

// The same strides through every available function and level: the strided results are the
// unit-stride results, bit for bit.
TEST_F(Traversal, HugeStridesGiveTheUnitStrideResultsInEveryKernel) {
    std::vector<float> x(37);
    for (size_t i = 0; i < x.size(); ++i) x[i] = 0.75f * static_cast<float>(i) - 7.0f;
    x[5] = 0.0f, x[11] = -1.0f, x[20] = 100.0f, x[30] = std::numeric_limits<float>::infinity();
    const int32_t n = static_cast<int32_t>(x.size());
    for (const AvailableKernel& k : available_kernels()) {
        if (k.unit == nullptr || k.strided == nullptr) continue;
        std::vector<float> want(x.size());
        k.unit(static_cast<uint32_t>(n), x.data(), want.data());
        for (auto [inca, incr] : {std::pair{306783379, -INT32_MAX}, {INT32_MIN, INT32_MAX}}) {
            SCOPED_TRACE("record " + std::to_string(k.record) + ", level " + std::to_string(k.level) +
                         ", inca " + std::to_string(inca));
            SparseWalk in(n, inca), out(n, incr);
            for (int32_t i = 0; i < n; ++i) *in.element(i) = x[i];
            k.strided(n, in.first(), inca, out.first(), incr);
            for (int32_t i = 0; i < n; ++i) ASSERT_EQ(bits(*out.element(i)), bits(want[i])) << "element " << i;
            out.expect_untouched_besides(n);
        }
    }
}

// Result arrays large enough for streaming stores (and aligned for them) get the same results,
// special lanes and tail included.
TEST_F(Traversal, StreamedResultsMatch) {
    const uint32_t n = vecmath::kStreamingElements + 45;
    std::vector<float> a(n);
    for (uint32_t i = 0; i < n; ++i) a[i] = input(static_cast<int>(i % 1000), i % 4099 == 7);
    struct alignas(64) Line {
        float v[16];
    };
    std::vector<Line> storage(n / 16 + 2);
    for (int offset : {0, 4}) {  // 64- and 16-byte aligned results
        float* r = storage[0].v + offset;
        for (auto kernel : {unit<Probe<32, 4>>, unit<Probe<16, 4>>}) {
            std::fill(r, r + n, kUntouched);
            kernel(n, a.data(), r);
            for (uint32_t i = 0; i < n; ++i) ASSERT_EQ(r[i], probe_result(a[i])) << "element " << i;
        }
    }
}

}  // namespace
