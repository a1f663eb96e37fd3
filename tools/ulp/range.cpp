// vecmath-range: every one of the 2^32 inputs through the functions whose values lie in a bounded
// interval, at every level, counting the results outside it. An error bound alone allows a result
// just beyond the interval (1.00000012 for a cosine of 1), which the next step of a program may
// not survive: acos(cos x) or sqrt(1 - sin^2 x) would be NaN. NaN results (of NaN and infinite
// inputs) are left out.
#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <thread>
#include <vector>

#include "vecmath.h"

namespace {

using Kernel = void (*)(uint32_t, const float*, float*);

// The interval holds every value of the function over the floats, rounded outward to floats: the
// arcsine's pi/2 rounds up to 1.57079637, which a correctly rounded result may reach.
struct Bounded {
    const char* name;
    Kernel level[3];  // balanced, accurate, fast
    float lo, hi;
};

const Bounded kFunctions[] = {
    {"sin", {vecmath_sin_a0, vecmath_sin_a1, vecmath_sin_a2}, -1.0f, 1.0f},
    {"cos", {vecmath_cos_a0, vecmath_cos_a1, vecmath_cos_a2}, -1.0f, 1.0f},
    {"tanh", {vecmath_tanh_a0, vecmath_tanh_a1, vecmath_tanh_a2}, -1.0f, 1.0f},
    {"erf", {vecmath_erf_a0, vecmath_erf_a1, vecmath_erf_a2}, -1.0f, 1.0f},
    {"erfc", {vecmath_erfc_a0, vecmath_erfc_a1, vecmath_erfc_a2}, 0.0f, 2.0f},
    {"asin", {vecmath_asin_a0, vecmath_asin_a1, vecmath_asin_a2}, -1.57079637f, 1.57079637f},
    {"acos", {vecmath_acos_a0, vecmath_acos_a1, vecmath_acos_a2}, 0.0f, 3.14159274f},
    {"atan", {vecmath_atan_a0, vecmath_atan_a1, vecmath_atan_a2}, -1.57079637f, 1.57079637f},
};

struct Outside {
    uint64_t count = 0;
    float worst_input = 0, worst_result = 0;  // the result furthest outside

    void add(float x, float y, float lo, float hi) {
        ++count;
        const float beyond = std::max(y - hi, lo - y);
        if (count == 1 || beyond > std::max(worst_result - hi, lo - worst_result)) {
            worst_input = x;
            worst_result = y;
        }
    }
    void merge(const Outside& o, float lo, float hi) {
        if (o.count == 0) return;
        const uint64_t before = count;
        add(o.worst_input, o.worst_result, lo, hi);
        count = before + o.count;
    }
};

Outside sweep(const Bounded& f, Kernel kernel, unsigned threads) {
    constexpr uint32_t kBlock = 1u << 16;
    constexpr uint64_t kBlocks = (uint64_t{1} << 32) / kBlock;
    std::atomic<uint64_t> next{0};
    std::vector<Outside> found(threads);
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t) {
        pool.emplace_back([&, t] {
            std::vector<float> x(kBlock), y(kBlock);
            for (uint64_t b; (b = next.fetch_add(1)) < kBlocks;) {
                const uint32_t first = static_cast<uint32_t>(b * kBlock);
                for (uint32_t i = 0; i < kBlock; ++i) x[i] = std::bit_cast<float>(first + i);
                kernel(kBlock, x.data(), y.data());
                for (uint32_t i = 0; i < kBlock; ++i) {
                    if (y[i] < f.lo || y[i] > f.hi) found[t].add(x[i], y[i], f.lo, f.hi);
                }
            }
        });
    }
    for (std::thread& t : pool) t.join();
    Outside total;
    for (const Outside& o : found) total.merge(o, f.lo, f.hi);
    return total;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<const Bounded*> chosen;
    for (int i = 1; i < argc; ++i) {
        const auto named = [&](const Bounded& f) { return std::strcmp(f.name, argv[i]) == 0; };
        const auto it = std::find_if(std::begin(kFunctions), std::end(kFunctions), named);
        if (it == std::end(kFunctions)) {
            std::fprintf(stderr, "usage: vecmath-range [FUNCTION...] "
                                 "(of sin cos tanh erf erfc asin acos atan)\n");
            return 2;
        }
        chosen.push_back(it);
    }
    if (chosen.empty())
        for (const Bounded& f : kFunctions) chosen.push_back(&f);
    const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    bool inside = true;
    for (const Bounded* f : chosen) {
        for (int level : {0, 1, 2}) {
            const auto start = std::chrono::steady_clock::now();
            const Outside o = sweep(*f, f->level[level], threads);
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            std::printf("%-5s level %d  [%.9g, %.9g]  outside: %llu", f->name, level, f->lo, f->hi,
                        static_cast<unsigned long long>(o.count));
            if (o.count != 0) std::printf("  furthest %.9g at %.9g (0x%08X)", o.worst_result,
                                          o.worst_input, std::bit_cast<uint32_t>(o.worst_input));
            std::printf("  (%.0f s)\n", seconds);
            std::fflush(stdout);
            inside = inside && o.count == 0;
        }
    }
    return inside ? 0 : 1;
}
