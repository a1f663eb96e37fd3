// Error measurement of one function over blocks of inputs: every available level of the library
// (unit-stride and strided forms, statuses through a report handler) and the peer libraries,
// against one reference.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "catalog/catalog.h"
#include "compare.h"

namespace vecmath::tools {

// The bound an error must meet at this input: the level's own bound (1 ULP, 4 ULP, relative
// 2^-11) or that of a threshold exception covering x. Exact functions have bound 0.
double error_bound(const Function& f, int level, float x);

// ---- Floating-point exception flags --------------------------------------------------------------

// The flags a call on one element must raise (`required`) and those it may raise (`allowed`, a
// superset): invalid, divide-by-zero and overflow exactly when the result calls for them;
// underflow with every subnormal or zero result that is not exact, and never with a normal result
// from a normal input; the denormal-operand flag only from a subnormal input or around a subnormal
// result (never under the flush mode, whose denormals-are-zero setting suppresses it); inexact
// checked only for the exact functions (those built on rounding raise it for non-integral inputs).
struct FlagRule {
    uint8_t required, allowed;
    bool accepts(uint8_t raised) const { return (raised & required) == required && (raised & ~allowed) == 0; }
};
// `x` as the library reads it, its expected value and status.
FlagRule flag_rule(const Function& f, float x, const Expected& e, int status, bool flush);
// The rule for one level: `rule` with the flags of the level's flag exceptions covering x allowed.
FlagRule level_flag_rule(const Function& f, int level, float x, FlagRule rule);

// ---- Accumulated results of one variant (a level or a peer) -------------------------------------

inline constexpr int kBins = 512;  // one per sign and exponent field: the input's bits >> 23

struct Tally {
    uint64_t inputs = 0;
    uint64_t special_mismatches = 0;
    uint64_t status_mismatches = 0;
    uint64_t stride_mismatches = 0;  // strided result bits differ from the unit-stride ones
    uint64_t flag_mismatches = 0;    // an element's flags outside its rule, or the forms' flags differ
    double max_ulp = 0.0, max_relative = 0.0, max_excess = 0.0;  // excess: error / bound
    float worst_ulp_input = 0.0f, worst_ulp_result = 0.0f;
    double worst_ulp_exact = 0.0;
    float worst_excess_input = 0.0f;
    float special_mismatch_input = 0.0f, special_mismatch_result = 0.0f, special_mismatch_expected = 0.0f;
    float status_mismatch_input = 0.0f;
    int status_mismatch_got = 0, status_mismatch_expected = 0;
    float stride_mismatch_input = 0.0f;
    float flag_mismatch_input = 0.0f;
    uint8_t flag_mismatch_raised = 0;
    FlagRule flag_mismatch_rule{};
    std::array<float, kBins> bin_max_ulp{};

    void merge(const Tally& other);
    // Within every bound, no special-value, status, stride or flag mismatch.
    bool passes() const;
};

// ---- Measuring blocks ---------------------------------------------------------------------------

enum class Reference { libm_double, mpfr };

// What is measured: a level of the library (level >= 0) or a peer.
struct Variant {
    std::string label;
    int level = -1;
    Peer peer{};
    // An exact function's level served by the same kernels as an earlier variant (every level is
    // judged alike there): its figures are that variant's, measured once.
    int same_as = -1;
};

// Per-thread scratch of the measurement: results, reports, reference values.
struct Workspace;

class Measurement {
public:
    static constexpr uint32_t kBlock = 4096;  // inputs per block, a multiple of eight

    // `flush`: the library runs under the flush mode (subnormal inputs and results read as zeros).
    Measurement(const Function& f, const std::vector<int>& levels, bool with_peers, Reference reference,
                bool flush = false);
    ~Measurement();

    const Function& function() const { return f_; }
    const std::vector<Variant>& variants() const { return variants_; }
    std::vector<Tally> empty_tallies() const { return std::vector<Tally>(variants_.size()); }

    // Measures x[0 .. n), n <= kBlock and a multiple of eight, on the calling thread (which must
    // own `work`), adding to one tally per variant (those measured once: see finish).
    void run_block(const float* x, uint32_t n, Workspace& work, std::vector<Tally>& tallies) const;

    // Gives the variants measured once the figures of the variant they share the kernels with.
    void finish(std::vector<Tally>& tallies) const;

    Workspace* new_workspace() const;
    static void delete_workspace(Workspace* work);

private:
    const Function& f_;
    Reference reference_;
    bool flush_;
    std::vector<Variant> variants_;
};

double reference_value(const Function& f, Reference reference, float x);

// The sampled input set: every special value, the neighbours of every binade edge and of each of
// the function's thresholds, and `random` patterns from a fixed seed; padded with random patterns
// to a multiple of eight.
std::vector<float> sample_inputs(const Function& f, uint64_t random);

}  // namespace vecmath::tools
