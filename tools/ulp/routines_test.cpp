// The special-value routines that are complete functions, called directly on a dense sample of
// all 2^32 inputs, against MPFR: every result must be the correctly rounded one, bit for bit
// (NaN for NaN), with the status the function's catalog entry expects.
#include <gtest/gtest.h>
#include <mpfr.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "catalog/catalog.h"
#include "kernels/kernels.h"

namespace vecmath::tools {
namespace {

using Routine = int32_t (*)(const float*, float*);

struct CompleteRoutine {
    const char* function;  // its catalog name
    int level;
    Routine routine;
};

const CompleteRoutine kRoutines[] = {
    {"asin", 0, asin_f32_a0_special}, {"asin", 1, asin_f32_a1_special},
    {"asin", 2, asin_f32_a2_special}, {"acos", 0, acos_f32_a0_special},
    {"acos", 1, acos_f32_a1_special}, {"acos", 2, acos_f32_a2_special},
    {"atan", 1, atan_f32_a1_special}, {"atan", 2, atan_f32_a2_special},
};

// f(x) correctly rounded to single, subnormals included: MPFR at 120 bits, rounded once (a true
// value closer than 2^-120 to a midpoint between two singles does not occur for these functions
// at single-precision arguments).
float correctly_rounded(const Function& f, float x) {
    mpfr_t in, out;
    mpfr_init2(in, 24);
    mpfr_init2(out, 120);
    mpfr_set_flt(in, x, MPFR_RNDN);
    f.mpfr_reference(out, in, MPFR_RNDN);
    const float r = mpfr_get_flt(out, MPFR_RNDN);
    mpfr_clears(in, out, static_cast<mpfr_ptr>(nullptr));
    return r;
}

// Every 2^32 / 65536-th pattern with a varying low part, so that every binade of both signs is
// met many times, and the special inputs.
std::vector<float> dense_sample() {
    std::vector<float> x = special_inputs();
    for (uint64_t b = 0; b < (1ull << 32); b += 65536 + 1237) {
        x.push_back(std::bit_cast<float>(static_cast<uint32_t>(b)));
    }
    for (uint32_t b = 0; b < 0x3F800000u; b += 16411) x.push_back(std::bit_cast<float>(b));
    return x;
}

TEST(CompleteRoutines, CorrectlyRoundedAgainstMpfr) {
    const std::vector<float> x = dense_sample();
    for (const CompleteRoutine& c : kRoutines) {
        const Function& f = *find_function(c.function);
        const std::string what = std::string(c.function) + " level " + std::to_string(c.level);
        int wrong = 0;
        for (float v : x) {
            float got = 0.0f;
            const int32_t status = c.routine(&v, &got);
            const float want = correctly_rounded(f, v);
            const bool same = std::isnan(want) ? std::isnan(got)
                                               : std::bit_cast<uint32_t>(got) == std::bit_cast<uint32_t>(want);
            if (!same && ++wrong <= 5) {
                ADD_FAILURE() << what << " routine at " << std::hexfloat << v << ": " << got
                              << ", correctly rounded " << want;
            }
            EXPECT_EQ(status, f.expected_status(v)) << what << " at " << v;
        }
        EXPECT_EQ(wrong, 0) << what << ", of " << x.size() << " inputs";
    }
}

}  // namespace
}  // namespace vecmath::tools
