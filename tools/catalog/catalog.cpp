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

#include "tables/invtrig_tables.h"
#include "tables/trig_tables.h"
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
// 1/f(x) through an intermediate carrying 64 more bits than the result.
template <int (*f)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t)>
int mpfr_reciprocal_of(mpfr_ptr r, mpfr_srcptr x, mpfr_rnd_t rnd) {
    mpfr_t c;
    mpfr_init2(c, mpfr_get_prec(r) + 64);
    f(c, x, MPFR_RNDN);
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
bool is_power_of_two(float x) {
    int e;
    return power_of_two(x, &e);
}
bool sqrt_exact(float x) {
    if (!(x > 0.0f) || std::isinf(x)) return false;
    const double y = static_cast<float>(std::sqrt(static_cast<double>(x)));
    return y * y == static_cast<double>(x);  // a 24-bit square is exact in double
}
// 1/sqrt(x) and 1/cbrt(x) (N = 2, 3) are floats only for the powers of two whose exponent is a
// multiple of N; an even root needs a positive x.
template <int N>
bool reciprocal_root_exact(float x) {
    int e;
    return (N % 2 == 1 || x > 0.0f) && power_of_two(x, &e) && (e - 1) % N == 0;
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
// exp(0) = cos(0) = cosh(0) = erfc(0) = 1, and sin, tan, asin, atan, sinh, tanh and erf are +-0
// at +-0. At any other float (a non-zero rational) the exponential, circular and hyperbolic
// functions and their inverses are transcendental (Lindemann-Weierstrass), hence not floats; no
// float value of erf or erfc at a non-zero float is known either.
bool exact_at_zero(float x) { return x == 0.0f; }
// ln(1) = acos(1) = acosh(1) = 0; at every other float these are transcendental.
bool exact_at_one(float x) { return x == 1.0f; }
// log10 is exact at the powers of ten that floats hold.
bool power_of_ten(float x) {
    float power = 1.0f;
    for (int k = 0; k <= 10; ++k, power *= 10.0f)  // 10^10 = 2^10 * 5^10 is the last float power
        if (x == power) return true;
    return false;
}

// 2^x is a float exactly at the integers x (within the range; beyond it the result is 0 or inf).
bool exp2_exact(float x) { return std::isfinite(x) && std::trunc(x) == x && x >= -149.0f && x <= 127.0f; }
// 10^x for x = 0 ... 10 (10^10 = 2^10 * 5^10 is the last float power); at any other float 10^x is
// irrational (x non-integral) or not a float.
bool exp10_exact(float x) { return std::trunc(x) == x && x >= 0.0f && x <= 10.0f; }
// log2 x is a float (an integer) exactly at the powers of two.
bool log2_exact(float x) {
    int e;
    return x > 0.0f && power_of_two(x, &e);
}

// ---- Expected statuses --------------------------------------------------------------------------

int no_status(float) { return VECMATH_STATUS_OK; }
int pole_at_zero(float x) { return x == 0.0f ? VECMATH_STATUS_SINGULARITY : VECMATH_STATUS_OK; }
int domain_below_zero(float x) { return x < 0.0f ? VECMATH_STATUS_DOMAIN : VECMATH_STATUS_OK; }
int domain_below_zero_pole_at_zero(float x) {
    return x < 0.0f ? VECMATH_STATUS_DOMAIN : pole_at_zero(x);
}
// Only the infinities are outside the domain of the trigonometric functions.
int trig_status(float x) { return std::isinf(x) ? VECMATH_STATUS_DOMAIN : VECMATH_STATUS_OK; }
// Beyond [-1, 1], infinities included; a NaN is not reported.
int arcsine_status(float x) { return std::fabs(x) > 1.0f ? VECMATH_STATUS_DOMAIN : VECMATH_STATUS_OK; }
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
// 10^x through pow: glibc's exp10 is a GNU extension.
double ten_to_the(double x) { return std::pow(10.0, x); }
// exp2 and exp10 report as the exponential does, except where the result is exact (2^-127 ...
// 2^-149 are floats like any other).
template <double (*f)(double), bool (*exact)(float)>
int exponential_status(float x) {
    if (!std::isfinite(x)) return VECMATH_STATUS_OK;
    const float y = static_cast<float>(f(static_cast<double>(x)));
    if (std::isinf(y)) return VECMATH_STATUS_OVERFLOW;
    if (y < FLT_MIN && !exact(x)) return VECMATH_STATUS_UNDERFLOW;
    return VECMATH_STATUS_OK;
}
// ln(1 + x): a pole at -1, the domain ends there.
int log1p_status(float x) {
    if (x == -1.0f) return VECMATH_STATUS_SINGULARITY;
    return x < -1.0f ? VECMATH_STATUS_DOMAIN : VECMATH_STATUS_OK;
}
// erfc reports the finite arguments whose result rounds to +0 (erfc(x) <= 2^-150 from x = XHI on).
int erfc_status(float x) {
    const bool zero = std::isfinite(x) && static_cast<float>(std::erfc(static_cast<double>(x))) == 0.0f;
    return zero ? VECMATH_STATUS_UNDERFLOW : VECMATH_STATUS_OK;
}

// cosh and sinh report a finite argument whose correctly rounded result overflows.
template <double (*f)(double)>
int overflow_status(float x) {
    const bool overflows = std::isfinite(x) && std::isinf(static_cast<float>(f(static_cast<double>(x))));
    return overflows ? VECMATH_STATUS_OVERFLOW : VECMATH_STATUS_OK;
}

// ---- Inputs where behaviour changes -------------------------------------------------------------

// t followed by the negatives of its elements: every odd or even function changes behaviour at
// -x where it does at x.
std::vector<float> with_negatives(std::vector<float> t) {
    const size_t positive = t.size();
    for (size_t i = 0; i < positive; ++i) t.push_back(-t[i]);
    return t;
}

// Halfway cases and the edge of the integers: 0.5, 1.5, 2.5, 3.5, 2^22 + 0.5, 2^23 - 0.5.
std::vector<float> rounding_thresholds() {
    return with_negatives({0.5f, 1.5f, 2.5f, 3.5f, std::ldexp(1.0f, 22) + 0.5f, std::ldexp(1.0f, 23) - 0.5f});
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

// Where exp2 changes: the vector bound 126 of every level, overflow (128), the first subnormal
// result (-126), the last non-zero one (-149, and -150 where the result rounds to zero), and the
// accurate level's lower bound 2^-100.
std::vector<float> exp2_thresholds() {
    return {0.0f, 126.0f, -126.0f, 128.0f, 0x1.fffffep6f, -149.0f, -150.0f, 0x1p-100f, -0x1p-100f};
}
// The powers of ten that are floats, the vector bound 126 log10(2), overflow, the first
// subnormal and the first zero result.
std::vector<float> exp10_thresholds() {
    const float denorm_min = std::numeric_limits<float>::denorm_min();
    std::vector<float> t = {126 * std::log10(2.0f), -126 * std::log10(2.0f), std::log10(FLT_MAX),
                            std::log10(FLT_MIN), std::log10(denorm_min),
                            std::log10(denorm_min) - 0.5f * std::log10(2.0f)};
    for (int k = 0; k <= 10; ++k) t.push_back(static_cast<float>(k));
    return t;
}
// The vector lanes 2^-25 <= |x| <= 126 ln2, overflow (88.72284) and where the result rounds to -1.
std::vector<float> expm1_thresholds() {
    return with_negatives({0x1p-25f, std::bit_cast<float>(0x42AEAC4Fu), std::log(FLT_MAX), 25 * std::log(2.0f)});
}
std::vector<float> log2_thresholds() { return {1.0f, 2.0f, 0.5f, FLT_MIN, FLT_MAX}; }
// The pole, the vector lanes 2^-25 <= |x| and x <= 2^126, and where 1 + x is exact (|x| < 2^-24).
std::vector<float> log1p_thresholds() {
    return {-1.0f, 0.0f, 0x1p-25f, -0x1p-25f, 0x1p-24f, -0x1p-24f, 0x1p126f, 1.0f, -0.5f};
}

// Where the trigonometric kernels change path: below 2^-12 the sine and tangent are x itself;
// beyond each level's bound L the large-argument reduction takes over (L of levels 0, 1, 2); the
// singles nearest pi/2 and 3pi/2 give the tangent's largest values of the ordinary path.
std::vector<float> trig_thresholds(std::array<float, kLevels> bounds) {
    std::vector<float> t = {0x1p-12f, 1.5707963f, 4.712389f};
    t.insert(t.end(), bounds.begin(), bounds.end());
    return with_negatives(t);
}
// The two ranges of the arcsine and arccosine formulas meet at |x| = 1/2; 1 is the domain's edge.
std::vector<float> arcsine_thresholds() {
    return {0.5f, -0.5f, 1.0f, -1.0f, 0x1p-62f, -0x1p-62f};
}
// The reduction bound 1 of levels 2 and 0, the level-1 breakpoints, the clamp 2^64 and the first
// argument whose arctangent rounds to pi/2.
std::vector<float> atan_thresholds() {
    using tables::atan_a1;
    std::vector<float> t = {1.0f, 0x1p64f, static_cast<float>(tables::atan_a1_special::T_big)};
    for (int32_t b : {atan_a1::B1, atan_a1::B2, atan_a1::B3, atan_a1::B4}) t.push_back(std::bit_cast<float>(b));
    return with_negatives(t);
}
// The large-argument bounds L of levels 0, 1, 2, as the generator measured them (the tangent's
// fast level is its balanced kernel).
constexpr std::array<float, kLevels> kCosBounds = {tables::cos_a0::L, tables::cos_a1::L, tables::cos_a2::L};
constexpr std::array<float, kLevels> kSinBounds = {tables::sin_a0::L, tables::sin_a1::L, tables::sin_a2::L};
constexpr std::array<float, kLevels> kTanBounds = {tables::tan_a0::L, tables::tan_a1::L, tables::tan_a0::L};
// Both signs of each: the vector bounds of levels 2 and 0 (87.33653) and of level 1 (88.70117),
// the first overflow, and where sinh's level 1 changes its leading term (row 31 to 32).
std::vector<float> cosh_sinh_thresholds() {
    std::vector<float> t;
    for (uint32_t b : {0x42AEAC4Eu, 0x42B16700u, 0x42B2D4FDu, 0x3FAEAC50u}) t.push_back(std::bit_cast<float>(b));
    return with_negatives(t);
}
// Both signs of each: the ends of the first rows (2^-5, 1/8) and of the last ones (10, 10.5, 12),
// and the special bounds 2^127 (1 + 1/16) and 2^127 (1 + 1/4).
std::vector<float> tanh_thresholds() {
    return with_negatives({0x1p-5f, 0.125f, 10.0f, 10.5f, 12.0f, std::bit_cast<float>(0x7F080000u),
                           std::bit_cast<float>(0x7F200000u)});
}
// The bounds of the inverse hyperbolic kernels: below 2^-25 asinh and atanh return x, below 2^-4
// asinh takes its series, from 2^12 on asinh and acosh take ln(2|x|).
std::vector<float> invhyp_thresholds(std::vector<float> t) {
    const std::vector<float> bounds = with_negatives({0x1p-25f, 0x1p-4f, 0x1p12f});
    t.insert(t.end(), bounds.begin(), bounds.end());
    return t;
}
// Where erf rounds to +-1 (3.9192059), the fast level's saturation bound (21/8), the levels'
// clamp (4), the accurate level's first grid row (2^-6) and the last of its first row (1/512).
std::vector<float> erf_thresholds() {
    return with_negatives({std::bit_cast<float>(0x407AD445u), 2.625f, 4.0f, 0x1p-6f, 0x1p-9f});
}
// The table formulas' bound T = 9.1875 (where the tail starts), the first subnormal result
// (9.1945496), the first zero (XHI = 10.054195, the routine's from there), where erfc rounds to 2
// (XLO = -3.8325067), where it rounds to 1 (2^-26) and the routine's tiny arguments (2^-70).
std::vector<float> erfc_thresholds() {
    return {9.1875f, std::bit_cast<float>(0x41131CE0u), std::bit_cast<float>(0x4120DDFCu),
            std::bit_cast<float>(0xC07547CBu), -9.1875f, 0x1p-26f, -0x1p-26f, 0x1p-70f, -0x1p-70f};
}

// The fast erf computes its polynomial in x^2 on every lane, also where the result is +-1 (|x| >= 21/8).
std::vector<FlagException> erf_fast_overflow() {
    const char* const reason =
        "its polynomial in x^2, evaluated also where the result saturates to +-1 (from 21/8 on), "
        "overflows from |x| of about 195 on; the result is still exactly +-1";
    return {{2, -INFINITY, -2.625f, kOverflow, reason}, {2, 2.625f, INFINITY, kOverflow, reason}};
}
// The reciprocal's vector bound and the last argument with a normal result.
std::vector<float> inv_thresholds() {
    const float inv_vector_bound = std::ldexp(2.0f - 3.0f / 4096.0f, 125);
    return {inv_vector_bound, -inv_vector_bound, 1.0f / FLT_MAX};
}


std::vector<Function> make_catalog() {
    return {
#include "catalog_rows.inc"
    };
}

}  // namespace

const std::vector<Function>& catalog() {
    static const std::vector<Function> functions = [] {
        return make_catalog();
    }();
    return functions;
}

const std::vector<PairFunction>& pair_catalog() {
    static const std::vector<PairFunction> functions = {
#include "pair_rows.inc"
    };
    return functions;
}

const PairFunction* find_pair_function(std::string_view name) {
    for (const PairFunction& f : pair_catalog())
        if (name == f.name) return &f;
    return nullptr;
}

PairUnitKernel unit_kernel(const PairFunction& f, int level) {
    return reinterpret_cast<PairUnitKernel>(vecmath_entry_point(3u * f.record + level));
}

PairStridedKernel strided_kernel(const PairFunction& f, int level) {
    return reinterpret_cast<PairStridedKernel>(
        vecmath_entry_point(3u * (VECMATH_STRIDED_BASE + f.record) + level));
}

bool available(const PairFunction& f, int level) {
    vecmath_clear_status();
    float x[2] = {1.0f, 1.0f}, second[2] = {1.0f, 1.0f}, r[2] = {0.0f, 0.0f};
    unit_kernel(f, level)(1, x, second, r);
    strided_kernel(f, level)(1, x, 2, second, 2, r, 2);
    return (vecmath_clear_status() & (1u << VECMATH_STATUS_UNAVAILABLE)) == 0;
}

void* load_peer_symbol(const PeerSymbol& s) {
    void* library = dlopen(s.library, RTLD_NOW | RTLD_LOCAL);
    return library == nullptr ? nullptr : dlsym(library, s.symbol);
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
    for (const PeerSymbol& s : f.peers)
        if (void* symbol = load_peer_symbol(s)) peers.push_back({&s, reinterpret_cast<PeerKernel>(symbol)});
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
    return with_negatives(v);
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

std::vector<const Function*> parse_functions(const char* tool, std::string_view text,
                                             std::vector<const PairFunction*>* pairs) {
    std::vector<const Function*> functions;
    if (pairs != nullptr) pairs->clear();
    if (text == "all") {
        for (const Function& f : catalog()) functions.push_back(&f);
        if (pairs != nullptr)
            for (const PairFunction& p : pair_catalog()) pairs->push_back(&p);
        return functions;
    }
    for (std::string_view name : split(text)) {
        const PairFunction* p = pairs != nullptr ? find_pair_function(name) : nullptr;
        const Function* f = find_function(name);
        if (p != nullptr) pairs->push_back(p);
        else if (f != nullptr) functions.push_back(f);
        else bad_argument(tool, "unknown function", name);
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
