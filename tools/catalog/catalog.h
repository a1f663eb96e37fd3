// The functions the instruments know: for each function of the library its reference, the status the
// library must report for an input, the inputs where its behaviour changes, the domain the
// benchmark draws from, and the peer libraries' vector versions. The accuracy tool and the
// benchmark both read this one list, and both learn from the library itself (one call, one status
// bit) which functions and levels this build provides.
#pragma once

#include <immintrin.h>
#include <mpfr.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vecmath::tools {

inline constexpr int kLevels = 3;
// Level numbers as the entry records hold them: word 0 balanced, 1 accurate, 2 fast.
const char* level_name(int level);

// A level's own error bound over an input interval [lo, hi], replacing the level's default
// bound there (ULP for accurate and balanced, relative error for fast). The accuracy table still
// shows the error inside the interval; only the pass/fail decision uses the bound.
struct ThresholdException {
    int level;
    float lo, hi;
    double bound;
    const char* reason;
};

// MXCSR flag bits.
inline constexpr uint8_t kInvalid = 0x01, kDenormal = 0x02, kDivideByZero = 0x04, kOverflow = 0x08,
                         kUnderflow = 0x10, kInexact = 0x20;

// Flags a level's specified formula raises over an input interval although the results there do
// not call for them, allowed there beyond the accuracy tool's flag rule (and listed in the
// function reference).
struct FlagException {
    int level;
    float lo, hi;
    uint8_t flags;
    const char* reason;
};

// A peer library's eight-lane version of a function, called through its vector ABI.
struct PeerSymbol {
    const char* label;   // how tables name it, e.g. "sleef-u10"
    const char* library; // shared object to open
    const char* symbol;
    double claimed_ulp;  // the library's documented bound, which sets its accuracy class
};

// Where the benchmark draws ordinary inputs: uniform in [lo, hi], or with a uniform exponent
// (log scale) over |x| in [lo, hi], with a random sign when `signed_values`.
struct Domain {
    float lo, hi;
    bool log_scale;
    bool signed_values;
};

// A further benchmark input set of a function, measured after its main domain and named in the
// "inputs" column (e.g. "wide": arguments whose reduction takes another path).
struct NamedDomain {
    const char* name;
    Domain domain;
};

struct Function {
    const char* name;
    bool exact;                                           // every result exactly representable
    bool inexact_when_not_integral;                       // raises inexact for non-integral inputs
    double (*reference)(double);                          // glibc double: ~2^-52 relative
    int (*mpfr_reference)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t);
    bool (*exact_result)(float x);                        // true value representable (inexact fns)
    int (*expected_status)(float x);                      // with IEEE subnormal handling
    float (*scalar)(float);                               // libm float, for scalar loops and tails
    std::vector<float> thresholds;                        // inputs where the behaviour changes
    Domain domain;
    std::vector<PeerSymbol> peers;
    std::vector<ThresholdException> exceptions;
    std::vector<NamedDomain> more_domains{};
    std::vector<FlagException> flag_exceptions = {};
    int record = -1;  // from the library's record list, by name
};

const std::vector<Function>& catalog();
const Function* find_function(std::string_view name);

using UnitKernel = void (*)(uint32_t n, const float* a, float* r);
using StridedKernel = void (*)(int32_t n, const float* a, int32_t inca, float* r, int32_t incr);
UnitKernel unit_kernel(const Function& f, int level);
StridedKernel strided_kernel(const Function& f, int level);

// True when this build of the library computes the function at that level (in both forms).
bool available(const Function& f, int level);

using PeerKernel = __m256 (*)(__m256);
struct Peer {
    const PeerSymbol* symbol;
    PeerKernel kernel;
};
// The peers of f found on this machine (libraries or symbols that are missing are skipped).
std::vector<Peer> load_peers(const Function& f);
// Calls a peer the way a user would: eight lanes at a time, the scalar libm function for the
// last n % 8 elements.
void run_peer(const Peer& peer, float (*scalar)(float), uint32_t n, const float* a, float* r);

// ---- Functions of two inputs or two results ----------------------------------------------------

// The shapes besides one input and one result: (n, a, b, r) and (n, a, s, c), with a stride after
// each array in the strided forms.
enum class Shape { two_inputs, two_results };

// A function of two inputs (its references take x and y; atan2's x is C's y) or of two results
// (the references of the first result take x, those of the second are the _b ones).
struct PairFunction {
    const char* name;
    Shape shape;
    int record;
    double (*reference)(double x, double y);  // glibc double
    double (*reference_b)(double x);
    float (*scalar)(float x, float y);        // libm float, for the peers' last elements
    float (*scalar_b)(float x);
    int (*mpfr2)(mpfr_ptr, mpfr_srcptr, mpfr_srcptr, mpfr_rnd_t);
    int (*mpfr_first)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t);
    int (*mpfr_second)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t);
    Domain domain, domain_b;  // the benchmark's inputs
    std::vector<PeerSymbol> peers;
};

const std::vector<PairFunction>& pair_catalog();
const PairFunction* find_pair_function(std::string_view name);

// Both shapes pass their arrays in the same places, the second array being an input or the first
// result: (n, a, second, r) and (n, a, inca, second, inc2, r, incr).
using PairUnitKernel = void (*)(uint32_t n, const float* a, float* second, float* r);
using PairStridedKernel = void (*)(int32_t n, const float* a, int32_t inca, float* second,
                                   int32_t inc2, float* r, int32_t incr);
PairUnitKernel unit_kernel(const PairFunction& f, int level);
PairStridedKernel strided_kernel(const PairFunction& f, int level);
bool available(const PairFunction& f, int level);

// A peer's symbol on this machine, or null (the caller knows its vector signature by the shape).
void* load_peer_symbol(const PeerSymbol& s);

// The special values every measurement includes.
std::vector<float> special_inputs();

// The machine the figures were taken on, for the reports.
std::string cpu_model();
std::string compiler_version();

// Command-line helpers shared by the tools. A bad argument ends the program with a one-line
// message naming it and exit status 2.
[[noreturn]] void bad_argument(const char* tool, const std::string& what, std::string_view arg);
uint64_t parse_count(const char* tool, std::string_view option, std::string_view text);
// "all" or a comma-separated list of names; unknown names are bad arguments. With `pairs`, the
// functions of two inputs or two results named (or all) go there.
std::vector<const Function*> parse_functions(const char* tool, std::string_view text,
                                             std::vector<const PairFunction*>* pairs = nullptr);
// "all" or a comma-separated list of 0, 1, 2, balanced, accurate, fast.
std::vector<int> parse_levels(const char* tool, std::string_view text);

}  // namespace vecmath::tools
