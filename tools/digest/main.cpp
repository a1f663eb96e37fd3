// vecmath-digest: one 64-bit digest per entry word of everything the library computes over all
// 2^32 inputs (or every k-th block of them): the result bits, the reports (status, element and
// the value the handler found), the status bits and the exception flags of every block of 2^16
// inputs, unit-stride over every block and strided (input stride 1, result stride 2) over every
// 16th, with IEEE subnormals and under the flush mode. It reaches the library only through its
// public entry points, so the same program linked against two builds tells whether a change
// left every result, flag and report as it was.
#include <immintrin.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "vecmath.h"
#include "vecmath_records.h"

namespace {

constexpr uint32_t kBlock = 1u << 16;
constexpr uint32_t kBlocks = static_cast<uint32_t>((uint64_t{1} << 32) / kBlock);
constexpr uint32_t kStridedEvery = 16;
constexpr unsigned kFlagBits = 0x3F;

// FNV-1a over 32-bit words: one multiplication per result keeps the hashing well below the cost
// of the functions themselves.
struct Fnv1a {
    uint64_t hash = 0xCBF29CE484222325ull;
    void add(uint32_t word) { hash = (hash ^ word) * 0x100000001B3ull; }
};

void hash_report(const vecmath_report* report, void* user) {
    auto* h = static_cast<Fnv1a*>(user);
    float found;
    std::memcpy(&found, report->r + report->element * report->incr, sizeof found);
    uint32_t bits;
    std::memcpy(&bits, &found, sizeof bits);
    h->add(static_cast<uint32_t>(report->status));
    h->add(static_cast<uint32_t>(report->element));
    h->add(bits);
}

using Unit = void (*)(uint32_t, const float*, float*);
using Strided = void (*)(int32_t, const float*, int32_t, float*, int32_t);

// The digest of one entry word in one mode, over blocks first, first + every, ...
uint64_t digest(uint32_t record, uint32_t word, uint32_t mode, uint32_t every) {
    const Unit unit = reinterpret_cast<Unit>(vecmath_entry_point(3 * record + word));
    const Strided strided = reinterpret_cast<Strided>(
        vecmath_entry_point(3 * (VECMATH_STRIDED_BASE + record) + word));
    std::vector<uint32_t> in(kBlock), out(2 * kBlock);
    Fnv1a h;
    vecmath_set_report_handler(hash_report, &h);
    vecmath_set_mode(mode);
    vecmath_clear_status();
    for (uint32_t b = 0; b < kBlocks; b += every) {
        for (uint32_t i = 0; i < kBlock; ++i) in[i] = b * kBlock + i;
        const bool also_strided = b % (every * kStridedEvery) == 0;
        for (int form = 0; form < (also_strided ? 2 : 1); ++form) {
            _mm_setcsr(0x1F80);
            const float* a = reinterpret_cast<const float*>(in.data());
            float* r = reinterpret_cast<float*>(out.data());
            if (form == 0) unit(kBlock, a, r);
            else strided(static_cast<int32_t>(kBlock), a, 1, r, 2);
            h.add(_mm_getcsr() & kFlagBits);
            h.add(vecmath_clear_status());
            const uint32_t step = form == 0 ? 1 : 2;
            for (uint32_t i = 0; i < kBlock; ++i) h.add(out[i * step]);
        }
    }
    vecmath_set_report_handler(nullptr, nullptr);
    vecmath_set_mode(0);
    return h.hash;
}

}  // namespace

int main(int argc, char** argv) {
    // vecmath-digest [EVERY [FIRST_RECORD LAST_RECORD]]: every EVERY-th block (1: all inputs).
    const uint32_t every = argc > 1 ? static_cast<uint32_t>(std::strtoul(argv[1], nullptr, 10)) : 1;
    const uint32_t first = argc > 2 ? static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10)) : 0;
    const uint32_t last = argc > 3 ? static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10))
                                   : VECMATH_STRIDED_BASE - 1;
    if (every == 0 || first > last || last >= VECMATH_STRIDED_BASE) {
        std::fputs("usage: vecmath-digest [EVERY [FIRST_RECORD LAST_RECORD]]\n", stderr);
        return 2;
    }
    struct Job {
        uint32_t record, word, mode;
        uint64_t hash = 0;
    };
    std::vector<Job> jobs;
    for (uint32_t record = first; record <= last; ++record) {
        if (vecmath_record_shape(record) != VECMATH_SHAPE_ONE_INPUT) continue;
        for (uint32_t word = 0; word < 3; ++word) {
            float x = 1.0f, y;
            vecmath_clear_status();
            reinterpret_cast<Unit>(vecmath_entry_point(3 * record + word))(1, &x, &y);
            if (vecmath_clear_status() & (1u << VECMATH_STATUS_UNAVAILABLE)) continue;
            for (uint32_t mode : {0u, VECMATH_MODE_FTZDAZ}) jobs.push_back({record, word, mode});
        }
    }
    std::atomic<size_t> next{0};
    auto worker = [&] {
        for (size_t j; (j = next++) < jobs.size();)
            jobs[j].hash = digest(jobs[j].record, jobs[j].word, jobs[j].mode, every);
    };
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < std::max(1u, std::thread::hardware_concurrency()); ++t)
        threads.emplace_back(worker);
    for (auto& t : threads) t.join();
    for (const Job& j : jobs)
        std::printf("record %u word %u %s %016llx\n", j.record, j.word,
                    j.mode ? "flush" : "ieee", static_cast<unsigned long long>(j.hash));
    return 0;
}
