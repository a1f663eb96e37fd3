#include "measure.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <limits>
#include <random>

#include <immintrin.h>

#include "vecmath_records.h"
#include "vecmath_records.h"

namespace vecmath::tools {

namespace {
bool is_subnormal(float v) { return v != 0.0f && std::fabs(v) < FLT_MIN; }
bool is_signalling_nan(float v) { return std::isnan(v) && (std::bit_cast<uint32_t>(v) & 0x00400000u) == 0; }
}  // namespace

FlagRule flag_rule(const Function& f, float x, const Expected& e, int status, bool flush) {
    uint8_t required = 0;
    if (is_signalling_nan(x) || status == VECMATH_STATUS_DOMAIN) required |= kInvalid;
    if (status == VECMATH_STATUS_SINGULARITY) required |= kDivideByZero;
    // A reported underflow is a non-zero true value too small for the range (the double
    // reference may have underflowed to zero itself).
    if (status == VECMATH_STATUS_UNDERFLOW) required |= kUnderflow;
    const bool finite_input = std::isfinite(x);
    if (finite_input && std::isinf(e.rounded) && status != VECMATH_STATUS_SINGULARITY) required |= kOverflow;
    // Tiny: the true value is subnormal, or non-zero and rounds to zero (or is flushed to one).
    const float unflushed = static_cast<float>(e.exact);
    const bool tiny = finite_input && e.exact != 0.0 && std::fabs(unflushed) < FLT_MIN;
    const bool exact_result = f.exact || (f.exact_result != nullptr && f.exact_result(x));
    if (tiny && !exact_result) required |= kUnderflow;
    uint8_t allowed = required;
    // Around the smallest normal the flag depends on when tininess is detected: either is right.
    const bool near_tiny = tiny || std::fabs(unflushed) == FLT_MIN;
    if (!flush && (is_subnormal(x) || near_tiny)) allowed |= kDenormal | kUnderflow;
    if (flush && near_tiny) allowed |= kUnderflow;
    if (f.exact) {
        if (f.inexact_when_not_integral && finite_input && std::trunc(x) != x) required |= kInexact, allowed |= kInexact;
    } else {
        allowed |= kInexact;
        if (required & (kOverflow | kUnderflow)) required |= kInexact;
    }
    return {required, allowed};
}

FlagRule level_flag_rule(const Function& f, int level, float x, FlagRule rule) {
    for (const FlagException& e : f.flag_exceptions)
        if (e.level == level && x >= e.lo && x <= e.hi) rule.allowed |= e.flags;
    return rule;
}

double error_bound(const Function& f, int level, float x) {
    if (f.exact) return 0.0;
    for (const ThresholdException& e : f.exceptions)
        if (e.level == level && x >= e.lo && x <= e.hi) return e.bound;
    return kLevelBounds[level];
}


void Tally::merge(const Tally& o) {
    if (o.special_mismatches != 0 && special_mismatches == 0) {
        special_mismatch_input = o.special_mismatch_input;
        special_mismatch_result = o.special_mismatch_result;
        special_mismatch_expected = o.special_mismatch_expected;
    }
    if (o.status_mismatches != 0 && status_mismatches == 0) {
        status_mismatch_input = o.status_mismatch_input;
        status_mismatch_got = o.status_mismatch_got;
        status_mismatch_expected = o.status_mismatch_expected;
    }
    if (o.stride_mismatches != 0 && stride_mismatches == 0) stride_mismatch_input = o.stride_mismatch_input;
    if (o.flag_mismatches != 0 && flag_mismatches == 0) {
        flag_mismatch_input = o.flag_mismatch_input;
        flag_mismatch_raised = o.flag_mismatch_raised;
        flag_mismatch_rule = o.flag_mismatch_rule;
    }
    if (o.max_ulp > max_ulp) {
        max_ulp = o.max_ulp;
        worst_ulp_input = o.worst_ulp_input;
        worst_ulp_result = o.worst_ulp_result;
        worst_ulp_exact = o.worst_ulp_exact;
    }
    if (o.max_excess > max_excess) {
        max_excess = o.max_excess;
        worst_excess_input = o.worst_excess_input;
    }
    max_relative = std::max(max_relative, o.max_relative);
    inputs += o.inputs;
    special_mismatches += o.special_mismatches;
    status_mismatches += o.status_mismatches;
    stride_mismatches += o.stride_mismatches;
    flag_mismatches += o.flag_mismatches;
    for (int b = 0; b < kBins; ++b) bin_max_ulp[b] = std::max(bin_max_ulp[b], o.bin_max_ulp[b]);
}

bool Tally::passes() const {
    return special_mismatches == 0 && status_mismatches == 0 && stride_mismatches == 0 && flag_mismatches == 0 &&
           max_excess <= 1.0;
}

// ---- Blocks -------------------------------------------------------------------------------------

namespace {
constexpr int8_t kNoReport = -1;
// Odd elements of the strided arrays: an input that is special for every function with special
// lanes (so that a wrong read shows as a report or a wrong result) and a result pattern that no
// function produces from the even inputs' positions.
constexpr float kGapInput = 0.0f;
constexpr uint32_t kGapResult = 0x7FBADBADu;
}  // namespace

struct Workspace {
    std::vector<float> read;  // the inputs as the library reads them (flush mode: subnormals as zeros)
    std::vector<Expected> expected_value;
    std::vector<FlagRule> flag_rule;
    std::vector<uint8_t> representable;
    // Status codes as the report handler leaves them: kNoReport for an element without a report.
    std::vector<int8_t> expected_report, reported;
    std::vector<float> r, strided_in, strided_out;
    uint64_t stray_reports = 0;  // reports whose index lies outside the call

    Workspace()
        : read(Measurement::kBlock), expected_value(Measurement::kBlock), flag_rule(Measurement::kBlock),
          representable(Measurement::kBlock),
          expected_report(Measurement::kBlock), reported(Measurement::kBlock), r(Measurement::kBlock),
          strided_in(2 * Measurement::kBlock), strided_out(2 * Measurement::kBlock) {}
};

namespace {

void record_report(const vecmath_report* report, void* user) {
    Workspace& w = *static_cast<Workspace*>(user);
    if (report->element < 0 || static_cast<uint64_t>(report->element) >= w.reported.size()) {
        ++w.stray_reports;
        return;
    }
    int8_t& slot = w.reported[static_cast<size_t>(report->element)];
    // A second report for one element is wrong whatever its code: make it unmatchable.
    slot = slot == kNoReport ? static_cast<int8_t>(report->status) : static_cast<int8_t>(100);
}

// Compares the reports of one call with the expected statuses.
void tally_statuses(const float* x, uint32_t n, Workspace& w, Tally& t) {
    // A call with exactly the expected reports compares equal as a whole. A report of status 0
    // is wrong too: it differs from kNoReport.
    const bool as_expected = std::equal(w.reported.begin(), w.reported.begin() + n, w.expected_report.begin());
    auto status = [](int8_t code) { return code == kNoReport ? VECMATH_STATUS_OK : code; };
    for (uint32_t i = 0; i < n && !as_expected; ++i) {
        if (w.reported[i] != w.expected_report[i] && t.status_mismatches++ == 0) {
            t.status_mismatch_input = x[i];
            t.status_mismatch_got = status(w.reported[i]);
            t.status_mismatch_expected = status(w.expected_report[i]);
        }
    }
    if (w.stray_reports != 0) {
        if (t.status_mismatches == 0) t.status_mismatch_input = std::numeric_limits<float>::quiet_NaN();
        t.status_mismatches += w.stray_reports;
        w.stray_reports = 0;
    }
    std::fill(w.reported.begin(), w.reported.end(), kNoReport);
}

void tally_results(const Function& f, int level, const float* x, const float* r, uint32_t n,
                   const Workspace& w, Tally& t) {
    // Exactly representable true values must come out exactly from exact functions and from the
    // accurate level; the balanced and fast levels (and the peers) are measured on them like on
    // any other input: an approximation of 1/2 need not be 1/2.
    const bool exact_when_representable = f.exact || level == 1;
    // NaN lies in no exception interval: the level's own bound.
    const double level_bound = level >= 0 ? error_bound(f, level, NAN) : 0.0;
    const bool has_exceptions = level >= 0 && !f.exceptions.empty();
    t.inputs += n;
    for (uint32_t i = 0; i < n; ++i) {
        const bool representable = exact_when_representable && w.representable[i] != 0;
        // Most elements of an exact function: the result is the rounded reference, bit for bit.
        const Expected& e = w.expected_value[i];
        if (representable && std::bit_cast<uint32_t>(r[i]) == std::bit_cast<uint32_t>(e.rounded)) continue;
        const Comparison c = compare(e, r[i], representable);
        if (c.mismatch) {
            if (t.special_mismatches++ == 0) {
                t.special_mismatch_input = x[i];
                t.special_mismatch_result = r[i];
                t.special_mismatch_expected = e.rounded;
            }
            continue;
        }
        if (c.bit_compared) continue;
        if (c.ulp > t.max_ulp) {
            t.max_ulp = c.ulp;
            t.worst_ulp_input = x[i];
            t.worst_ulp_result = r[i];
            t.worst_ulp_exact = e.exact;
        }
        t.max_relative = std::max(t.max_relative, c.relative);
        float& bin = t.bin_max_ulp[std::bit_cast<uint32_t>(x[i]) >> 23];
        bin = std::max(bin, static_cast<float>(c.ulp));
        if (level >= 0) {
            const double bound = has_exceptions ? error_bound(f, level, x[i]) : level_bound;
            const double error = bounded_error(level, c);
            const double excess = bound > 0.0 ? error / bound : (error > 0.0 ? HUGE_VAL : 0.0);
            if (excess > t.max_excess) {
                t.max_excess = excess;
                t.worst_excess_input = x[i];
            }
        }
    }
}

// The caller's MXCSR for the calls: round to nearest, every exception masked, no flag raised.
constexpr uint32_t kCallerMxcsr = 0x1F80;
constexpr uint8_t kFlagBits = 0x3F;

uint8_t raised_flags() { return static_cast<uint8_t>(_mm_getcsr() & kFlagBits); }

void flag_mismatch(Tally& t, float x, uint8_t raised, FlagRule rule) {
    if (t.flag_mismatches++ == 0) {
        t.flag_mismatch_input = x;
        t.flag_mismatch_raised = raised;
        t.flag_mismatch_rule = rule;
    }
}

// Checks the flags of one call of a level over the block, `raised`, against every element's rule.
// An element whose rule requires nothing and allows all that the block raised is settled by the
// block (its own flags are among those); any other element is called on its own.
void tally_flags(const Function& f, int level, const float* x, uint32_t n, uint8_t raised,
                 const Workspace& w, Tally& t) {
    const UnitKernel kernel = unit_kernel(f, level);
    for (uint32_t i = 0; i < n; ++i) {
        const FlagRule rule = level_flag_rule(f, level, w.read[i], w.flag_rule[i]);
        if (rule.required == 0 && (raised & ~rule.allowed) == 0) continue;
        float result;
        if (raised_flags() != 0) _mm_setcsr(kCallerMxcsr);  // writing the MXCSR costs more than reading it
        kernel(1, &x[i], &result);
        const uint8_t own = raised_flags();
        if (!rule.accepts(own)) flag_mismatch(t, x[i], own, rule);
    }
}

}  // namespace

double reference_value(const Function& f, Reference reference, float x) {
    if (reference == Reference::libm_double) return f.reference(static_cast<double>(x));
    // 160 bits, then one rounding to double: the reference is then correctly rounded to double.
    struct Scratch {
        mpfr_t in, out;
        Scratch() { mpfr_inits2(160, in, out, static_cast<mpfr_ptr>(nullptr)); }
        ~Scratch() { mpfr_clears(in, out, static_cast<mpfr_ptr>(nullptr)); }
    };
    thread_local Scratch s;
    mpfr_set_flt(s.in, x, MPFR_RNDN);
    f.mpfr_reference(s.out, s.in, MPFR_RNDN);
    return mpfr_get_d(s.out, MPFR_RNDN);
}

Measurement::Measurement(const Function& f, const std::vector<int>& levels, bool with_peers,
                         Reference reference, bool flush)
    : f_(f), reference_(reference), flush_(flush) {
    const vecmath_entry_record* table = vecmath_entry_table();
    const auto same_kernels = [&](int a, int b) {
        return table[f.record].word[a] == table[f.record].word[b] &&
               table[VECMATH_STRIDED_BASE + f.record].word[a] ==
                   table[VECMATH_STRIDED_BASE + f.record].word[b];
    };
    for (int level : levels) {
        if (!available(f, level)) continue;
        Variant v{std::string("vecmath-") + level_name(level), level, {}};
        for (size_t u = 0; u < variants_.size() && f.exact; ++u)
            if (v.same_as < 0 && same_kernels(level, variants_[u].level)) v.same_as = static_cast<int>(u);
        variants_.push_back(v);
    }
    if (with_peers)
        for (const Peer& p : load_peers(f)) variants_.push_back({p.symbol->label, -1, p});
}

Measurement::~Measurement() = default;

void Measurement::finish(std::vector<Tally>& tallies) const {
    for (size_t v = 0; v < variants_.size(); ++v)
        if (variants_[v].same_as >= 0) tallies[v] = tallies[variants_[v].same_as];
}

Workspace* Measurement::new_workspace() const { return new Workspace; }
void Measurement::delete_workspace(Workspace* work) { delete work; }

void Measurement::run_block(const float* x, uint32_t n, Workspace& w, std::vector<Tally>& tallies) const {
    for (uint32_t i = 0; i < n; ++i) {
        const float read = flush_ && is_subnormal(x[i]) ? std::copysign(0.0f, x[i]) : x[i];
        w.read[i] = read;
        w.expected_value[i] = expect(read, reference_value(f_, reference_, read), flush_);
        w.representable[i] = f_.exact || (f_.exact_result != nullptr && f_.exact_result(read));
        const int status = f_.expected_status(read);
        w.expected_report[i] = status == VECMATH_STATUS_OK ? kNoReport : static_cast<int8_t>(status);
        w.flag_rule[i] = flag_rule(f_, read, w.expected_value[i], status, flush_);
        w.strided_in[2 * i] = x[i];
        w.strided_in[2 * i + 1] = kGapInput;
    }
    std::fill(w.reported.begin(), w.reported.end(), kNoReport);
    const uint32_t mode = vecmath_set_mode(flush_ ? VECMATH_MODE_FTZDAZ : 0u);
    vecmath_set_report_handler(record_report, &w);
    for (size_t v = 0; v < variants_.size(); ++v) {
        const Variant& variant = variants_[v];
        Tally& t = tallies[v];
        if (variant.same_as >= 0) continue;
        if (variant.level < 0) {
            run_peer(variant.peer, f_.scalar, n, x, w.r.data());
            tally_results(f_, -1, x, w.r.data(), n, w, t);
            continue;
        }
        _mm_setcsr(kCallerMxcsr);
        unit_kernel(f_, variant.level)(n, x, w.r.data());
        const uint8_t unit_flags = raised_flags();
        tally_statuses(x, n, w, t);
        tally_results(f_, variant.level, x, w.r.data(), n, w, t);

        std::fill_n(w.strided_out.begin(), 2 * n, std::bit_cast<float>(kGapResult));
        _mm_setcsr(kCallerMxcsr);
        strided_kernel(f_, variant.level)(static_cast<int32_t>(n), w.strided_in.data(), 2,
                                          w.strided_out.data(), 2);
        const uint8_t strided_flags = raised_flags();
        tally_statuses(x, n, w, t);
        // Each element raises its own flags, and the forms the same flags for the same elements.
        vecmath_set_report_handler(nullptr, nullptr);
        tally_flags(f_, variant.level, x, n, unit_flags, w, t);
        vecmath_set_report_handler(record_report, &w);
        if (strided_flags != unit_flags)
            flag_mismatch(t, x[0], strided_flags, {unit_flags, unit_flags});
        for (uint32_t i = 0; i < n; ++i) {
            const bool same = std::bit_cast<uint32_t>(w.strided_out[2 * i]) == std::bit_cast<uint32_t>(w.r[i]) &&
                              std::bit_cast<uint32_t>(w.strided_out[2 * i + 1]) == kGapResult;
            if (!same && t.stride_mismatches++ == 0) t.stride_mismatch_input = x[i];
        }
    }
    vecmath_set_report_handler(nullptr, nullptr);
    vecmath_set_mode(mode);
}

std::vector<float> sample_inputs(const Function& f, uint64_t random) {
    std::vector<float> v = special_inputs();
    auto neighbours = [&v](uint32_t centre, int reach) {
        for (int d = -reach; d <= reach; ++d) v.push_back(std::bit_cast<float>(centre + static_cast<uint32_t>(d)));
    };
    // Every binade edge of both signs, from the subnormals to the infinities and NaNs.
    for (uint32_t sign = 0; sign < 2; ++sign)
        for (uint32_t e = 0; e < 256; ++e) neighbours(sign << 31 | e << 23, 2);
    for (float t : f.thresholds) neighbours(std::bit_cast<uint32_t>(t), 3);
    for (const ThresholdException& e : f.exceptions) {
        neighbours(std::bit_cast<uint32_t>(e.lo), 2);
        neighbours(std::bit_cast<uint32_t>(e.hi), 2);
    }
    std::mt19937 generator(20261212u);
    for (uint64_t i = 0; i < random || v.size() % 8 != 0; ++i) v.push_back(std::bit_cast<float>(static_cast<uint32_t>(generator())));
    return v;
}

}  // namespace vecmath::tools
