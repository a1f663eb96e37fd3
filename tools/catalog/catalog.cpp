#include "catalog.h"

#include <dlfcn.h>

#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>

#include "entry/functions.h"
#include "vecmath_records.h"

namespace vecmath::tools {

const char* level_name(int level) {
    static const char* const names[kLevels] = {"balanced", "accurate", "fast"};
    return names[level];
}

namespace {

constexpr const char* kLibmvec = "libmvec.so.1";
constexpr const char* kSleef = "libsleef.so.3";
constexpr double kLibmvecUlp = 4.0;  // glibc documents its vector variants to 4 ULP

// ---- References -------------------------------------------------------------------------------

// The fractional part keeps the sign of x (frac(-3) = -0) and is a zero of that sign at infinity.
double frac_reference(double x) {
    return std::isinf(x) ? std::copysign(0.0, x) : std::copysign(x - std::trunc(x), x);
}
double maskadd_reference(double x) { return std::fabs(x) + 0.0; }
double inv_reference(double x) { return 1.0 / x; }
double invsqrt_reference(double x) { return 1.0 / std::sqrt(x); }
double invcbrt_reference(double x) { return 1.0 / std::cbrt(x); }

double ceil_d(double x) { return std::ceil(x); }
double floor_d(double x) { return std::floor(x); }
double nearbyint_d(double x) { return std::nearbyint(x); }
double round_d(double x) { return std::round(x); }
double trunc_d(double x) { return std::trunc(x); }
double sqrt_d(double x) { return std::sqrt(x); }
double cbrt_d(double x) { return std::cbrt(x); }
double exp_d(double x) { return std::exp(x); }
double log_d(double x) { return std::log(x); }
double log10_d(double x) { return std::log10(x); }
double acosh_d(double x) { return std::acosh(x); }
double asinh_d(double x) { return std::asinh(x); }
double atanh_d(double x) { return std::atanh(x); }

// MPFR forms: the same mathematics at the precision of rop, with the sign conventions of the
// library where MPFR's differ (frac at infinity, 1/sqrt(-0)).
int mpfr_ceil_r(mpfr_ptr r, mpfr_srcptr x, mpfr_rnd_t) { return mpfr_ceil(r, x); }
int mpfr_floor_r(mpfr_ptr r, mpfr_srcptr x, mpfr_rnd_t) { return mpfr_floor(r, x); }
int mpfr_round_r(mpfr_ptr r, mpfr_srcptr x, mpfr_rnd_t) { return mpfr_round(r, x); }
int mpfr_trunc_r(mpfr_ptr r, mpfr_srcptr x, mpfr_rnd_t) { return mpfr_trunc(r, x); }
int mpfr_rint_r(mpfr_ptr r, mpfr_srcptr x, mpfr_rnd_t) { return mpfr_rint(r, x, MPFR_RNDN); }
int mpfr_frac_r(mpfr_ptr r, mpfr_srcptr x, mpfr_rnd_t rnd) {
    if (mpfr_inf_p(x)) {
        mpfr_set_zero(r, mpfr_sgn(x));
        return 0;
    }
    int t = mpfr_frac(r, x, rnd);
    if (mpfr_zero_p(r)) mpfr_setsign(r, r, mpfr_signbit(x), rnd);
    return t;
}
int mpfr_abs_r(mpfr_ptr r, mpfr_srcptr x, mpfr_rnd_t rnd) { return mpfr_abs(r, x, rnd); }
int mpfr_inv_r(mpfr_ptr r, mpfr_srcptr x, mpfr_rnd_t rnd) { return mpfr_ui_div(r, 1, x, rnd); }
int mpfr_invsqrt_r(mpfr_ptr r, mpfr_srcptr x, mpfr_rnd_t rnd) {
    if (mpfr_zero_p(x)) {
        mpfr_set_inf(r, mpfr_signbit(x) ? -1 : 1);
        return 0;
    }
    return mpfr_rec_sqrt(r, x, rnd);
}
// 1/cbrt(x) through an intermediate carrying 64 more bits than the result.
int mpfr_invcbrt_r(mpfr_ptr r, mpfr_srcptr x, mpfr_rnd_t rnd) {
    mpfr_t c;
    mpfr_init2(c, mpfr_get_prec(r) + 64);
    mpfr_cbrt(c, x, MPFR_RNDN);
    int t = mpfr_ui_div(r, 1, c, rnd);
    mpfr_clear(c);
    return t;
}

// ---- Exactly representable true results of the inexact functions -----------------------------

bool power_of_two(float x, int* exponent) {
    if (!std::isfinite(x) || x == 0.0f) return false;
    return std::fabs(std::frexp(x, exponent)) == 0.5f;
}
// 1/x is a float exactly when x is a power of two.
bool inv_exact(float x) {
    int e;
    return power_of_two(x, &e);
}
bool sqrt_exact(float x) {
    if (!(x > 0.0f) || std::isinf(x)) return false;
    const double y = static_cast<float>(std::sqrt(static_cast<double>(x)));
    return y * y == static_cast<double>(x);  // a 24-bit square is exact in double
}
// 1/sqrt(x) and 1/cbrt(x) are floats only for even, respectively multiple-of-three, powers of two.
bool invsqrt_exact(float x) {
    int e;
    return x > 0.0f && power_of_two(x, &e) && (e - 1) % 2 == 0;
}
bool invcbrt_exact(float x) {
    int e;
    return power_of_two(x, &e) && (e - 1) % 3 == 0;
}
// cbrt(x) = y = m * 2^k with m odd is exact only if m^3 fits in 24 bits (m < 256); then y*y*y is
// computed exactly in double.
bool cbrt_exact(float x) {
    if (!std::isfinite(x) || x == 0.0f) return false;
    const float y = static_cast<float>(std::cbrt(static_cast<double>(x)));
    int e;
    double m = std::ldexp(std::frexp(std::fabs(y), &e), 24);
    while (m >= 2.0 && std::fmod(m, 2.0) == 0.0) m /= 2.0;
    const double yd = y;
    return m < 256.0 && yd * yd * yd == static_cast<double>(x);
}
bool exp_exact(float x) { return x == 0.0f; }
bool ln_exact(float x) { return x == 1.0f; }
bool zero_exact(float x) { return x == 0.0f; }
bool acosh_exact(float x) { return x == 1.0f; }
bool log10_exact(float x) {
    float power = 1.0f;
    for (int k = 0; k <= 10; ++k, power *= 10.0f)  // 10^10 = 2^10 * 5^10 is the last float power
        if (x == power) return true;
    return false;
}

// ---- Expected statuses --------------------------------------------------------------------------

int no_status(float) { return VECMATH_STATUS_OK; }
int pole_at_zero(float x) { return x == 0.0f ? VECMATH_STATUS_SINGULARITY : VECMATH_STATUS_OK; }
int sqrt_status(float x) { return x < 0.0f ? VECMATH_STATUS_DOMAIN : VECMATH_STATUS_OK; }
int invsqrt_status(float x) { return x < 0.0f ? VECMATH_STATUS_DOMAIN : pole_at_zero(x); }
int log_status(float x) { return x < 0.0f ? VECMATH_STATUS_DOMAIN : pole_at_zero(x); }
int acosh_status(float x) { return x < 1.0f ? VECMATH_STATUS_DOMAIN : VECMATH_STATUS_OK; }
int atanh_status(float x) {
    if (std::fabs(x) == 1.0f) return VECMATH_STATUS_SINGULARITY;
    return std::fabs(x) > 1.0f ? VECMATH_STATUS_DOMAIN : VECMATH_STATUS_OK;
}
// The exponential reports a finite argument whose correctly rounded result overflows, or is
// subnormal or zero.
int exp_status(float x) {
    if (!std::isfinite(x)) return VECMATH_STATUS_OK;
    const float y = static_cast<float>(std::exp(static_cast<double>(x)));
    if (std::isinf(y)) return VECMATH_STATUS_OVERFLOW;
    if (y < FLT_MIN) return VECMATH_STATUS_UNDERFLOW;
    return VECMATH_STATUS_OK;
}

// ---- Scalar libm forms --------------------------------------------------------------------------

float frac_f(float x) { return std::isinf(x) ? std::copysign(0.0f, x) : std::copysign(x - std::trunc(x), x); }
float maskadd_f(float x) { return std::fabs(x) + 0.0f; }
float inv_f(float x) { return 1.0f / x; }
float invsqrt_f(float x) { return 1.0f / std::sqrt(x); }
float invcbrt_f(float x) { return 1.0f / std::cbrt(x); }
float ceil_f(float x) { return std::ceil(x); }
float floor_f(float x) { return std::floor(x); }
float nearbyint_f(float x) { return std::nearbyint(x); }
float rint_f(float x) { return std::rint(x); }
float round_f(float x) { return std::round(x); }
float trunc_f(float x) { return std::trunc(x); }
float sqrt_f(float x) { return std::sqrt(x); }
float cbrt_f(float x) { return std::cbrt(x); }
float exp_f(float x) { return std::exp(x); }
float log_f(float x) { return std::log(x); }
float log10_f(float x) { return std::log10(x); }
float acosh_f(float x) { return std::acosh(x); }
float asinh_f(float x) { return std::asinh(x); }
float atanh_f(float x) { return std::atanh(x); }

// ---- Inputs where behaviour changes -------------------------------------------------------------

// Halfway cases and the edge of the integers: 0.5, 1.5, 2.5, 3.5, 2^22 + 0.5, 2^23 - 0.5.
std::vector<float> rounding_thresholds() {
    std::vector<float> t;
    for (float h : {0.5f, 1.5f, 2.5f, 3.5f, std::ldexp(1.0f, 22) + 0.5f, std::ldexp(1.0f, 23) - 0.5f}) {
        t.push_back(h);
        t.push_back(-h);
    }
    return t;
}
std::vector<float> exp_thresholds() {
    const float denorm_min = std::numeric_limits<float>::denorm_min();
    return {0.0f,
            std::log(FLT_MAX),                          // overflow
            std::log(FLT_MIN),                          // subnormal results
            std::log(denorm_min),                       // last non-zero result
            std::log(denorm_min) - 0.5f * std::log(2.0f),  // results that round to zero
            std::bit_cast<float>(0x42AEAC4Fu),          // the vector bound of levels 0 and 2
            -std::bit_cast<float>(0x42AEAC4Fu)};
}
std::vector<float> log10_thresholds() {
    std::vector<float> t = {FLT_MIN, FLT_MAX};
    float power = 1.0f;
    for (int k = 0; k <= 10; ++k, power *= 10.0f) t.push_back(power);
    return t;
}

// The bounds of the inverse hyperbolic kernels: below 2^-25 asinh and atanh return x, below 2^-4
// asinh takes its series, from 2^12 on asinh and acosh take ln(2|x|).
std::vector<float> invhyp_thresholds(std::vector<float> t) {
    for (float b : {0x1p-25f, 0x1p-4f, 0x1p12f}) t.insert(t.end(), {b, -b});
    return t;
}

const Domain kRoundingDomain = {-1000.0f, 1000.0f, false, true};
const Domain kPositiveLog = {1e-30f, 1e30f, true, false};
const Domain kSignedLog = {1e-30f, 1e30f, true, true};

PeerSymbol sleef(const char* label, const char* symbol, double ulp) { return {label, kSleef, symbol, ulp}; }
PeerSymbol libmvec(const char* symbol) { return {"libmvec", kLibmvec, symbol, kLibmvecUlp}; }

std::vector<Function> make_catalog() {
    const std::vector<float> rounding = rounding_thresholds();
    const float inv_vector_bound = std::ldexp(2.0f - 3.0f / 4096.0f, 125);
    return {
        {"ceil", true, true, ceil_d, mpfr_ceil_r, nullptr, no_status, ceil_f, rounding, kRoundingDomain,
         {sleef("sleef", "Sleef_ceilf8_avx2", 0.0)}, {}},
        {"floor", true, true, floor_d, mpfr_floor_r, nullptr, no_status, floor_f, rounding, kRoundingDomain,
         {sleef("sleef", "Sleef_floorf8_avx2", 0.0)}, {}},
        {"frac", true, true, frac_reference, mpfr_frac_r, nullptr, no_status, frac_f, rounding,
         kRoundingDomain, {}, {}},
        {"nearbyint", true, false, nearbyint_d, mpfr_rint_r, nullptr, no_status, nearbyint_f, rounding,
         kRoundingDomain, {sleef("sleef", "Sleef_rintf8_avx2", 0.0)}, {}},
        {"rint", true, true, nearbyint_d, mpfr_rint_r, nullptr, no_status, rint_f, rounding, kRoundingDomain,
         {sleef("sleef", "Sleef_rintf8_avx2", 0.0)}, {}},
        {"round", true, true, round_d, mpfr_round_r, nullptr, no_status, round_f, rounding, kRoundingDomain,
         {sleef("sleef", "Sleef_roundf8_avx2", 0.0)}, {}},
        {"trunc", true, true, trunc_d, mpfr_trunc_r, nullptr, no_status, trunc_f, rounding, kRoundingDomain,
         {sleef("sleef", "Sleef_truncf8_avx2", 0.0)}, {}},
        {"maskadd", true, false, maskadd_reference, mpfr_abs_r, nullptr, no_status, maskadd_f, {},
         kRoundingDomain, {sleef("sleef", "Sleef_fabsf8_avx2", 0.0)}, {}},
        {"inv", false, false, inv_reference, mpfr_inv_r, inv_exact, pole_at_zero, inv_f,
         {inv_vector_bound, -inv_vector_bound, 1.0f / FLT_MAX}, kSignedLog, {}, {}},
        {"sqrt", false, false, sqrt_d, mpfr_sqrt, sqrt_exact, sqrt_status, sqrt_f, {1.0f, 4.0f},
         kPositiveLog,
         {sleef("sleef-u05", "Sleef_sqrtf8_u05avx2", 0.5), sleef("sleef-u35", "Sleef_sqrtf8_u35avx2", 3.5),
          sleef("sleef", "Sleef_sqrtf8_avx2", 0.5)},
         {}},
        {"invsqrt", false, false, invsqrt_reference, mpfr_invsqrt_r, invsqrt_exact, invsqrt_status,
         invsqrt_f, {1.0f, 4.0f}, kPositiveLog, {}, {}},
        {"cbrt", false, false, cbrt_d, mpfr_cbrt, cbrt_exact, no_status, cbrt_f, {1.0f, 8.0f}, kSignedLog,
         {libmvec("_ZGVdN8v_cbrtf"), sleef("sleef-u10", "Sleef_cbrtf8_u10avx2", 1.0),
          sleef("sleef-u35", "Sleef_cbrtf8_u35avx2", 3.5)},
         {}},
        {"invcbrt", false, false, invcbrt_reference, mpfr_invcbrt_r, invcbrt_exact, pole_at_zero,
         invcbrt_f, {1.0f, 8.0f}, kSignedLog, {}, {}},
        {"exp", false, false, exp_d, mpfr_exp, exp_exact, exp_status, exp_f, exp_thresholds(),
         {-87.0f, 88.0f, false, false},
         {libmvec("_ZGVdN8v_expf"), sleef("sleef-u10", "Sleef_expf8_u10avx2", 1.0)}, {}},
        {"ln", false, false, log_d, mpfr_log, ln_exact, log_status, log_f, {1.0f}, kPositiveLog,
         {libmvec("_ZGVdN8v_logf"), sleef("sleef-u10", "Sleef_logf8_u10avx2", 1.0),
          sleef("sleef-u35", "Sleef_logf8_u35avx2", 3.5)},
         {}},
        {"log10", false, false, log10_d, mpfr_log10, log10_exact, log_status, log10_f, log10_thresholds(),
         kPositiveLog,
         {libmvec("_ZGVdN8v_log10f"), sleef("sleef-u10", "Sleef_log10f8_u10avx2", 1.0)}, {}},
        {"acosh", false, false, acosh_d, mpfr_acosh, acosh_exact, acosh_status, acosh_f,
         invhyp_thresholds({1.0f}), {1.0f, 1e30f, true, false},
         {libmvec("_ZGVdN8v_acoshf"), sleef("sleef-u10", "Sleef_acoshf8_u10avx2", 1.0)}, {}},
        {"asinh", false, false, asinh_d, mpfr_asinh, zero_exact, no_status, asinh_f,
         invhyp_thresholds({}), kSignedLog,
         {libmvec("_ZGVdN8v_asinhf"), sleef("sleef-u10", "Sleef_asinhf8_u10avx2", 1.0)}, {}},
        {"atanh", false, false, atanh_d, mpfr_atanh, zero_exact, atanh_status, atanh_f,
         invhyp_thresholds({1.0f, -1.0f, 0.5f, -0.5f}), {-0.9999f, 0.9999f, false, false},
         {libmvec("_ZGVdN8v_atanhf"), sleef("sleef-u10", "Sleef_atanhf8_u10avx2", 1.0)}, {}},
    };
}

}  // namespace

// A function's entry record: its position in the library's record list.
int record_of(std::string_view name) {
    static constexpr std::string_view records[] = {
#define VECMATH_RECORD_NAME(fn) #fn,
        VECMATH_FUNCTIONS(VECMATH_RECORD_NAME)
#undef VECMATH_RECORD_NAME
    };
    for (int r = 0; r < static_cast<int>(std::size(records)); ++r)
        if (records[r] == name) return r;
    std::fprintf(stderr, "catalog: no record for '%.*s'\n", static_cast<int>(name.size()), name.data());
    std::abort();
}

const std::vector<Function>& catalog() {
    static const std::vector<Function> functions = [] {
        std::vector<Function> list = make_catalog();
        for (Function& f : list) f.record = record_of(f.name);
        return list;
    }();
    return functions;
}

const Function* find_function(std::string_view name) {
    for (const Function& f : catalog())
        if (name == f.name) return &f;
    return nullptr;
}

UnitKernel unit_kernel(const Function& f, int level) {
    return reinterpret_cast<UnitKernel>(vecmath_entry_point(3u * f.record + level));
}

StridedKernel strided_kernel(const Function& f, int level) {
    return reinterpret_cast<StridedKernel>(
        vecmath_entry_point(3u * (VECMATH_STRIDED_BASE + f.record) + level));
}

// An entry point without a function sets the unavailable bit and touches nothing.
bool available(const Function& f, int level) {
    vecmath_clear_status();
    const float x = 1.0f;
    float r[2] = {0.0f, 0.0f};
    unit_kernel(f, level)(1, &x, r);
    strided_kernel(f, level)(1, &x, 2, r, 2);
    const bool missing = (vecmath_clear_status() & (1u << VECMATH_STATUS_UNAVAILABLE)) != 0;
    return !missing;
}

std::vector<Peer> load_peers(const Function& f) {
    std::vector<Peer> peers;
    for (const PeerSymbol& s : f.peers) {
        void* library = dlopen(s.library, RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) continue;
        if (void* symbol = dlsym(library, s.symbol))
            peers.push_back({&s, reinterpret_cast<PeerKernel>(symbol)});
    }
    return peers;
}

void run_peer(const Peer& peer, float (*scalar)(float), uint32_t n, const float* a, float* r) {
    uint32_t i = 0;
    for (; i + 8 <= n; i += 8) _mm256_storeu_ps(r + i, peer.kernel(_mm256_loadu_ps(a + i)));
    for (; i < n; ++i) r[i] = scalar(a[i]);
}

std::vector<float> special_inputs() {
    const float inf = std::numeric_limits<float>::infinity();
    const float denorm_min = std::numeric_limits<float>::denorm_min();
    const float largest_subnormal = std::bit_cast<float>(0x007FFFFFu);
    std::vector<float> v = {0.0f, inf, std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::signaling_NaN(),
                            std::bit_cast<float>(0x7FFFFFFFu), std::bit_cast<float>(0x7F800001u),
                            FLT_MIN, FLT_MAX, denorm_min, largest_subnormal, 1.0f, 2.0f, 0.5f};
    const size_t positive = v.size();
    for (size_t i = 0; i < positive; ++i) v.push_back(-v[i]);
    return v;
}

std::string cpu_model() {
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("model name", 0) == 0) {
            const size_t colon = line.find(':');
            if (colon != std::string::npos) return line.substr(line.find_first_not_of(' ', colon + 1));
        }
    return "unknown";
}

std::string compiler_version() {
#if defined(__clang__)
    return std::string("clang ") + __clang_version__;
#elif defined(__GNUC__)
    return std::string("g++ ") + __VERSION__;
#else
    return "unknown";
#endif
}

void bad_argument(const char* tool, const std::string& what, std::string_view arg) {
    std::fprintf(stderr, "%s: %s '%.*s'\n", tool, what.c_str(), static_cast<int>(arg.size()), arg.data());
    std::exit(2);
}

uint64_t parse_count(const char* tool, std::string_view option, std::string_view text) {
    uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        bad_argument(tool, "malformed number for " + std::string(option), text);
    return value;
}

namespace {
std::vector<std::string_view> split(std::string_view text) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (true) {
        const size_t comma = text.find(',', start);
        parts.push_back(text.substr(start, comma - start));
        if (comma == std::string_view::npos) return parts;
        start = comma + 1;
    }
}
}  // namespace

std::vector<const Function*> parse_functions(const char* tool, std::string_view text) {
    std::vector<const Function*> functions;
    if (text == "all") {
        for (const Function& f : catalog()) functions.push_back(&f);
        return functions;
    }
    for (std::string_view name : split(text)) {
        const Function* f = find_function(name);
        if (f == nullptr) bad_argument(tool, "unknown function", name);
        functions.push_back(f);
    }
    return functions;
}

std::vector<int> parse_levels(const char* tool, std::string_view text) {
    if (text == "all") return {0, 1, 2};
    std::vector<int> levels;
    for (std::string_view name : split(text)) {
        int level = -1;
        for (int l = 0; l < kLevels; ++l)
            if (name == level_name(l) || (name.size() == 1 && name[0] == '0' + l)) level = l;
        if (level < 0) bad_argument(tool, "unknown level", name);
        levels.push_back(level);
    }
    return levels;
}

}  // namespace vecmath::tools
