// The bivariate measurement: for a function of two inputs, a table of special pairs and random
// pairs drawn in turn from the whole range of finite floats (each input log-uniform, any sign)
// and from the regions where results are hard: magnitudes close to each other (both squares
// matter), far apart (one input 2^25 to 2^250 times the other), near the overflow threshold,
// both tiny, and x near 1 with large |y| (pow). For a function of two results, its input as for
// the one-input functions, every result measured. Each pair is checked as the one-input
// measurement checks an input: the error of every level in ULP and relative, NaN, infinite and
// zero results bit for bit, the status it reports, the strided form against the unit-stride one,
// and (on samples) the flags of the element computed alone.
#include "pairs.h"

#include <immintrin.h>
#include <mpfr.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

#include "vecmath.h"

namespace vecmath::tools {
namespace {

constexpr uint32_t kBlock = 4096;
constexpr uint32_t kCheckedFlags = 0x01 | 0x04 | 0x08 | 0x10;  // invalid, divide, overflow, underflow

// One measured quantity: a level's (or a peer's) result, or its second result.
struct PairTally {
    uint64_t inputs = 0, special = 0, status = 0, stride = 0, flags = 0;
    double max_ulp = 0, max_relative = 0, max_excess = 0;
    float worst_x = 0, worst_y = 0, bad_x = 0, bad_y = 0;

    void merge(const PairTally& o) {
        inputs += o.inputs, special += o.special, status += o.status, stride += o.stride, flags += o.flags;
        if (o.max_ulp > max_ulp) max_ulp = o.max_ulp, worst_x = o.worst_x, worst_y = o.worst_y;
        max_relative = std::max(max_relative, o.max_relative);
        max_excess = std::max(max_excess, o.max_excess);
        if (bad_x == 0 && bad_y == 0) bad_x = o.bad_x, bad_y = o.bad_y;
    }
    bool passes() const { return special == 0 && status == 0 && stride == 0 && flags == 0 && max_excess <= 1.0; }
    void mismatch(uint64_t& counter, float x, float y) {
        if (counter++ == 0 && special + status + stride + flags == 1) bad_x = x, bad_y = y;
    }
};

struct PairVariant {
    std::string label;
    int level;  // -1 for a peer
    void* peer = nullptr;
};

// ---- inputs -------------------------------------------------------------------------------------

uint64_t splitmix(uint64_t v) {
    v += 0x9E3779B97F4A7C15ull;
    v = (v ^ (v >> 30)) * 0xBF58476D1CE4E5B9ull;
    v = (v ^ (v >> 27)) * 0x94D049BB133111EBull;
    return v ^ (v >> 31);
}

// A float with the significand bits of r, the given exponent and a random sign.
float with_exponent(uint64_t r, int e) {
    return std::ldexp(1.0f + static_cast<float>(r & 0x7FFFFF) * 0x1p-23f, e) * ((r >> 40) & 1 ? -1.0f : 1.0f);
}
int uniform(uint64_t r, int lo, int hi) { return lo + static_cast<int>((r >> 24) % static_cast<uint64_t>(hi - lo + 1)); }

float log_uniform(uint64_t r) {
    return std::bit_cast<float>(static_cast<uint32_t>(r % 0x7F800000u) | static_cast<uint32_t>(r >> 63) << 31);
}

const float kSpecials[] = {0.0f, -0.0f, INFINITY, -INFINITY, NAN, 1.0f, -1.0f, 0.5f, 2.0f, 0x1p-149f,
                           -0x1p-149f, 0x1p-126f, FLT_MAX, -FLT_MAX, 3.0f, -3.0f, 0x1.fffffep-1f};
constexpr uint64_t kSpecialPairs = std::size(kSpecials) * std::size(kSpecials);

// Pair number k of the sample.
void sample_pair(uint64_t k, float& x, float& y) {
    if (k < kSpecialPairs) {
        x = kSpecials[k / std::size(kSpecials)], y = kSpecials[k % std::size(kSpecials)];
        return;
    }
    const uint64_t r = splitmix(k), s = splitmix(r);
    switch (k % 8) {
    case 0: case 1: case 2:  // the whole range
        x = log_uniform(r), y = log_uniform(s);
        return;
    case 3: {  // close magnitudes
        const int e = uniform(r, -140, 126);
        x = with_exponent(r, e), y = with_exponent(s, std::clamp(e + uniform(s, -24, 24), -126, 127));
        return;
    }
    case 4: {  // far apart
        const int e = uniform(r, -20, 127);
        x = with_exponent(r, e), y = with_exponent(s, std::max(e - uniform(s, 25, 250), -149));
        return;
    }
    case 5:  // near overflow
        x = with_exponent(r, uniform(r, 120, 127)), y = with_exponent(s, uniform(s, 100, 127));
        return;
    case 6:  // both tiny
        x = log_uniform(r) * 0x1p-100f, y = log_uniform(s) * 0x1p-100f;
        return;
    default:  // x near 1, |y| large
        x = 1.0f + static_cast<float>(static_cast<int64_t>(r % 0x20000) - 0x10000) * 0x1p-23f;
        y = with_exponent(s, uniform(s, 4, 30));
        if (k % 2) std::swap(x, y);
        return;
    }
}

// ---- references ---------------------------------------------------------------------------------

struct Reference2 {
    double exact;
    bool pole;  // infinite from finite inputs
    bool nan;
    bool inexact;  // the true value is not a float (a double reference: not this double)
};

class Referee {
public:
    Referee(const PairFunction& f, Reference kind) : f_(f), kind_(kind) {
        mpfr_inits2(80, x_, y_, r_, static_cast<mpfr_ptr>(nullptr));
    }
    ~Referee() { mpfr_clears(x_, y_, r_, static_cast<mpfr_ptr>(nullptr)); }

    Reference2 of(float x, float y) {
        if (kind_ == Reference::libm_double) return classify(f_.reference(x, y), x, y);
        mpfr_set_flt(x_, x, MPFR_RNDN);
        mpfr_set_flt(y_, y, MPFR_RNDN);
        mpfr_clear_flags();
        const int rounded_at_80_bits = f_.mpfr2(r_, x_, y_, MPFR_RNDN);
        const bool finite_inputs = std::isfinite(x) && std::isfinite(y);
        // pow reaches 2^(2^135), beyond MPFR's exponent range and far beyond the doubles: such a
        // value, infinite or zero there, is kept as the largest or the smallest double, so that it
        // counts as an overflow or an underflow of the float, not as a pole or an exact zero.
        // A pole is what MPFR flags as a division by zero.
        double v = mpfr_get_d(r_, MPFR_RNDN);
        if (mpfr_overflow_p() || (mpfr_number_p(r_) && std::isinf(v))) v = std::copysign(DBL_MAX, v);
        if (mpfr_underflow_p() || (mpfr_regular_p(r_) && v == 0.0)) v = std::copysign(DBL_TRUE_MIN, v);
        // Whether the float is the true value: MPFR's own value may already be rounded onto it
        // (atan2(2^-149, 1) = 2^-149 - 2^-447/3 is 2^-149 at 80 bits), which its ternary value tells.
        const bool inexact = rounded_at_80_bits != 0 ||
                             (mpfr_number_p(r_) && mpfr_cmp_d(r_, mpfr_get_flt(r_, MPFR_RNDN)) != 0);
        return {v, finite_inputs && mpfr_divby0_p() != 0, finite_inputs && mpfr_nan_p(r_) != 0,
                inexact || mpfr_overflow_p() || mpfr_underflow_p()};
    }
    // The first or second result of a function of two results.
    double of(float x, bool second) {
        if (kind_ == Reference::libm_double) return second ? f_.reference_b(x) : f_.reference(x, 0);
        mpfr_set_flt(x_, x, MPFR_RNDN);
        (second ? f_.mpfr_second : f_.mpfr_first)(r_, x_, MPFR_RNDN);
        return mpfr_get_d(r_, MPFR_RNDN);
    }

private:
    static Reference2 classify(double v, float x, float y) {
        const bool finite_inputs = std::isfinite(x) && std::isfinite(y);
        return {v, finite_inputs && std::isinf(v), finite_inputs && std::isnan(v),
                std::isfinite(v) && static_cast<double>(static_cast<float>(v)) != v};
    }
    const PairFunction& f_;
    Reference kind_;
    mpfr_t x_, y_, r_;
};

// The status an element must report: a domain error where finite inputs give NaN, a pole where
// they give an infinity, an overflow where the true value rounds beyond the largest float.
// Underflow is not judged here: whether a tiny result is reported is the function's to say.
int expected_status(const Reference2& ref, float rounded, float x, float y) {
    if (ref.nan) return VECMATH_STATUS_DOMAIN;
    if (ref.pole) return VECMATH_STATUS_SINGULARITY;
    if (std::isfinite(x) && std::isfinite(y) && std::isinf(rounded)) return VECMATH_STATUS_OVERFLOW;
    return 0;
}

// The flags an element alone must raise: invalid for a NaN from non-NaN inputs, divide-by-zero
// for a pole, overflow for a finite true value beyond the largest float, underflow for an inexact
// subnormal or zero result.
uint32_t expected_flags(const Reference2& ref, float rounded, float x, float y) {
    uint32_t f = 0;
    if (ref.nan || (std::isnan(ref.exact) && (std::isinf(x) || std::isinf(y)) && !std::isnan(x) && !std::isnan(y)))
        f |= 0x01;
    if (ref.pole) f |= 0x04;
    if (std::isfinite(ref.exact) && std::isinf(rounded)) f |= 0x08 | 0x20;
    if (std::isfinite(ref.exact) && std::fabs(rounded) < FLT_MIN && ref.inexact)
        f |= 0x10;
    return f & kCheckedFlags;
}

// ---- one block ----------------------------------------------------------------------------------

struct Seen {
    std::vector<int> status;  // per element of the block
    static void handler(const vecmath_report* report, void* user) {
        static_cast<Seen*>(user)->status[static_cast<size_t>(report->element)] = report->status;
    }
};

void account(PairTally& t, int level, float x, float y, float got, const Expected& e) {
    const Comparison c = compare(e, got, false);
    ++t.inputs;
    if (c.bit_compared) {
        if (c.mismatch) t.mismatch(t.special, x, y);
        return;
    }
    if (c.ulp > t.max_ulp) t.max_ulp = c.ulp, t.worst_x = x, t.worst_y = y;
    t.max_relative = std::max(t.max_relative, c.relative);
    if (level >= 0) t.max_excess = std::max(t.max_excess, bounded_error(level, c) / kLevelBounds[level]);
}

Expected expected_of(float x, float y, double exact) {
    Expected e = expect(std::isfinite(y) ? x : y, exact);
    return e;
}

uint32_t flags_of_call(const std::function<void()>& call) {
    _mm_setcsr(0x1F80);
    call();
    const uint32_t raised = _mm_getcsr() & kCheckedFlags;
    _mm_setcsr(0x1F80);
    return raised;
}

using PeerTwoInputs = __m256 (*)(__m256, __m256);
struct Pair8 {
    __m256 s, c;
};
using SleefSinCos = Pair8 (*)(__m256);
using LibmvecSinCos = void (*)(__m256, __m256i, __m256i, __m256i, __m256i);

// Two inputs: every variant over x[0..n), y[0..n).
void two_input_block(const PairFunction& f, const std::vector<PairVariant>& variants, const float* x,
                     const float* y, uint32_t n, bool check_flags, Referee& referee,
                     std::vector<PairTally>& tallies) {
    std::vector<Reference2> ref(n);
    std::vector<Expected> e(n);
    for (uint32_t i = 0; i < n; ++i) ref[i] = referee.of(x[i], y[i]), e[i] = expected_of(x[i], y[i], ref[i].exact);
    std::vector<float> r(n), r2(2 * n), second(y, y + n);
    Seen seen;
    for (size_t v = 0; v < variants.size(); ++v) {
        PairTally& t = tallies[v];
        const PairVariant& var = variants[v];
        if (var.level < 0) {
            const auto peer = reinterpret_cast<PeerTwoInputs>(var.peer);
            uint32_t i = 0;
            for (; i + 8 <= n; i += 8) _mm256_storeu_ps(&r[i], peer(_mm256_loadu_ps(x + i), _mm256_loadu_ps(y + i)));
            for (; i < n; ++i) r[i] = f.scalar(x[i], y[i]);
            for (i = 0; i < n; ++i) account(t, -1, x[i], y[i], r[i], e[i]);
            continue;
        }
        seen.status.assign(n, 0);
        vecmath_set_report_handler(&Seen::handler, &seen);
        unit_kernel(f, var.level)(n, x, second.data(), r.data());
        const std::vector<int> unit_status = seen.status;
        seen.status.assign(n, 0);
        strided_kernel(f, var.level)(static_cast<int32_t>(n), x, 1, second.data(), 1, r2.data(), 2);
        vecmath_set_report_handler(nullptr, nullptr);
        for (uint32_t i = 0; i < n; ++i) {
            account(t, var.level, x[i], y[i], r[i], e[i]);
            if (unit_status[i] != expected_status(ref[i], e[i].rounded, x[i], y[i]) &&
                !(unit_status[i] == VECMATH_STATUS_UNDERFLOW && std::fabs(e[i].rounded) < FLT_MIN))
                t.mismatch(t.status, x[i], y[i]);
            if (std::bit_cast<uint32_t>(r2[2 * i]) != std::bit_cast<uint32_t>(r[i]) || seen.status[i] != unit_status[i])
                t.mismatch(t.stride, x[i], y[i]);
            if (check_flags) {
                float out;
                const uint32_t raised = flags_of_call([&] { unit_kernel(f, var.level)(1, &x[i], &second[i], &out); });
                if (raised != expected_flags(ref[i], e[i].rounded, x[i], y[i])) t.mismatch(t.flags, x[i], y[i]);
            }
        }
    }
}

// Two results: every variant over x[0..n); tallies hold the first and the second result of each
// variant in turn.
void two_result_block(const PairFunction& f, const std::vector<PairVariant>& variants, const float* x,
                      uint32_t n, Referee& referee, std::vector<PairTally>& tallies) {
    std::vector<Expected> es(n), ec(n);
    for (uint32_t i = 0; i < n; ++i) es[i] = expect(x[i], referee.of(x[i], false)), ec[i] = expect(x[i], referee.of(x[i], true));
    std::vector<float> s(n), c(n), s2(2 * n), c2(n);
    Seen seen;
    for (size_t v = 0; v < variants.size(); ++v) {
        PairTally &ts = tallies[2 * v], &tc = tallies[2 * v + 1];
        const PairVariant& var = variants[v];
        if (var.level < 0) {
            const bool sleef = var.label.rfind("sleef", 0) == 0;
            uint32_t i = 0;
            for (; i + 8 <= n; i += 8) {
                const __m256 in = _mm256_loadu_ps(x + i);
                if (sleef) {
                    const Pair8 p = reinterpret_cast<SleefSinCos>(var.peer)(in);
                    _mm256_storeu_ps(&s[i], p.s), _mm256_storeu_ps(&c[i], p.c);
                } else {
                    // The vector ABI passes eight pointers as two vectors of four.
                    alignas(32) float* ps[8];
                    alignas(32) float* pc[8];
                    for (int j = 0; j < 8; ++j) ps[j] = &s[i + j], pc[j] = &c[i + j];
                    const auto at = [](float* const* p) { return _mm256_load_si256(reinterpret_cast<const __m256i*>(p)); };
                    reinterpret_cast<LibmvecSinCos>(var.peer)(in, at(ps), at(ps + 4), at(pc), at(pc + 4));
                }
            }
            for (; i < n; ++i) s[i] = f.scalar(x[i], 0), c[i] = f.scalar_b(x[i]);
            for (i = 0; i < n; ++i) account(ts, -1, x[i], 0, s[i], es[i]), account(tc, -1, x[i], 0, c[i], ec[i]);
            continue;
        }
        seen.status.assign(n, 0);
        vecmath_set_report_handler(&Seen::handler, &seen);
        unit_kernel(f, var.level)(n, x, s.data(), c.data());
        const std::vector<int> unit_status = seen.status;
        seen.status.assign(n, 0);
        strided_kernel(f, var.level)(static_cast<int32_t>(n), x, 1, s2.data(), 2, c2.data(), 1);
        vecmath_set_report_handler(nullptr, nullptr);
        for (uint32_t i = 0; i < n; ++i) {
            account(ts, var.level, x[i], 0, s[i], es[i]);
            account(tc, var.level, x[i], 0, c[i], ec[i]);
            const int want = std::isinf(x[i]) ? VECMATH_STATUS_DOMAIN : 0;
            if (unit_status[i] != want) ts.mismatch(ts.status, x[i], 0);
            if (std::bit_cast<uint32_t>(s2[2 * i]) != std::bit_cast<uint32_t>(s[i]) ||
                std::bit_cast<uint32_t>(c2[i]) != std::bit_cast<uint32_t>(c[i]) || seen.status[i] != unit_status[i])
                ts.mismatch(ts.stride, x[i], 0);
        }
    }
}

void print_row(const char* name, const std::string& label, int level, const PairTally& t, bool two_inputs) {
    char worst[80] = "-";
    if (t.max_ulp > 0) {
        if (two_inputs) std::snprintf(worst, sizeof worst, "(%.8g, %.8g)", t.worst_x, t.worst_y);
        else std::snprintf(worst, sizeof worst, "%.9g", t.worst_x);
    }
    std::printf("%-9s %-17s %12llu %10.3f  %-32s %10.3g %8llu %8llu %8llu %8llu  %s\n", name, label.c_str(),
                static_cast<unsigned long long>(t.inputs), t.max_ulp, worst, t.max_relative,
                static_cast<unsigned long long>(t.special), static_cast<unsigned long long>(t.status),
                static_cast<unsigned long long>(t.stride), static_cast<unsigned long long>(t.flags),
                level < 0 ? "" : (t.passes() ? "pass" : "FAIL"));
    if (level >= 0 && !t.passes() && (t.special || t.status || t.stride || t.flags))
        std::printf("          first mismatch at (%a, %a)\n", t.bad_x, t.bad_y);
}

}  // namespace

bool measure_pair_function(const PairFunction& f, const PairOptions& o) {
    const bool two_inputs = f.shape == Shape::two_inputs;
    std::vector<PairVariant> variants;
    for (int level : o.levels)
        if (available(f, level)) variants.push_back({std::string(level_name(level)), level});
    if (variants.empty()) {
        std::printf("%-9s (not in this build)\n", f.name);
        return true;
    }
    if (o.peers)
        for (const PeerSymbol& p : f.peers)
            if (void* symbol = load_peer_symbol(p)) variants.push_back({p.label, -1, symbol});
    const uint64_t total = two_inputs ? kSpecialPairs + o.pairs : (o.pairs == 0 ? uint64_t{1} << 32 : o.pairs);
    const uint64_t blocks = (total + kBlock - 1) / kBlock;
    const size_t per_variant = two_inputs ? 1 : 2;
    std::vector<std::vector<PairTally>> per_thread(o.threads, std::vector<PairTally>(per_variant * variants.size()));
    std::atomic<uint64_t> next{0};
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < o.threads; ++t)
        pool.emplace_back([&, t] {
            Referee referee(f, o.reference);
            std::vector<float> x(kBlock), y(kBlock);
            for (uint64_t b; (b = next.fetch_add(1)) < blocks;) {
                const uint64_t first = b * kBlock;
                const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(kBlock, total - first));
                for (uint32_t i = 0; i < n; ++i) {
                    if (two_inputs) sample_pair(first + i, x[i], y[i]);
                    else if (o.pairs == 0) x[i] = std::bit_cast<float>(static_cast<uint32_t>(first + i));
                    else x[i] = first + i < std::size(kSpecials) ? kSpecials[first + i] : log_uniform(splitmix(first + i));
                }
                if (two_inputs) two_input_block(f, variants, x.data(), y.data(), n, true, referee, per_thread[t]);
                else two_result_block(f, variants, x.data(), n, referee, per_thread[t]);
            }
        });
    for (std::thread& t : pool) t.join();
    std::vector<PairTally> tallies(per_variant * variants.size());
    for (const auto& thread_tallies : per_thread)
        for (size_t k = 0; k < tallies.size(); ++k) tallies[k].merge(thread_tallies[k]);
    bool pass = true;
    for (size_t v = 0; v < variants.size(); ++v) {
        for (size_t k = 0; k < per_variant; ++k) {
            const std::string label = variants[v].label + (two_inputs ? "" : k == 0 ? " (s)" : " (c)");
            print_row(f.name, label, variants[v].level, tallies[per_variant * v + k], two_inputs);
            if (variants[v].level >= 0) pass = pass && tallies[per_variant * v + k].passes();
        }
    }
    std::fflush(stdout);
    return pass;
}

}  // namespace vecmath::tools
