// One 64-bit digest of everything the available kernels compute over a fixed set of inputs: the
// result bits, the reports (status and element, in order), the status bits and the exception
// flags of each call and of each element on its own, for every level, unit-stride and strided,
// with IEEE and with flushed subnormals. The test prints it as one line "digest <hex> calls
// <count>"; the Linux and the Windows builds, and the GCC and the clang builds, must print the
// same line (tools/test-windows.sh and tools/test.sh compare them). Whatever kernel a family
// adds to the entry table is covered without touching this file.
#include <gtest/gtest.h>

#include <cstdint>
#include <iomanip>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "support/available_kernels.h"
#include "support/fp_state.h"
#include "vecmath.h"

namespace {

using namespace vecmath::test;

constexpr uint32_t kIeeeCaller = 0x1F80;
constexpr int32_t kInca = 3, kIncr = -2;

// FNV-1a, fed byte by byte with 32-bit words.
class Fnv1a {
public:
    void add(uint32_t word) {
        for (int byte = 0; byte < 4; ++byte) {
            hash_ ^= (word >> (8 * byte)) & 0xFF;
            hash_ *= 0x100000001B3ull;
        }
    }
    uint64_t value() const { return hash_; }

private:
    uint64_t hash_ = 0xCBF29CE484222325ull;
};

// Both signs of every binade at six mantissas, which takes in the zeros, the subnormals, the
// infinities and quiet and signalling NaNs with payloads; then the quarters from -16 to 16,
// where the rounding functions turn; then scattered bit patterns, over the whole range and
// over moderate magnitudes, from a fixed xorshift sequence.
std::vector<float> digest_inputs() {
    std::vector<float> x;
    for (uint32_t sign : {0u, 0x80000000u}) {
        for (uint32_t exponent = 0; exponent < 256; ++exponent) {
            for (uint32_t mantissa : {0x000000u, 0x000001u, 0x2AAAABu, 0x400000u, 0x555555u,
                                      0x7FFFFFu}) {
                x.push_back(from_bits(sign | exponent << 23 | mantissa));
            }
        }
    }
    for (int quarter = -64; quarter <= 64; ++quarter) x.push_back(0.25f * quarter);
    uint32_t state = 0x9E3779B9u;
    auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };
    for (int i = 0; i < 2000; ++i) x.push_back(from_bits(next()));
    for (int i = 0; i < 1000; ++i) {
        const uint32_t b = next();
        x.push_back(from_bits((b & 0x807FFFFFu) | (120 + b % 14) << 23));  // |x| < 128
    }
    return x;
}

struct Outcome {
    std::vector<uint32_t> results;
    std::vector<std::pair<int32_t, int32_t>> reports;  // (status, element)
    uint32_t flags = 0;
    uint32_t status = 0;
    std::vector<uint32_t> element_flags;  // of a call on each element alone

    void add_to(Fnv1a& digest) const {
        for (uint32_t r : results) digest.add(r);
        for (uint32_t f : element_flags) digest.add(f);
        for (const auto& [status_code, element] : reports) {
            digest.add(static_cast<uint32_t>(status_code));
            digest.add(static_cast<uint32_t>(element));
        }
        digest.add(flags);
        digest.add(status);
    }
};

void record_report(const vecmath_report* report, void* user) {
    static_cast<Outcome*>(user)->reports.emplace_back(report->status, report->index);
}

// Runs `call` over `n` elements with clear flags and status, collecting reports, flags and status
// into `outcome`. The room for the reports is made beforehand, so that no allocation, which
// differs between the two systems, runs inside the call.
template <class Call>
void observe(Outcome& outcome, size_t n, Call call) {
    outcome.reports.reserve(n);
    vecmath_set_report_handler(record_report, &outcome);
    vecmath_clear_status();
    set_mxcsr(kIeeeCaller);
    call();
    outcome.flags = flags();
    outcome.status = vecmath_clear_status();
    vecmath_set_report_handler(nullptr, nullptr);
}

// The flags of a call on each element alone (how a compiler lowers a comparison shows here, where
// the flags of a whole call hide it among those of the other elements).
template <class CallOnOne>
std::vector<uint32_t> flags_of_each(const std::vector<float>& x, CallOnOne call_on_one) {
    std::vector<uint32_t> each;
    each.reserve(x.size());
    for (float v : x) {
        set_mxcsr(kIeeeCaller);
        call_on_one(v);
        each.push_back(flags());
    }
    vecmath_clear_status();
    return each;
}

Outcome run_unit(UnitEntry entry, const std::vector<float>& x) {
    Outcome outcome;
    std::vector<float> r(x.size());
    const uint32_t n = static_cast<uint32_t>(x.size());
    observe(outcome, x.size(), [&] { entry(n, x.data(), r.data()); });
    for (float v : r) outcome.results.push_back(bits(v));
    outcome.element_flags = flags_of_each(x, [&](float v) { entry(1, &v, r.data()); });
    return outcome;
}

// Inputs every third element, results every second element walking down from the top.
Outcome run_strided(StridedEntry entry, const std::vector<float>& x) {
    Outcome outcome;
    const int32_t n = static_cast<int32_t>(x.size());
    std::vector<float> a(x.size() * kInca), r(x.size() * -kIncr);
    for (size_t i = 0; i < x.size(); ++i) a[i * kInca] = x[i];
    float* r0 = r.data() + r.size() + kIncr;
    observe(outcome, x.size(), [&] { entry(n, a.data(), kInca, r0, kIncr); });
    for (int32_t i = 0; i < n; ++i) outcome.results.push_back(bits(r0[i * kIncr]));
    outcome.element_flags = flags_of_each(x, [&](float v) { entry(1, &v, kInca, r0, kIncr); });
    return outcome;
}

TEST(Digest, EveryAvailableKernelOverTheFixedInputs) {
    FpStateRestorer restore;
    const std::vector<float> x = digest_inputs();
    Fnv1a digest;
    int calls = 0;
    for (uint32_t mode : {0u, VECMATH_MODE_FTZDAZ}) {
        vecmath_set_mode(mode);
        for (const AvailableKernel& k : available_kernels()) {
            SCOPED_TRACE("record " + std::to_string(k.record) + ", level " +
                         std::to_string(k.level) + ", mode " + std::to_string(mode));
            digest.add(k.record), digest.add(k.level), digest.add(mode);
            Outcome unit_outcome, strided_outcome;
            if (k.unit != nullptr) {
                unit_outcome = run_unit(k.unit, x);
                unit_outcome.add_to(digest);
                ++calls;
            }
            if (k.strided != nullptr) {
                strided_outcome = run_strided(k.strided, x);
                strided_outcome.add_to(digest);
                ++calls;
            }
            // The two forms compute the same function with the same constants: the same bits,
            // the same reports element by element and the same flags, also element by element.
            if (k.unit != nullptr && k.strided != nullptr) {
                EXPECT_EQ(strided_outcome.results, unit_outcome.results);
                EXPECT_EQ(strided_outcome.reports, unit_outcome.reports);
                EXPECT_EQ(strided_outcome.flags, unit_outcome.flags);
                EXPECT_EQ(strided_outcome.element_flags, unit_outcome.element_flags);
            }
        }
    }
    vecmath_set_mode(0);
    EXPECT_GT(calls, 0);
    std::cout << "digest " << std::hex << std::setw(16) << std::setfill('0') << digest.value()
              << std::dec << " calls " << calls << std::endl;
}

}  // namespace
