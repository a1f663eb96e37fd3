// The shapes of two inputs and of two results: the frame's walks over three arrays (tails, in
// place, strides, reports with both inputs and both results), and the functions built on them:
// sincos, whose results are sin's and cos's bit for bit, and hypot.
#include <gtest/gtest.h>

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "frame/traverse.h"
#include "kernels/kernels.h"
#include "support/family_test.h"
#include "support/guarded_memory.h"
#include "support/probe_formula.h"
#include "vecmath.h"
#include "vecmath_records.h"

namespace {

using namespace vecmath::test;

// r = a + 2 b on ordinary lanes; a lane with a negative input is special, its routine gives
// 3000 + a - b with status (|a| + |b|) mod 5 (0: no report).
int32_t two_input_status(float a, float b) { return static_cast<int32_t>(std::fabs(a) + std::fabs(b)) % 5; }

template <uint32_t UnitBlock, int32_t StridedBlock>
struct TwoInputProbe {
    static constexpr uint32_t record = kProbeRecord, level = 0;
    static constexpr uint32_t unit_block = UnitBlock;
    static constexpr int32_t strided_block = StridedBlock;
    static inline std::array<char, 6> name{"probe"};
    static __m256 eval(__m256 a, __m256 b) { return _mm256_fmadd_ps(b, _mm256_set1_ps(2.0f), a); }
    static __m256 special(__m256 a, __m256 b) {
        return _mm256_cmp_ps(_mm256_min_ps(a, b), _mm256_setzero_ps(), _CMP_LT_OQ);
    }
    static int32_t special_value(const float* a, const float* b, float* out) {
        *out = 3000.0f + *a - *b;
        return two_input_status(*a, *b);
    }
};
float two_input_result(float a, float b) { return a < 0 || b < 0 ? 3000.0f + a - b : a + 2 * b; }

// s = x + 1000, c = 2 x on ordinary lanes; a negative lane is special: s = 2000 - x, c = -x,
// status (-x) mod 5.
template <uint32_t UnitBlock, int32_t StridedBlock>
struct TwoResultProbe {
    static constexpr uint32_t record = kProbeRecord, level = 0;
    static constexpr uint32_t unit_block = UnitBlock;
    static constexpr int32_t strided_block = StridedBlock;
    static inline std::array<char, 6> name{"probe"};
    static void eval(__m256 x, __m256& s, __m256& c) {
        s = _mm256_add_ps(x, _mm256_set1_ps(1000.0f));
        c = _mm256_add_ps(x, x);
    }
    static __m256 special(__m256 x) { return _mm256_cmp_ps(x, _mm256_setzero_ps(), _CMP_LT_OQ); }
    static int32_t special_value(const float* in, float* s, float* c) {
        *s = 2000.0f - *in;
        *c = -*in;
        return static_cast<int32_t>(-*in) % 5;
    }
};
float first_result(float x) { return x < 0 ? 2000.0f - x : x + 1000.0f; }
float second_result(float x) { return x < 0 ? -x : 2 * x; }

using TwoInputUnit = void (*)(uint32_t, const float*, const float*, float*);
using TwoInputStrided = void (*)(int32_t, const float*, int32_t, const float*, int32_t, float*, int32_t);
using TwoResultUnit = void (*)(uint32_t, const float*, float*, float*);
using TwoResultStrided = void (*)(int32_t, const float*, int32_t, float*, int32_t, float*, int32_t);

template <class F>
void two_input_unit(uint32_t n, const float* a, const float* b, float* r) {
    vecmath::unit_stride<F>(n, a, b, r);
}
template <class F>
void two_input_strided(int32_t n, const float* a, int32_t inca, const float* b, int32_t incb,
                       float* r, int32_t incr) {
    vecmath::strided<F>(n, a, inca, b, incb, r, incr);
}
template <class F>
void two_result_unit(uint32_t n, const float* a, float* s, float* c) {
    vecmath::unit_stride<F>(n, a, s, c);
}
template <class F>
void two_result_strided(int32_t n, const float* a, int32_t inca, float* s, int32_t incs, float* c,
                        int32_t incc) {
    vecmath::strided<F>(n, a, inca, s, incs, c, incc);
}

// Inputs with special lanes among them: element i of a is i + 1 or, every third, negative; b
// negative every fifth.
float input_a(int i) { return i % 3 == 2 ? -static_cast<float>(i % 7 + 1) : static_cast<float>(i + 1); }
float input_b(int i) { return i % 5 == 4 ? -static_cast<float>(i % 4 + 1) : 0.25f * static_cast<float>(i); }

// What a report showed: its status, element and both inputs as the report carries them and as the
// arrays hold them, and both results as the handler found them.
struct Seen {
    int32_t status;
    int64_t element;
    float input, input_b, a_element, b_element, r_element, c_element;
};

struct PairReports {
    std::vector<Seen> seen;
    bool overwrite = false;  // the handler writes -1 and -2 into the reported results

    static void handler(const vecmath_report* report, void* user) {
        auto& self = *static_cast<PairReports*>(user);
        const int64_t e = report->element;
        float* r = report->r + e * report->incr;
        float* c = report->c + e * report->incc;
        self.seen.push_back({report->status, e, report->input, report->input_b,
                             report->a[e * report->inca], report->b[e * report->incb], *r, *c});
        if (self.overwrite) *r = -1.0f, *c = -2.0f;
    }
};

class PairFrame : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = vecmath_entry_table()[kProbeRecord];
        vecmath_set_report_handler(&PairReports::handler, &reports_);
    }
    void TearDown() override {
        vecmath_entry_table()[kProbeRecord] = saved_;
        vecmath_set_report_handler(nullptr, nullptr);
        vecmath_clear_status();
    }
    template <class Kernel>
    void install(Kernel k) {
        vecmath_entry_table()[kProbeRecord].word[0] = reinterpret_cast<void*>(k);
    }
    vecmath_entry_record saved_;
    PairReports reports_;
};

constexpr float kUntouched = -12345.0f;

TEST_F(PairFrame, UnitStrideTailsReadAndWriteExactlyTheFirstNElements) {
    const struct {
        const char* name;
        TwoInputUnit two_inputs;
        TwoResultUnit two_results;
    } cases[] = {
        {"B=32", two_input_unit<TwoInputProbe<32, 8>>, two_result_unit<TwoResultProbe<32, 8>>},
        {"B=16", two_input_unit<TwoInputProbe<16, 8>>, two_result_unit<TwoResultProbe<16, 8>>},
        {"B=8", two_input_unit<TwoInputProbe<8, 8>>, two_result_unit<TwoResultProbe<8, 8>>},
    };
    for (const auto& c : cases) {
        for (uint32_t n : {0u, 1u, 7u, 8u, 9u, 31u, 32u, 33u, 45u, 100u}) {
            SCOPED_TRACE(std::string(c.name) + ", n = " + std::to_string(n));
            GuardedFloats a(n), b(n), r(n), s(n);  // every array ends at an inaccessible page
            for (uint32_t i = 0; i < n; ++i) {
                a.begin()[i] = input_a(static_cast<int>(i));
                b.begin()[i] = input_b(static_cast<int>(i));
            }
            std::fill(r.begin(), r.end(), kUntouched);
            std::fill(s.begin(), s.end(), kUntouched);
            c.two_inputs(n, a.begin(), b.begin(), r.begin());
            for (uint32_t i = 0; i < n; ++i) {
                ASSERT_EQ(r.begin()[i], two_input_result(a.begin()[i], b.begin()[i])) << i;
            }
            std::fill(r.begin(), r.end(), kUntouched);
            c.two_results(n, a.begin(), s.begin(), r.begin());
            for (uint32_t i = 0; i < n; ++i) {
                ASSERT_EQ(s.begin()[i], first_result(a.begin()[i])) << i;
                ASSERT_EQ(r.begin()[i], second_result(a.begin()[i])) << i;
            }
        }
    }
}

// Reports come in element order, carry both inputs (as values and as arrays with strides) and
// find both results written; what the handler leaves in them is final. Unit stride and strided
// walks alike, and every strided walk gives the unit-stride results.
TEST_F(PairFrame, ReportsCarryBothInputsAndBothResults) {
    constexpr int n = 45;
    std::vector<float> a(n), b(n);
    for (int i = 0; i < n; ++i) a[i] = input_a(i), b[i] = input_b(i);
    std::vector<Seen> want;
    for (int i = 0; i < n; ++i) {
        const int32_t status = two_input_status(a[i], b[i]);
        if ((a[i] < 0 || b[i] < 0) && status != 0) {
            want.push_back({status, i, a[i], b[i], a[i], b[i], two_input_result(a[i], b[i]), 0});
        }
    }
    struct Walk {
        const char* name;
        TwoInputStrided kernel;
        int32_t inca, incb, incr;
    };
    const Walk walks[] = {
        {"quad", two_input_strided<TwoInputProbe<32, 4>>, 2, -1, 3},
        {"vector 8", two_input_strided<TwoInputProbe<32, 8>>, 1, 3, 2},
        {"vector 32", two_input_strided<TwoInputProbe<32, 32>>, -3, 1, 1},
        {"vector 16", two_input_strided<TwoInputProbe<16, 16>>, 2, 2, -2},
    };
    for (bool overwrite : {false, true}) {
        reports_.overwrite = overwrite;
        for (const Walk& w : walks) {
            SCOPED_TRACE(std::string(w.name) + (overwrite ? ", overwriting" : ""));
            const auto place = [](std::vector<float>& v, int32_t inc) {
                return inc < 0 ? v.data() + v.size() - 1 : v.data();
            };
            std::vector<float> as(n * 3), bs(n * 3), rs(n * 3, kUntouched);
            float *pa = place(as, w.inca), *pb = place(bs, w.incb), *pr = place(rs, w.incr);
            for (int i = 0; i < n; ++i) pa[i * w.inca] = a[i], pb[i * w.incb] = b[i];
            reports_.seen.clear();
            w.kernel(n, pa, w.inca, pb, w.incb, pr, w.incr);
            ASSERT_EQ(reports_.seen.size(), want.size());
            for (size_t k = 0; k < want.size(); ++k) {
                const Seen& got = reports_.seen[k];
                EXPECT_EQ(got.status, want[k].status);
                EXPECT_EQ(got.element, want[k].element);
                EXPECT_EQ(got.input, want[k].input);
                EXPECT_EQ(got.input_b, want[k].input_b);
                EXPECT_EQ(got.a_element, want[k].input);
                EXPECT_EQ(got.b_element, want[k].input_b);
                EXPECT_EQ(got.r_element, want[k].r_element);
                EXPECT_EQ(got.c_element, want[k].r_element);  // one result: c repeats r
            }
            for (int i = 0; i < n; ++i) {
                const bool reported = std::any_of(want.begin(), want.end(),
                                                  [&](const Seen& s) { return s.element == i; });
                // One result: c repeats r, so the handler's second write is the one that stays.
                const float expected = overwrite && reported ? -2.0f : two_input_result(a[i], b[i]);
                ASSERT_EQ(pr[i * w.incr], expected) << i;
            }
        }
    }
}

TEST_F(PairFrame, TwoResultReportsShowBothResultsAndTakeBothBack) {
    constexpr int n = 37;
    std::vector<float> a(n);
    for (int i = 0; i < n; ++i) a[i] = input_a(i);
    reports_.overwrite = true;
    install(two_result_unit<TwoResultProbe<32, 8>>);  // where every stride 1 goes
    for (int32_t incs : {1, 2, -3}) {
        SCOPED_TRACE("incs " + std::to_string(incs));
        std::vector<float> s(n * 3, kUntouched), c(n, kUntouched);
        float* ps = incs < 0 ? s.data() + s.size() - 1 : s.data();
        reports_.seen.clear();
        two_result_strided<TwoResultProbe<32, 8>>(n, a.data(), 1, ps, incs, c.data(), 1);
        size_t k = 0;
        for (int i = 0; i < n; ++i) {
            const int32_t status = a[i] < 0 ? static_cast<int32_t>(-a[i]) % 5 : 0;
            if (status != 0) {
                ASSERT_LT(k, reports_.seen.size());
                const Seen& got = reports_.seen[k++];
                EXPECT_EQ(got.element, i);
                EXPECT_EQ(got.status, status);
                EXPECT_EQ(got.input, a[i]);
                EXPECT_EQ(got.input_b, a[i]);  // one input: b repeats a
                EXPECT_EQ(got.r_element, first_result(a[i]));
                EXPECT_EQ(got.c_element, second_result(a[i]));
            }
            EXPECT_EQ(ps[i * incs], status != 0 ? -1.0f : first_result(a[i])) << i;
            EXPECT_EQ(c[i], status != 0 ? -2.0f : second_result(a[i])) << i;
        }
        EXPECT_EQ(k, reports_.seen.size());
    }
}

// In place: the result over either input (equal strides), and the first result over the input.
TEST_F(PairFrame, InPlace) {
    vecmath_set_report_handler(nullptr, nullptr);
    constexpr int n = 77;
    std::vector<float> a(n), b(n);
    for (int i = 0; i < n; ++i) a[i] = input_a(i), b[i] = input_b(i);
    for (int which = 0; which < 2; ++which) {
        std::vector<float> x = a, y = b;
        float* r = which == 0 ? x.data() : y.data();
        two_input_unit<TwoInputProbe<32, 8>>(n, x.data(), y.data(), r);
        for (int i = 0; i < n; ++i) ASSERT_EQ(r[i], two_input_result(a[i], b[i])) << which << " " << i;
        x = a, y = b;
        r = which == 0 ? x.data() : y.data();
        two_input_strided<TwoInputProbe<32, 16>>(n / 2, x.data(), 2, y.data(), 2, r, 2);
        for (int i = 0; i < n / 2; ++i) {
            ASSERT_EQ(r[2 * i], two_input_result(a[2 * i], b[2 * i])) << which << " " << i;
        }
    }
    std::vector<float> x = a, c(n);
    two_result_unit<TwoResultProbe<16, 8>>(n, x.data(), x.data(), c.data());
    for (int i = 0; i < n; ++i) {
        ASSERT_EQ(x[i], first_result(a[i])) << i;
        ASSERT_EQ(c[i], second_result(a[i])) << i;
    }
}

// Stride 0 broadcasts an input; with every stride 1 the strided kernel hands the call to the unit
// kernel in the entry table's word (here a different probe, whose results show which ran); one
// stride 1 alone does not.
TEST_F(PairFrame, BroadcastAndTheStrideOneShortcut) {
    vecmath_set_report_handler(nullptr, nullptr);
    constexpr int n = 21;
    std::vector<float> a(n), b(n), r(n);
    for (int i = 0; i < n; ++i) a[i] = input_a(i), b[i] = input_b(i);
    two_input_strided<TwoInputProbe<32, 8>>(n, a.data(), 1, b.data() + 3, 0, r.data(), 1);
    for (int i = 0; i < n; ++i) ASSERT_EQ(r[i], two_input_result(a[i], b[3])) << i;

    using Other = TwoInputProbe<16, 8>;
    struct Doubled {
        static void kernel(uint32_t count, const float* x, const float* y, float* out) {
            two_input_unit<Other>(count, x, y, out);
            for (uint32_t i = 0; i < count; ++i) out[i] *= 2;
        }
    };
    install(&Doubled::kernel);
    two_input_strided<TwoInputProbe<32, 8>>(n, a.data(), 1, b.data(), 1, r.data(), 1);
    for (int i = 0; i < n; ++i) ASSERT_EQ(r[i], 2 * two_input_result(a[i], b[i])) << i;
    std::vector<float> wide(2 * n);
    two_input_strided<TwoInputProbe<32, 8>>(n, a.data(), 1, b.data(), 1, wide.data(), 2);
    for (int i = 0; i < n; ++i) ASSERT_EQ(wide[2 * i], two_input_result(a[i], b[i])) << i;

    struct Tripled {
        static void kernel(uint32_t count, const float* x, float* s, float* c) {
            two_result_unit<TwoResultProbe<16, 8>>(count, x, s, c);
            for (uint32_t i = 0; i < count; ++i) s[i] *= 3, c[i] *= 3;
        }
    };
    install(&Tripled::kernel);
    std::vector<float> s(n), c(n);
    two_result_strided<TwoResultProbe<32, 8>>(n, a.data(), 1, s.data(), 1, c.data(), 1);
    for (int i = 0; i < n; ++i) {
        ASSERT_EQ(s[i], 3 * first_result(a[i])) << i;
        ASSERT_EQ(c[i], 3 * second_result(a[i])) << i;
    }
}

// Strides whose byte offsets pass 2^32 (one array walked downward), in reservations where only
// the touched pages are accessible: positions are formed in 64 bits for every array.
TEST_F(PairFrame, HugeStrides) {
    vecmath_set_report_handler(nullptr, nullptr);
    constexpr int32_t n = 13, inc = 1 << 27;  // element 12 lies 6 GiB from element 0
    const size_t bytes = static_cast<size_t>(n) * inc * sizeof(float);
    SparseRegion ra(bytes), rb(bytes), rr(bytes);
    float* a = ra.begin();
    float* b = rb.end() - 1;  // walked downward
    float* r = rr.begin();
    for (int32_t i = 0; i < n; ++i) {
        float* pa = a + static_cast<ptrdiff_t>(i) * inc;
        float* pb = b - static_cast<ptrdiff_t>(i) * inc;
        ra.open_page_of(pa), rb.open_page_of(pb), rr.open_page_of(r + static_cast<ptrdiff_t>(i) * inc);
        *pa = input_a(i), *pb = input_b(i);
    }
    two_input_strided<TwoInputProbe<32, 8>>(n, a, inc, b, -inc, r, inc);
    for (int32_t i = 0; i < n; ++i) {
        ASSERT_EQ(r[static_cast<ptrdiff_t>(i) * inc], two_input_result(input_a(i), input_b(i))) << i;
    }
}

// ---- sincos -------------------------------------------------------------------------------------

class SinCos : public FamilyTest {};

struct SinCosLevel {
    int level;
    TwoResultUnit sincos;
    TwoResultStrided sincos_strided;
    Unit sin, cos;
};
const SinCosLevel kSinCosLevels[] = {
    {0, vecmath_sincos_a0, vecmath_sincos_a0_strided, vecmath_sin_a0, vecmath_cos_a0},
    {1, vecmath_sincos_a1, vecmath_sincos_a1_strided, vecmath_sin_a1, vecmath_cos_a1},
    {2, vecmath_sincos_a2, vecmath_sincos_a2_strided, vecmath_sin_a2, vecmath_cos_a2},
};

// Both results equal sin's and cos's of the same level bit for bit over a dense sample of every
// binade (subnormals, huge arguments, infinities and NaNs among them), in the unit-stride and a
// strided form, with the flags of the two calls together and one report per element that either
// reports.
TEST_F(SinCos, ResultsAreSinAndCosBitForBit) {
    const std::vector<float> x = sample_inputs(4099, {kInf, -kInf, kNan, 0.0f, -0.0f, kMinSubnormal,
                                                      1e-30f, 3.14159265f, 1e30f, kMax});
    const uint32_t n = static_cast<uint32_t>(x.size());
    for (const SinCosLevel& l : kSinCosLevels) {
        SCOPED_TRACE("level " + std::to_string(l.level));
        std::vector<float> s(n), c(n), want_s(n), want_c(n);
        set_mxcsr(0x1F80);
        l.sin(n, x.data(), want_s.data());
        l.cos(n, x.data(), want_c.data());
        const uint32_t want_flags = flags();
        reports_.clear();
        set_mxcsr(0x1F80);
        l.sincos(n, x.data(), s.data(), c.data());
        EXPECT_EQ(flags(), want_flags);
        const std::vector<Report> got_reports = reports_;
        for (uint32_t i = 0; i < n; ++i) {
            ASSERT_TRUE(same(s[i], want_s[i])) << x[i];
            ASSERT_TRUE(same(c[i], want_c[i])) << x[i];
        }
        size_t infinities = 0;
        for (float v : x) infinities += std::isinf(v);
        ASSERT_EQ(got_reports.size(), infinities);
        for (const Report& r : got_reports) {
            EXPECT_EQ(r.status, status::domain);
            EXPECT_TRUE(std::isinf(x[r.index]));
            EXPECT_EQ(r.name, "vecmath_sincos_a" + std::to_string(l.level));
        }
        std::vector<float> s3(3 * n), c2(2 * n);
        reports_.clear();
        l.sincos_strided(static_cast<int32_t>(n), x.data(), 1, s3.data(), 3, c2.data(), 2);
        EXPECT_EQ(reports_.size(), got_reports.size());
        for (uint32_t i = 0; i < n; ++i) {
            ASSERT_TRUE(same(s3[3 * i], want_s[i])) << x[i];
            ASSERT_TRUE(same(c2[2 * i], want_c[i])) << x[i];
        }
    }
}

// ---- hypot --------------------------------------------------------------------------------------

class Hypot : public FamilyTest {
protected:
    static void record_both(const vecmath_report* report, void* user) {
        static_cast<std::vector<vecmath_report>*>(user)->push_back(*report);
    }
};

const TwoInputUnit kHypot[] = {vecmath_hypot_a0, vecmath_hypot_a1, vecmath_hypot_a2};
const TwoInputStrided kHypotStrided[] = {vecmath_hypot_a0_strided, vecmath_hypot_a1_strided,
                                         vecmath_hypot_a2_strided};

// The C standard's special values of hypot, at every level, each pair also swapped and with
// either sign, alone and within a block, with exactly the flags it calls for.
TEST_F(Hypot, SpecialValues) {
    struct Case {
        float x, y, want;
        uint32_t flags;
    };
    const float big = 0x1p127f;
    const Case cases[] = {
        {0.0f, 0.0f, 0.0f, 0},
        {3.0f, 0.0f, 3.0f, 0},                 // hypot(x, +-0) = |x|, exactly
        {kMax, 0.0f, kMax, 0},
        {kMinSubnormal, 0.0f, kMinSubnormal, 0},
        {1e-30f, 0.0f, 1e-30f, 0},
        {kInf, 0.0f, kInf, 0},
        {kInf, kNan, kInf, 0},                 // an infinity wins over a NaN
        {kInf, 1.0f, kInf, 0},
        {kInf, kInf, kInf, 0},
        {kNan, 1.0f, kNan, 0},
        {kNan, 0.0f, kNan, 0},
        {big, big, 0x1.6a09e6p127f, kInexact},  // beyond 2^127 without overflow
        {kMax, kMax, kInf, kOverflow | kInexact},
        {kMinSubnormal, kMinSubnormal, kMinSubnormal, kUnderflow | kInexact},
    };
    for (int level = 0; level < 3; ++level) {
        for (const Case& c : cases) {
            for (int variant = 0; variant < 4; ++variant) {
                const float x = variant & 1 ? -c.x : c.x;
                const float y = variant & 2 ? -c.y : c.y;
                for (bool swap : {false, true}) {
                    const float p = swap ? y : x, q = swap ? x : y;
                    for (uint32_t n : {1u, 40u}) {
                        std::vector<float> a(n, 1.5f), b(n, 2.0f), r(n);
                        a[n / 2] = p, b[n / 2] = q;
                        reports_.clear();
                        set_mxcsr(0x1F80);
                        kHypot[level](n, a.data(), b.data(), r.data());
                        const uint32_t raised = flags() & (kInvalid | kDivideByZero | kOverflow | kUnderflow);
                        set_mxcsr(0x1F80);
                        const std::string what = "level " + std::to_string(level) + " hypot(" +
                                                 std::to_string(p) + ", " + std::to_string(q) + ")";
                        EXPECT_TRUE(same(r[n / 2], c.want)) << what << " = " << r[n / 2];
                        EXPECT_EQ(raised, c.flags & ~kInexact) << what;
                        const bool overflow = std::isinf(c.want) && !std::isinf(c.x) && !std::isinf(c.y);
                        ASSERT_EQ(reports_.size(), overflow ? 1u : 0u) << what;
                        if (overflow) {
                            EXPECT_EQ(reports_[0].status, status::overflow) << what;
                            EXPECT_EQ(reports_[0].index, n / 2) << what;
                        }
                    }
                }
            }
        }
        // Exact where the result is a float, but for the fast level's approximate square root.
        if (level != 2) {
            float a[3] = {3.0f, -5.0f, 0x1p-100f}, b[3] = {4.0f, 12.0f, 0x1p-100f}, r[3];
            kHypot[level](3, a, b, r);
            EXPECT_EQ(r[0], 5.0f);
            EXPECT_EQ(r[1], 13.0f);
            EXPECT_EQ(r[2], 0x1.6a09e6p-100f);
        }
    }
}

// The overflow report carries both inputs and the result array; its handler's value is final.
TEST_F(Hypot, OverflowReportCarriesBothInputs) {
    std::vector<vecmath_report> seen;
    vecmath_set_report_handler(&Hypot::record_both, &seen);
    std::vector<float> a = {1.0f, 3e38f, 2.0f}, b = {1.0f, -3e38f, 2.0f}, r(3);
    for (int level = 0; level < 3; ++level) {
        seen.clear();
        kHypotStrided[level](3, a.data(), 1, b.data(), 1, r.data(), 1);
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].status, VECMATH_STATUS_OVERFLOW);
        EXPECT_EQ(seen[0].element, 1);
        EXPECT_EQ(seen[0].input, 3e38f);
        EXPECT_EQ(seen[0].input_b, -3e38f);
        EXPECT_EQ(seen[0].b, b.data());
        EXPECT_EQ(seen[0].r, r.data());
        EXPECT_EQ(r[1], kInf);
    }
    vecmath_set_report_handler(nullptr, nullptr);
}

// Every level within its bound on pairs of every relative magnitude: exponents of each input
// drawn over the whole range, so that one square may lie 2^250 below the other.
TEST_F(Hypot, WithinTheLevelBoundsOverWildlyDifferentMagnitudes) {
    std::vector<float> a, b;
    uint64_t state = 0x9E3779B97F4A7C15ull;
    const auto next = [&state] {
        state ^= state << 13, state ^= state >> 7, state ^= state << 17;
        return state;
    };
    for (int i = 0; i < 200000; ++i) {
        const uint64_t v = next();
        a.push_back(from_bits(static_cast<uint32_t>(v) % 0x7F800000u | (v >> 63 ? 0x80000000u : 0)));
        b.push_back(from_bits(static_cast<uint32_t>(v >> 32) % 0x7F800000u));
    }
    std::vector<float> r(a.size());
    for (int level = 0; level < 3; ++level) {
        kHypot[level](static_cast<uint32_t>(a.size()), a.data(), b.data(), r.data());
        for (size_t i = 0; i < a.size(); ++i) {
            const double exact = std::hypot(static_cast<double>(a[i]), static_cast<double>(b[i]));
            ASSERT_TRUE(within_level_bound(level, a[i], r[i], exact))
                << "level " << level << " hypot(" << a[i] << ", " << b[i] << ") = " << r[i];
        }
        std::vector<float> rs(2 * a.size());
        kHypotStrided[level](static_cast<int32_t>(a.size()), a.data(), 1, b.data(), 1, rs.data(), 2);
        for (size_t i = 0; i < a.size(); ++i) ASSERT_TRUE(same(rs[2 * i], r[i])) << i;
    }
}

}  // namespace
