// vecmath-describe: what every function of the catalog does, as a JSON file from which
// tools/report/functions_doc.py writes docs/functions.md. For each function: the special inputs
// with their correctly rounded results, the status each level reports and the exception flags
// each level raises; the intervals of inputs over which the expected status is constant, with the
// flags at their ends; the levels that share a kernel; the catalog's threshold and flag exceptions.
//
// Nothing is written that the library does not do: every level's result at a special input must
// equal the reference bit for bit where the accuracy tool demands it, and every level must report
// the expected status at each special input and at both ends of every interval. Otherwise the tool
// names the disagreement and exits with status 1.
#include <immintrin.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "measure.h"
#include "vecmath_records.h"

namespace {

using namespace vecmath::tools;

constexpr const char* kTool = "vecmath-describe";
// Invalid, divide-by-zero, overflow and underflow: the flags the library raises exactly as the
// values call for them. Not inexact: nearly every result raises it, and a kernel that starts from
// the processor's approximate reciprocal may or may not, depending on the approximation's bits.
constexpr uint32_t kDescribedFlags = 0x1D;

int disagreements = 0;

void disagree(const Function& f, int level, float x, const char* what) {
    std::fprintf(stderr, "%s: %s level %s at input 0x%08X: %s\n", kTool, f.name, level_name(level),
                 std::bit_cast<uint32_t>(x), what);
    ++disagreements;
}

// One element through the unit-stride entry point, with the flags it raises and the status codes
// it reports (the thread's status mask).
struct Outcome {
    float result;
    uint32_t flags;
    uint32_t status_mask;
};

Outcome run(const Function& f, int level, float x) {
    float r = 0.0f;
    vecmath_clear_status();
    _mm_setcsr(_mm_getcsr() & ~0x3Fu);
    unit_kernel(f, level)(1, &x, &r);
    const uint32_t flags = _mm_getcsr() & kDescribedFlags;
    return {r, flags, vecmath_clear_status()};
}

uint32_t status_mask(int status) { return status == VECMATH_STATUS_OK ? 0u : VECMATH_STATUS_MASK(status); }

// The floats in order of value, -0 before +0: a key for every non-NaN pattern.
int64_t order_key(float x) {
    const uint32_t bits = std::bit_cast<uint32_t>(x);
    return bits >> 31 ? -static_cast<int64_t>(bits & 0x7FFFFFFFu) - 1 : static_cast<int64_t>(bits);
}
float from_key(int64_t key) {
    return std::bit_cast<float>(key < 0 ? static_cast<uint32_t>(-(key + 1)) | 0x80000000u
                                        : static_cast<uint32_t>(key));
}

struct Interval {
    float lo, hi;
    int status;
};

// The intervals of the expected status over all non-NaN inputs, from -inf to +inf. The status is
// sampled 64 times per binade, at every catalog threshold and special input and their neighbours;
// where two neighbouring samples differ, bisection finds the last input of the first status.
std::vector<Interval> status_intervals(const Function& f) {
    std::vector<int64_t> keys;
    for (uint32_t sign = 0; sign < 2; ++sign)
        for (uint32_t pattern = 0; pattern <= 0x7F800000u; pattern += 1u << 17)
            keys.push_back(order_key(std::bit_cast<float>(sign << 31 | pattern)));
    std::vector<float> marks = special_inputs();
    marks.insert(marks.end(), f.thresholds.begin(), f.thresholds.end());
    for (float m : marks) {
        if (std::isnan(m)) continue;
        for (int d = -2; d <= 2; ++d) keys.push_back(order_key(m) + d);
    }
    const int64_t first = order_key(-INFINITY), last = order_key(INFINITY);
    std::erase_if(keys, [&](int64_t k) { return k < first || k > last; });
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());

    auto status_at = [&](int64_t key) { return f.expected_status(from_key(key)); };
    std::vector<Interval> intervals = {{from_key(keys[0]), from_key(keys[0]), status_at(keys[0])}};
    for (size_t i = 1; i < keys.size(); ++i) {
        const int status = status_at(keys[i]);
        if (status == intervals.back().status) {
            intervals.back().hi = from_key(keys[i]);
            continue;
        }
        int64_t same = keys[i - 1], other = keys[i];  // status(same) = the interval's, status(other) differs
        while (other - same > 1) {
            const int64_t middle = same + (other - same) / 2;
            (status_at(middle) == intervals.back().status ? same : other) = middle;
        }
        intervals.back().hi = from_key(same);
        intervals.push_back({from_key(other), from_key(keys[i]), status});
    }
    return intervals;
}

std::string hex(float x) {
    char text[16];
    std::snprintf(text, sizeof text, "\"0x%08X\"", std::bit_cast<uint32_t>(x));
    return text;
}

template <class T, class Format>
std::string list(const std::vector<T>& items, Format format) {
    std::string out = "[";
    for (size_t i = 0; i < items.size(); ++i) out += (i ? ", " : "") + format(items[i]);
    return out + "]";
}

std::string describe(const Function& f) {
    std::vector<int> levels;
    for (int level = 0; level < kLevels; ++level)
        if (available(f, level)) levels.push_back(level);
    auto number = [](uint32_t v) { return std::to_string(v); };

    // The level whose kernel each level runs: the lowest-numbered level with the same entry word.
    const vecmath_entry_record& words = vecmath_entry_table()[f.record];
    std::vector<uint32_t> kernel_of;
    for (uint32_t level = 0; level < kLevels; ++level) {
        uint32_t owner = 0;
        while (words.word[owner] != words.word[level]) ++owner;
        kernel_of.push_back(owner);
    }

    std::string out = "  {\"name\": \"" + std::string(f.name) + "\", \"record\": " + std::to_string(f.record) +
                      ", \"exact\": " + (f.exact ? "true" : "false") +
                      ",\n   \"levels\": " + list(levels, [](int l) { return std::to_string(l); }) +
                      ", \"kernel_of\": " + list(kernel_of, number) + ",\n   \"special\": [\n";

    const std::vector<float> inputs = special_inputs();
    for (size_t i = 0; i < inputs.size(); ++i) {
        const float x = inputs[i];
        const Expected e = expect(x, reference_value(f, Reference::mpfr, x));
        const bool representable = f.exact || (f.exact_result != nullptr && f.exact_result(x));
        const int status = f.expected_status(x);
        std::vector<uint32_t> flags;
        for (int level : levels) {
            // As the accuracy tool compares: a true value that is a float must come out exactly
            // from an exact function and from the accurate level; the other levels approximate it.
            const bool bit_for_bit = representable && (f.exact || level == 1);
            const Outcome o = run(f, level, x);
            if (compare(e, o.result, bit_for_bit).mismatch) disagree(f, level, x, "result differs from the reference");
            if (o.status_mask != status_mask(status)) disagree(f, level, x, "reports another status");
            flags.push_back(o.flags);
        }
        // Which levels return the result column exactly: every level, the accurate one, or none
        // (the correctly rounded value, which each level meets within its bound).
        const char* exact_at = e.special || f.exact ? "all" : representable ? "accurate" : "none";
        out += "    {\"input\": " + hex(x) + ", \"result\": " + hex(e.rounded) +
               ", \"exact_at\": \"" + exact_at + "\"" +
               ", \"status\": " + std::to_string(status) + ", \"flags\": " + list(flags, number) + "}" +
               (i + 1 < inputs.size() ? ",\n" : "\n");
    }
    out += "   ],\n   \"intervals\": [\n";

    const std::vector<Interval> intervals = status_intervals(f);
    for (size_t i = 0; i < intervals.size(); ++i) {
        const Interval& v = intervals[i];
        std::vector<uint32_t> flags;
        for (int level : levels) {
            uint32_t raised = 0;
            for (float x : {v.lo, v.hi}) {
                const Outcome o = run(f, level, x);
                if (o.status_mask != status_mask(v.status)) disagree(f, level, x, "reports another status");
                raised |= o.flags;
            }
            flags.push_back(raised);
        }
        out += "    {\"lo\": " + hex(v.lo) + ", \"hi\": " + hex(v.hi) + ", \"status\": " +
               std::to_string(v.status) + ", \"flags\": " + list(flags, number) + "}" +
               (i + 1 < intervals.size() ? ",\n" : "\n");
    }
    out += "   ],\n   \"exceptions\": " +
           list(f.exceptions, [](const ThresholdException& e) {
               char text[64];
               std::snprintf(text, sizeof text, "%.17g", e.bound);
               return "{\"level\": " + std::to_string(e.level) + ", \"lo\": " + hex(e.lo) + ", \"hi\": " +
                      hex(e.hi) + ", \"bound\": " + text + ", \"reason\": \"" + e.reason + "\"}";
           }) +
           ",\n   \"flag_exceptions\": " +
           list(f.flag_exceptions, [](const FlagException& e) {
               return "{\"level\": " + std::to_string(e.level) + ", \"lo\": " + hex(e.lo) + ", \"hi\": " +
                      hex(e.hi) + ", \"flags\": " + std::to_string(e.flags) + ", \"reason\": \"" + e.reason +
                      "\"}";
           }) +
           "}";
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 || std::string_view(argv[1]) != "--json") {
        std::fprintf(stderr, "usage: %s --json FILE\n", kTool);
        return 2;
    }
    vecmath_set_mode(0);  // the default mode word: IEEE subnormals, every report
    std::string out = "{\"tool\": \"vecmath-describe\", \"functions\": [\n";
    const auto& functions = catalog();
    for (size_t i = 0; i < functions.size(); ++i)
        out += describe(functions[i]) + (i + 1 < functions.size() ? ",\n" : "\n");
    out += "]}\n";
    if (disagreements != 0) return 1;
    FILE* file = std::fopen(argv[2], "w");
    if (file == nullptr || std::fputs(out.c_str(), file) < 0 || std::fclose(file) != 0) {
        std::fprintf(stderr, "%s: cannot write %s\n", kTool, argv[2]);
        return 2;
    }
    return 0;
}
