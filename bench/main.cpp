// vecmath-bench: throughput of every available function and level of the library, next to the
// peer libraries, a scalar libm loop, the compiler's own loop where it has one, and a plain copy
// of the same bytes, on the same arrays in the same run.
#include <x86intrin.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "catalog/catalog.h"
#include "loops.h"

namespace {

using namespace vecmath::tools;
using vecmath::bench::Loop;

constexpr const char* kTool = "vecmath-bench";

struct Options {
    std::vector<const Function*> functions;
    std::vector<const PairFunction*> pair_functions;  // two inputs or two results
    std::vector<int> levels{0, 1, 2};
    std::vector<uint64_t> sizes{1024, 16u << 20};
    uint64_t repeats = 9;
    double sample_ns = 1e6;  // each timed sample lasts about this long
    bool every_input_set = true;  // also the 1% special variant and the further domains
    std::string json;
};

void usage() {
    std::puts(
        "usage: vecmath-bench [--function all|NAME[,NAME...]] [--level all|LEVEL[,LEVEL...]]\n"
        "                     [--sizes N[,N...]] [--repeats N] [--quick] [--json FILE]\n"
        "Default sizes 1024 and 16777216 elements, 9 repeats (rounds) of samples of about 1 ms,\n"
        "uniform inputs, a variant with 1% special values and the function's further domains\n"
        "(\"wide\": arguments that take another path). --quick: 1024 elements, 61 rounds of 1 ms\n"
        "samples, uniform inputs only. Ratios are medians of the ratios within each round, with\n"
        "their quartiles over the rounds as the spread.");
}

Options parse(int argc, char** argv) {
    Options o;
    o.functions = parse_functions(kTool, "all", &o.pair_functions);
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        auto value = [&]() -> std::string_view {
            if (i + 1 >= argc) bad_argument(kTool, "missing value for option", arg);
            return argv[++i];
        };
        if (arg == "--function") o.functions = parse_functions(kTool, value(), &o.pair_functions);
        else if (arg == "--level") o.levels = parse_levels(kTool, value());
        else if (arg == "--sizes") {
            o.sizes.clear();
            std::string_view list = value();
            while (true) {
                const size_t comma = list.find(',');
                const uint64_t n = parse_count(kTool, arg, list.substr(0, comma));
                if (n < 8 || n > (uint64_t{1} << 28)) bad_argument(kTool, "size out of range [8, 2^28]", list.substr(0, comma));
                o.sizes.push_back(n);
                if (comma == std::string_view::npos) break;
                list.remove_prefix(comma + 1);
            }
        } else if (arg == "--repeats") {
            const std::string_view text = value();
            o.repeats = parse_count(kTool, arg, text);
            if (o.repeats == 0 || o.repeats > 1000) bad_argument(kTool, "repeat count out of range", text);
        } else if (arg == "--quick") o.sizes = {1024}, o.repeats = 61, o.every_input_set = false;
        else if (arg == "--json") o.json = value();
        else if (arg == "--help" || arg == "-h") usage(), std::exit(0);
        else bad_argument(kTool, "unknown option", arg);
    }
    return o;
}

// ---- Inputs -------------------------------------------------------------------------------------

// Uniform over a domain of the function (linear, or uniform in the exponent), from a fixed seed
// (the function's record); with `special_fraction`, that share of the elements replaced by special
// values.
std::vector<float> make_inputs(int record, const Domain& d, size_t n, double special_fraction) {
    std::mt19937_64 generator(0x5EEDu + record);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<float> x(n);
    for (float& v : x) {
        double magnitude;
        if (d.log_scale) {
            const double lo = std::log2(d.lo), hi = std::log2(d.hi);
            magnitude = std::exp2(lo + (hi - lo) * unit(generator));
        } else {
            magnitude = d.lo + (static_cast<double>(d.hi) - d.lo) * unit(generator);
        }
        v = static_cast<float>(d.signed_values && unit(generator) < 0.5 ? -magnitude : magnitude);
    }
    if (special_fraction > 0.0) {
        const std::vector<float> specials = special_inputs();
        const size_t count = static_cast<size_t>(special_fraction * n);
        for (size_t k = 0; k < count; ++k) x[generator() % n] = specials[generator() % specials.size()];
    }
    return x;
}

// ---- Timing -------------------------------------------------------------------------------------

// One way of computing the array: a library level, a peer, or a comparison loop.
struct Candidate {
    std::string label;
    std::string kind;  // vecmath, peer, compiler, scalar, copy
    int level = -1;
    int stride = 1;
    double claimed_ulp = -1.0;  // accuracy class of a peer; < 0: not a peer
    std::function<void(uint32_t n, const float* a, float* r)> run;
};

struct Timing {
    double ns_per_call, tsc_per_call;
};

// The value at fraction q of the sorted values (0.5: the median, 0.25 and 0.75: the quartiles).
double quantile(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    return v[static_cast<size_t>(q * static_cast<double>(v.size() - 1) + 0.5)];
}
double median(const std::vector<double>& v) { return quantile(v, 0.5); }

// A ratio of two candidates: the median of the ratios within each round, and its quartiles over the
// rounds, the spread a rerun can be expected to land in.
struct Spread {
    double median, low, high;
};

struct Measured {
    const char* name;
    uint64_t size;
    const char* inputs;
    std::vector<Candidate> candidates;
    std::vector<double> elements_per_ns, tsc_per_element;
    std::vector<std::vector<double>> ns;  // per candidate, per round: nanoseconds per call

    Spread ratio(size_t c, size_t to) const {
        std::vector<double> per_round;
        for (size_t k = 0; k < ns[c].size(); ++k) per_round.push_back(ns[to][k] / ns[c][k]);
        return {median(per_round), quantile(per_round, 0.25), quantile(per_round, 0.75)};
    }
};

// One array to time every candidate on: a function's candidates over one input set and size.
struct Task {
    const char* name;
    std::vector<Candidate> candidates;
    std::vector<float> a;  // room for the strided walk over 2n elements; unit stride uses the first n
    uint64_t n;
    const char* inputs;
};

// Every candidate of every task of a batch is timed once per round, round after round, so that a
// disturbance from other processes touches all of them alike, and the rounds of one function are
// spread over the whole batch (on a machine shared with others, the load of a sibling hardware
// thread changes over seconds, and it slows some instruction mixes more than others). Ratios are
// taken within a round, between samples a few milliseconds apart; each sample repeats the call
// enough times to last about `sample_ns`. Throughputs are medians over the rounds, ratios medians
// of the rounds' ratios.
std::vector<Measured> time_batch(std::vector<Task>& tasks, std::vector<float>& r, uint64_t repeats,
                                 double sample_ns) {
    using clock = std::chrono::steady_clock;
    std::vector<std::vector<uint64_t>> calls(tasks.size());
    std::vector<std::vector<std::vector<double>>> ns(tasks.size()), ticks(tasks.size());
    for (size_t t = 0; t < tasks.size(); ++t) {
        Task& task = tasks[t];
        for (Candidate& c : task.candidates) {
            const auto start = clock::now();
            c.run(static_cast<uint32_t>(task.n), task.a.data(), r.data());  // also warms the code
            const double once = std::chrono::duration<double, std::nano>(clock::now() - start).count();
            calls[t].push_back(std::max<uint64_t>(1, static_cast<uint64_t>(sample_ns / std::max(once, 1.0))));
        }
        ns[t].resize(task.candidates.size());
        ticks[t].resize(task.candidates.size());
    }
    for (uint64_t round = 0; round < repeats; ++round)
        for (size_t t = 0; t < tasks.size(); ++t) {
            const Task& task = tasks[t];
            const uint32_t count = static_cast<uint32_t>(task.n);
            for (size_t c = 0; c < task.candidates.size(); ++c) {
                const auto start = clock::now();
                const uint64_t tsc0 = __rdtsc();
                for (uint64_t k = 0; k < calls[t][c]; ++k) task.candidates[c].run(count, task.a.data(), r.data());
                const uint64_t tsc1 = __rdtsc();
                const double elapsed = std::chrono::duration<double, std::nano>(clock::now() - start).count();
                ns[t][c].push_back(elapsed / calls[t][c]);
                ticks[t][c].push_back(static_cast<double>(tsc1 - tsc0) / calls[t][c]);
            }
        }
    std::vector<Measured> measured;
    for (size_t t = 0; t < tasks.size(); ++t) {
        Task& task = tasks[t];
        Measured m{task.name, task.n, task.inputs, std::move(task.candidates), {}, {}, std::move(ns[t])};
        for (size_t c = 0; c < m.candidates.size(); ++c) {
            m.elements_per_ns.push_back(static_cast<double>(task.n) / median(m.ns[c]));
            m.tsc_per_element.push_back(median(ticks[t][c]) / static_cast<double>(task.n));
        }
        measured.push_back(std::move(m));
    }
    return measured;
}

std::vector<Candidate> candidates_for(const Function& f, const std::vector<int>& levels,
                                      const std::vector<Peer>& peers) {
    std::vector<Candidate> c;
    for (int level : levels) {
        if (!available(f, level)) continue;
        const UnitKernel unit = unit_kernel(f, level);
        const StridedKernel strided = strided_kernel(f, level);
        c.push_back({std::string("vecmath-") + level_name(level), "vecmath", level, 1, -1.0,
                     [unit](uint32_t n, const float* a, float* r) { unit(n, a, r); }});
        c.push_back({std::string("vecmath-") + level_name(level), "vecmath", level, 2, -1.0,
                     [strided](uint32_t n, const float* a, float* r) {
                         strided(static_cast<int32_t>(n), a, 2, r, 2);
                     }});
    }
    if (c.empty()) return c;
    for (const Peer& p : peers)
        c.push_back({p.symbol->label, "peer", -1, 1, p.symbol->claimed_ulp,
                     [p, &f](uint32_t n, const float* a, float* r) { run_peer(p, f.scalar, n, a, r); }});
    // The compiler's loop computes 1/x and sqrt with one rounding, 1/sqrt(x) with two.
    if (const Loop loop = vecmath::bench::compiler_loop(f.name))
        c.push_back({"compiler-O3", "compiler", -1, 1, std::string_view(f.name) == "invsqrt" ? 1.5 : 0.5,
                     [loop](uint32_t n, const float* a, float* r) { loop(n, a, r); }});
    if (const Loop loop = vecmath::bench::scalar_loop(f.name))
        c.push_back({"scalar-libm", "scalar", -1, 1, -1.0, [loop](uint32_t n, const float* a, float* r) { loop(n, a, r); }});
    c.push_back({"copy", "copy", -1, 1, -1.0,
                 [](uint32_t n, const float* a, float* r) { std::memcpy(r, a, n * sizeof(float)); }});
    // The strided calls touch every other element: the same bytes as a copy of 2n elements.
    c.push_back({"copy", "copy", -1, 2, -1.0,
                 [](uint32_t n, const float* a, float* r) { std::memcpy(r, a, 2 * size_t{n} * sizeof(float)); }});
    return c;
}

using PeerTwoInputs = __m256 (*)(__m256, __m256);
struct SineCosine8 {
    __m256 s, c;
};
using SleefSinCos = SineCosine8 (*)(__m256);
// The vector ABI passes the eight pointers of each result as two vectors of four.
using LibmvecSinCos = void (*)(__m256, __m256i, __m256i, __m256i, __m256i);

// Eight lanes at a time through a peer of two inputs or two results, the scalar libm function for
// the last n % 8 elements, as a user would call it.
void run_pair_peer(const PairFunction& f, const PeerSymbol& p, void* symbol, uint32_t n, const float* a,
                   float* r) {
    const float* b = a + 2 * size_t{n};
    float* c = r + 2 * size_t{n};
    uint32_t i = 0;
    if (f.shape == Shape::two_inputs) {
        const auto peer = reinterpret_cast<PeerTwoInputs>(symbol);
        for (; i + 8 <= n; i += 8) _mm256_storeu_ps(r + i, peer(_mm256_loadu_ps(a + i), _mm256_loadu_ps(b + i)));
        for (; i < n; ++i) r[i] = f.scalar(a[i], b[i]);
        return;
    }
    const bool sleef = std::string_view(p.label).rfind("sleef", 0) == 0;
    for (; i + 8 <= n; i += 8) {
        if (sleef) {
            const SineCosine8 v = reinterpret_cast<SleefSinCos>(symbol)(_mm256_loadu_ps(a + i));
            _mm256_storeu_ps(r + i, v.s), _mm256_storeu_ps(c + i, v.c);
        } else {
            const __m256i step = _mm256_setr_epi64x(0, 4, 8, 12);
            const __m256i s0 = _mm256_add_epi64(_mm256_set1_epi64x(reinterpret_cast<int64_t>(r + i)), step);
            const __m256i c0 = _mm256_add_epi64(_mm256_set1_epi64x(reinterpret_cast<int64_t>(c + i)), step);
            const __m256i sixteen = _mm256_set1_epi64x(16);
            reinterpret_cast<LibmvecSinCos>(symbol)(_mm256_loadu_ps(a + i), s0, _mm256_add_epi64(s0, sixteen), c0,
                                                    _mm256_add_epi64(c0, sixteen));
        }
    }
    for (; i < n; ++i) r[i] = f.scalar(a[i], 0), c[i] = f.scalar_b(a[i]);
}

std::vector<Candidate> pair_candidates_for(const PairFunction& f, const std::vector<int>& levels) {
    std::vector<Candidate> c;
    for (int level : levels) {
        if (!available(f, level)) continue;
        const PairUnitKernel unit = unit_kernel(f, level);
        const PairStridedKernel strided = strided_kernel(f, level);
        const bool two_inputs = f.shape == Shape::two_inputs;
        c.push_back({std::string("vecmath-") + level_name(level), "vecmath", level, 1, -1.0,
                     [unit, two_inputs](uint32_t n, const float* a, float* r) {
                         const size_t far = 2 * size_t{n};
                         if (two_inputs) unit(n, a, const_cast<float*>(a + far), r);
                         else unit(n, a, r, r + far);
                     }});
        c.push_back({std::string("vecmath-") + level_name(level), "vecmath", level, 2, -1.0,
                     [strided, two_inputs](uint32_t n, const float* a, float* r) {
                         const size_t far = 2 * size_t{n};
                         const int32_t m = static_cast<int32_t>(n);
                         if (two_inputs) strided(m, a, 2, const_cast<float*>(a + far), 2, r, 2);
                         else strided(m, a, 2, r, 2, r + far, 2);
                     }});
        // sincos against the library's sine and cosine of the same level called one after the other.
        if (!two_inputs) {
            const UnitKernel sine = unit_kernel(*find_function("sin"), level);
            const UnitKernel cosine = unit_kernel(*find_function("cos"), level);
            c.push_back({std::string("sin+cos-") + level_name(level), "separate", level, 1, -1.0,
                         [sine, cosine](uint32_t n, const float* a, float* r) {
                             sine(n, a, r);
                             cosine(n, a, r + 2 * size_t{n});
                         }});
        }
    }
    if (c.empty()) return c;
    for (const PeerSymbol& p : f.peers)
        if (void* symbol = load_peer_symbol(p))
            c.push_back({p.label, "peer", -1, 1, p.claimed_ulp, [&f, &p, symbol](uint32_t n, const float* a, float* r) {
                             run_pair_peer(f, p, symbol, n, a, r);
                         }});
    c.push_back({"scalar-libm", "scalar", -1, 1, -1.0, [&f](uint32_t n, const float* a, float* r) {
                     const size_t far = 2 * size_t{n};
                     for (uint32_t i = 0; i < n; ++i) {
                         if (f.shape == Shape::two_inputs) r[i] = f.scalar(a[i], a[far + i]);
                         else r[i] = f.scalar(a[i], 0), r[far + i] = f.scalar_b(a[i]);
                     }
                 }});
    c.push_back({"copy", "copy", -1, 1, -1.0,
                 [](uint32_t n, const float* a, float* r) { std::memcpy(r, a, n * sizeof(float)); }});
    c.push_back({"copy", "copy", -1, 2, -1.0,
                 [](uint32_t n, const float* a, float* r) { std::memcpy(r, a, 2 * size_t{n} * sizeof(float)); }});
    return c;
}

// The accuracy class a level is compared within: peers documented to 1 ULP for accurate, to
// 4 ULP for balanced, any peer for fast (whose 2^-11 relative bound every peer meets).
double class_bound(int level) { return level == 1 ? 1.0 : level == 0 ? 4.0 : 1e9; }

struct Ratio {
    const Measured* m;
    size_t candidate;
    int best_peer;  // index, or -1 without a peer in the class
    Spread vs_peer, vs_copy;
};

std::vector<Ratio> ratios_of(const Measured& m) {
    std::vector<Ratio> ratios;
    for (size_t c = 0; c < m.candidates.size(); ++c) {
        const Candidate& v = m.candidates[c];
        if (v.kind != "vecmath") continue;
        int best = -1, copy = -1;
        for (size_t p = 0; p < m.candidates.size(); ++p) {
            const Candidate& q = m.candidates[p];
            if (q.kind == "copy" && q.stride == v.stride) copy = static_cast<int>(p);
            if (q.claimed_ulp >= 0.0 && q.claimed_ulp <= class_bound(v.level) &&
                (best < 0 || m.elements_per_ns[p] > m.elements_per_ns[best]))
                best = static_cast<int>(p);
        }
        ratios.push_back({&m, c, best, best < 0 ? Spread{} : m.ratio(c, static_cast<size_t>(best)),
                          m.ratio(c, static_cast<size_t>(copy))});
    }
    return ratios;
}

std::string spread_text(const Spread& s) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f-%.2f", s.low, s.high);
    return text;
}

void print(const Measured& m) {
    for (size_t c = 0; c < m.candidates.size(); ++c) {
        const Candidate& v = m.candidates[c];
        std::printf("%-9s %-17s %6d %9llu %-8s %9.3f %9.2f", m.name, v.label.c_str(), v.stride,
                    static_cast<unsigned long long>(m.size), m.inputs, m.elements_per_ns[c], m.tsc_per_element[c]);
        for (const Ratio& r : ratios_of(m))
            if (r.candidate == c) {
                if (r.best_peer >= 0)
                    std::printf("  %6.2fx %-12s %11s", r.vs_peer.median, m.candidates[r.best_peer].label.c_str(),
                                spread_text(r.vs_peer).c_str());
                else
                    std::printf("  %7s %-12s %11s", "-", "(no peer)", "");
                std::printf(" %6.2f", r.vs_copy.median);
            }
        std::printf("\n");
    }
}

std::string utc_now() {
    char text[32];
    const std::time_t now = std::time(nullptr);
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M UTC", std::gmtime(&now));
    return text;
}

// TSC ticks per nanosecond, from a 50 ms interval of the steady clock.
double tsc_per_ns() {
    const auto start = std::chrono::steady_clock::now();
    const uint64_t t0 = __rdtsc();
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(50)) {
    }
    const uint64_t t1 = __rdtsc();
    return static_cast<double>(t1 - t0) /
           std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
}

bool write_json(const std::string& path, const Options& o, const std::vector<Measured>& all, double tsc_rate) {
    FILE* out = std::fopen(path.c_str(), "w");
    if (out == nullptr) return false;
    std::fprintf(out,
                 "{\"tool\": \"vecmath-bench\", \"date\": \"%s\", \"cpu\": \"%s\", \"compiler\": \"%s\",\n"
                 " \"repeats\": %llu, \"sample_ns\": %.0f, \"counter\": \"rdtsc: time-stamp counter ticks at a constant %.3f GHz, "
                 "not core clock cycles\",\n \"results\": [\n",
                 utc_now().c_str(), cpu_model().c_str(), compiler_version().c_str(),
                 static_cast<unsigned long long>(o.repeats), o.sample_ns, tsc_rate);
    bool first = true;
    for (const Measured& m : all) {
        const std::vector<Ratio> ratios = ratios_of(m);
        for (size_t c = 0; c < m.candidates.size(); ++c) {
            const Candidate& v = m.candidates[c];
            std::fprintf(out,
                         "%s  {\"function\": \"%s\", \"variant\": \"%s\", \"kind\": \"%s\", \"level\": %d, "
                         "\"stride\": %d, \"size\": %llu, \"inputs\": \"%s\", \"elements_per_ns\": %.5g, "
                         "\"tsc_per_element\": %.5g, \"claimed_ulp\": %.3g",
                         first ? "" : ",\n", m.name, v.label.c_str(), v.kind.c_str(), v.level, v.stride,
                         static_cast<unsigned long long>(m.size), m.inputs, m.elements_per_ns[c],
                         m.tsc_per_element[c], v.claimed_ulp);
            first = false;
            for (const Ratio& r : ratios)
                if (r.candidate == c) {
                    if (r.best_peer >= 0)
                        std::fprintf(out,
                                     ", \"best_peer\": \"%s\", \"vs_best_peer\": %.4g, "
                                     "\"vs_best_peer_quartiles\": [%.4g, %.4g]",
                                     m.candidates[r.best_peer].label.c_str(), r.vs_peer.median, r.vs_peer.low,
                                     r.vs_peer.high);
                    std::fprintf(out, ", \"vs_copy\": %.4g, \"vs_copy_quartiles\": [%.4g, %.4g]",
                                 r.vs_copy.median, r.vs_copy.low, r.vs_copy.high);
                }
            std::fprintf(out, "}");
        }
    }
    std::fprintf(out, "\n ]\n}\n");
    return std::fclose(out) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    const Options o = parse(argc, argv);
    const double tsc_rate = tsc_per_ns();
    std::printf("medians of %llu rounds of %.1f ms samples; tsc/el counts time-stamp counter ticks (%.3f GHz, constant rate), "
                "not core cycles\n",
                static_cast<unsigned long long>(o.repeats), o.sample_ns / 1e6, tsc_rate);
    std::printf("%-9s %-17s %6s %9s %-8s %9s %9s  %7s %-12s %11s %6s\n", "function", "variant", "stride", "size",
                "inputs", "el/ns", "tsc/el", "vs peer", "best peer", "(quartiles)", "vs copy");
    std::vector<Measured> all;
    const uint64_t largest = *std::max_element(o.sizes.begin(), o.sizes.end());
    std::vector<float> r(4 * largest);
    // Tasks are timed in batches of up to 2^24 input floats (64 MB): every function at once at the
    // small sizes, one array at a time at the memory-bound ones.
    constexpr uint64_t kBatchFloats = uint64_t{1} << 24;
    std::vector<Task> batch;
    uint64_t batch_floats = 0;
    const auto run_batch = [&] {
        for (Measured& m : time_batch(batch, r, o.repeats, o.sample_ns)) {
            all.push_back(std::move(m));
            print(all.back());
        }
        std::fflush(stdout);
        batch.clear();
        batch_floats = 0;
    };
    for (const Function* f : o.functions) {
        const std::vector<Peer> peers = load_peers(*f);
        const std::vector<Candidate> candidates = candidates_for(*f, o.levels, peers);
        if (candidates.empty()) {
            std::printf("%-9s (not in this build)\n", f->name);
            continue;
        }
        // The main domain, with 1% special values too; then the function's further domains.
        const auto measure = [&](const Domain& d, double special, const char* inputs) {
            for (uint64_t n : o.sizes) {
                if (batch_floats + 2 * n > kBatchFloats && !batch.empty()) run_batch();
                batch.push_back({f->name, candidates, make_inputs(f->record, d, 2 * n, special), n, inputs});
                batch_floats += 2 * n;
            }
        };
        measure(f->domain, 0.0, "uniform");
        if (!o.every_input_set) continue;
        measure(f->domain, 0.01, "1%special");
        for (const NamedDomain& d : f->more_domains) measure(d.domain, 0.0, d.name);
    }
    // The functions of two inputs (x in a[0, 2n), y in a[2n, 4n)) and of two results (the second
    // results in r[2n, 4n)), at the cache-resident sizes.
    for (const PairFunction* f : o.pair_functions) {
        const std::vector<Candidate> candidates = pair_candidates_for(*f, o.levels);
        if (candidates.empty()) {
            std::printf("%-9s (not in this build)\n", f->name);
            continue;
        }
        for (uint64_t n : o.sizes) {
            if (n > kBatchFloats / 8) continue;
            if (batch_floats + 4 * n > kBatchFloats && !batch.empty()) run_batch();
            std::vector<float> a = make_inputs(f->record, f->domain, 2 * n, 0.0);
            if (f->shape == Shape::two_inputs) {
                const std::vector<float> b = make_inputs(f->record + 1, f->domain_b, 2 * n, 0.0);
                a.insert(a.end(), b.begin(), b.end());
            } else {
                a.resize(4 * n);
            }
            batch.push_back({f->name, candidates, std::move(a), n, "uniform"});
            batch_floats += 4 * n;
        }
    }
    if (!batch.empty()) run_batch();
    if (!o.json.empty() && !write_json(o.json, o, all, tsc_rate)) {
        std::fprintf(stderr, "%s: cannot write '%s'\n", kTool, o.json.c_str());
        return 2;
    }
    return 0;
}
