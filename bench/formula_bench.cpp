// vecmath-formula-bench: throughput of the two-input formulas (pow, atan2) at every level on
// 1024-element arrays, called directly as the frame calls them (formula, special-lane test, the
// scalar routine for the selected lanes), next to libmvec's and SLEEF's eight-lane functions on
// the same arrays. Rounds of interleaved samples of 100 calls; on a shared machine the fastest
// sample of each candidate is the one least disturbed, so its figures come from those, with the
// median over the rounds of the ratio to the first peer within the round beside them.
#include <immintrin.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "kernels/invtrig/atan2_formula.h"
#include "kernels/power/pow_formula.h"

extern "C" {
__m256 _ZGVdN8vv_powf(__m256, __m256);
__m256 _ZGVdN8vv_atan2f(__m256, __m256);
__m256 Sleef_powf8_u10avx2(__m256, __m256);
__m256 Sleef_atan2f8_u10avx2(__m256, __m256);
__m256 Sleef_atan2f8_u35avx2(__m256, __m256);
}

namespace {

constexpr size_t kN = 1024;
using Vector8 = __m256 (*)(__m256, __m256);

struct Candidate {
    std::string name;
    void (*run)(const float*, const float*, float*);
};

template <Vector8 F>
void peer(const float* a, const float* b, float* r) {
    for (size_t i = 0; i < kN; i += 8) _mm256_storeu_ps(r + i, F(_mm256_loadu_ps(a + i), _mm256_loadu_ps(b + i)));
}

// The frame's work for a block: the formula, the special-lane test, and the scalar routine for
// the lanes it selects (none in these samples but for a few pow lanes near the range's ends).
template <class F>
void ours(const float* a, const float* b, float* r) {
    for (size_t i = 0; i < kN; i += 8) {
        const __m256 x = _mm256_loadu_ps(a + i), y = _mm256_loadu_ps(b + i);
        _mm256_storeu_ps(r + i, F::eval(x, y));
        const uint32_t lanes = static_cast<uint32_t>(_mm256_movemask_ps(F::special(x, y)));
        if (lanes != 0) [[unlikely]] {
            for (uint32_t j = 0; j < 8; ++j) {
                if (lanes >> j & 1) F::special_value(a + i + j, b + i + j, r + i + j);
            }
        }
    }
}

double seconds_of(const Candidate& c, const float* a, const float* b, float* r, int calls) {
    const auto start = std::chrono::steady_clock::now();
    for (int k = 0; k < calls; ++k) {
        c.run(a, b, r);
        asm volatile("" ::: "memory");
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void measure(const char* title, const std::vector<float>& a, const std::vector<float>& b,
             const std::vector<Candidate>& candidates, int rounds) {
    std::vector<float> r(kN);
    const int calls = 100;
    std::vector<std::vector<double>> times(candidates.size()), ratios(candidates.size());
    for (int round = 0; round < rounds; ++round) {
        std::vector<double> t;
        for (const Candidate& c : candidates) t.push_back(seconds_of(c, a.data(), b.data(), r.data(), calls));
        for (size_t i = 0; i < candidates.size(); ++i) {
            times[i].push_back(t[i]);
            ratios[i].push_back(t[0] / t[i]);
        }
    }
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    const auto least = [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); };
    std::printf("%s\n", title);
    for (size_t i = 0; i < candidates.size(); ++i) {
        std::printf("  %-28s %6.3f el/ns (fastest sample)   %5.2fx the first (fastest samples), "
                    "%5.2fx (median of the rounds' ratios)\n", candidates[i].name.c_str(),
                    kN * calls / least(times[i]) * 1e-9, least(times[0]) / least(times[i]),
                    median(ratios[i]));
    }
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 201;
    std::mt19937_64 g(7);
    std::vector<float> x(kN), y(kN);
    // pow: x log-uniform in [1e-3, 1e3], y uniform in [-20, 20] (results within range).
    for (size_t i = 0; i < kN; ++i) {
        x[i] = static_cast<float>(std::exp(std::uniform_real_distribution<double>(std::log(1e-3), std::log(1e3))(g)));
        y[i] = static_cast<float>(std::uniform_real_distribution<double>(-20, 20)(g));
    }
    using namespace vecmath;
    const std::vector<Candidate> pow_candidates{
        {"libmvec _ZGVdN8vv_powf", peer<_ZGVdN8vv_powf>},
        {"SLEEF Sleef_powf8_u10avx2", peer<Sleef_powf8_u10avx2>},
        {"vecmath pow accurate", ours<PowAccurate>},
        {"vecmath pow balanced", ours<PowBalanced>},
        {"vecmath pow fast", ours<PowFast>}};
    measure("pow, x log-uniform in [1e-3, 1e3], y uniform in [-20, 20]", x, y, pow_candidates, rounds);
    // pow elsewhere: x log-uniform over [2^-60, 2^60], y such that |y log2 x| < 100, any sign of y.
    for (size_t i = 0; i < kN; ++i) {
        x[i] = static_cast<float>(std::exp2(std::uniform_real_distribution<double>(-60, 60)(g)));
        const double t = std::uniform_real_distribution<double>(-100, 100)(g);
        y[i] = static_cast<float>(t / std::log2(static_cast<double>(x[i])));
    }
    measure("pow, x log-uniform in [2^-60, 2^60], |y log2 x| < 100", x, y, pow_candidates, rounds);
    // pow of negative x with integer y: every lane goes to the scalar routine.
    for (size_t i = 0; i < kN; ++i) {
        x[i] = -static_cast<float>(std::exp2(std::uniform_real_distribution<double>(-3, 3)(g)));
        y[i] = static_cast<float>(std::uniform_int_distribution<int>(-10, 10)(g));
    }
    measure("pow, x log-uniform in -[1/8, 8], y integer in [-10, 10] (the scalar routine)", x, y,
            pow_candidates, rounds / 4);
    // atan2: y and x uniform in [-10, 10].
    for (size_t i = 0; i < kN; ++i) {
        x[i] = static_cast<float>(std::uniform_real_distribution<double>(-10, 10)(g));
        y[i] = static_cast<float>(std::uniform_real_distribution<double>(-10, 10)(g));
    }
    measure("atan2, y and x uniform in [-10, 10]", y, x,
            {{"libmvec _ZGVdN8vv_atan2f", peer<_ZGVdN8vv_atan2f>},
             {"SLEEF Sleef_atan2f8_u10avx2", peer<Sleef_atan2f8_u10avx2>},
             {"SLEEF Sleef_atan2f8_u35avx2", peer<Sleef_atan2f8_u35avx2>},
             {"vecmath atan2 accurate", ours<Atan2Accurate>},
             {"vecmath atan2 balanced", ours<Atan2Balanced>},
             {"vecmath atan2 fast", ours<Atan2Fast>}},
            rounds);
    return 0;
}
