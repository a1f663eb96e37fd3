// vecmath-ulp: the error of every available function and level of the library, and of the peer
// libraries, in ULP of the correctly rounded single result, over all 2^32 inputs or a sample.
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "measure.h"
#include "pairs.h"

namespace {

using namespace vecmath::tools;

// Program name handed to the parse helpers and bad_argument, and printed before the message when
// the JSON file cannot be written.
constexpr const char* kTool = "vecmath-ulp";

// Holds every command-line choice. parse fills it once, and main, measure_pairs and write_json
// only read it.
struct Options {
    std::vector<const Function*> functions;
    // Levels 0, 1 and 2 (balanced, accurate, fast in the usage text) by default; --level replaces
    // the whole list.
    std::vector<int> levels{0, 1, 2};
    bool exhaustive = false;
    // Count of random patterns added to the sample. It is ignored in exhaustive mode, where
    // write_json records 0 instead.
    uint64_t random = 10000;
    // Zero means unset: parse replaces it after the loop, so an explicit --threads always wins.
    unsigned threads = 0;
    bool peers = true;
    bool flush = false;
    // Options are applied in order, so the last of --pairs and --reference decides: "--reference
    // libm --pairs 100" ends with MPFR, "--pairs 100 --reference libm" with libm.
    Reference reference = Reference::libm_double;
    std::string json;
    // --pairs: the functions of two inputs or two results named (or all) instead.
    bool pairs = false;
    // Random pairs per two-input function; two-result functions use it as their random input count
    // unless --exhaustive is given.
    uint64_t pair_count = 0;
    // Filled through the pointer passed to parse_functions, at the default "all" and again on each
    // --function, so it follows the last selection.
    std::vector<const PairFunction*> pair_functions;
};

void usage() {
    std::puts(
        "usage: vecmath-ulp [--function all|NAME[,NAME...]] [--level all|LEVEL[,LEVEL...]]\n"
        "                   [--sample N | --exhaustive] [--threads N] [--no-peers]\n"
        "                   [--reference libm|mpfr] [--flush] [--json FILE]\n"
        "Measures each available level (balanced 0, accurate 1, fast 2) and the peer libraries:\n"
        "results, reports and the exception flags of every element.\n"
        "--sample N: special values, binade edges, thresholds and N random patterns (fixed seed).\n"
        "--flush: the library under the flush mode (subnormal inputs and results read as zeros),\n"
        "         without peers.\n"
        "--pairs N: the functions of two inputs (all, or those named) over the special pairs and N\n"
        "         random pairs (log-uniform over the finite floats and the hard regions), and\n"
        "         those of two results over N random inputs or, with --exhaustive, all 2^32;\n"
        "         MPFR reference unless --reference libm.\n"
        "Exit status: 0 every level within its bound, 1 a level out of bound, 2 bad arguments.");
}

// Arguments are read left to right and later ones override earlier ones: "--exhaustive --sample
// 500" ends in sample mode with 500 patterns, while "--sample 500 --exhaustive" is exhaustive.
Options parse(int argc, char** argv) {
    Options o;
    // Starts from every function so that a run without --function measures all of them; --function
    // replaces both lists together.
    o.functions = parse_functions(kTool, "all", &o.pair_functions);
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Consumes the following argument by advancing i, so the loop does not read it again as an
        // option. If none is left, it goes to bad_argument.
        auto value = [&]() -> std::string_view {
            if (i + 1 >= argc) bad_argument(kTool, "missing value for option", arg);
            return argv[++i];
        };
        if (arg == "--function") o.functions = parse_functions(kTool, value(), &o.pair_functions);
        else if (arg == "--pairs") o.pairs = true, o.pair_count = parse_count(kTool, arg, value()),
                                   o.reference = Reference::mpfr;
        else if (arg == "--level") o.levels = parse_levels(kTool, value());
        else if (arg == "--sample") o.random = parse_count(kTool, arg, value()), o.exhaustive = false;
        else if (arg == "--exhaustive") o.exhaustive = true;
        else if (arg == "--threads") {
            const uint64_t t = parse_count(kTool, arg, value());
            // argv[i] is already the value here, because value() advanced i.
            if (t == 0 || t > 256) bad_argument(kTool, "thread count out of range", argv[i]);
            o.threads = static_cast<unsigned>(t);
        } else if (arg == "--no-peers") o.peers = false;
        else if (arg == "--flush") o.flush = true, o.peers = false;
        else if (arg == "--reference") {
            const std::string_view r = value();
            if (r == "libm") o.reference = Reference::libm_double;
            else if (r == "mpfr") o.reference = Reference::mpfr;
            else bad_argument(kTool, "unknown reference", r);
        } else if (arg == "--json") o.json = value();
        else if (arg == "--help" || arg == "-h") usage(), std::exit(0);
        else bad_argument(kTool, "unknown option", arg);
    }
    // hardware_concurrency may return 0 when unknown, hence the floor of one thread.
    if (o.threads == 0) o.threads = std::max(1u, std::thread::hardware_concurrency());
    return o;
}

// Every 32-bit pattern, in blocks handed out to the threads as they finish the previous one.
std::vector<Tally> measure_exhaustive(const Measurement& m, unsigned threads) {
    // The run covers kBlocks blocks of kBlock consecutive bit patterns; the division truncates.
    constexpr uint64_t kBlocks = (uint64_t{1} << 32) / Measurement::kBlock;
    // Each fetch_add gives a distinct block index to whichever thread asks next, so no block is
    // measured twice and faster threads simply take more blocks.
    std::atomic<uint64_t> next{0};
    // Each thread writes only its own tally vector, so no locking is needed; the vectors are
    // merged after every join.
    std::vector<std::vector<Tally>> per_thread(threads, m.empty_tallies());
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            // Per-thread workspace, because run_block writes its scratch arrays and report state
            // into it.
            Workspace* work = m.new_workspace();
            std::vector<float> x(Measurement::kBlock);
            for (uint64_t b; (b = next.fetch_add(1)) < kBlocks;) {
                // b is below kBlocks, so b * kBlock stays below 2^32 and fits in uint32_t. With a
                // kBlock of 1024, for example, block 3 covers patterns 3072 to 4095.
                const uint32_t first = static_cast<uint32_t>(b * Measurement::kBlock);
                // bit_cast turns every pattern into a float, so subnormals, infinities and NaNs of
                // every payload are all measured.
                for (uint32_t i = 0; i < Measurement::kBlock; ++i) x[i] = std::bit_cast<float>(first + i);
                m.run_block(x.data(), Measurement::kBlock, *work, per_thread[t]);
            }
            Measurement::delete_workspace(work);
        });
    // per_thread may be read only after all workers have finished.
    for (std::thread& t : pool) t.join();
    std::vector<Tally> total = m.empty_tallies();
    for (const auto& tallies : per_thread)
        for (size_t v = 0; v < total.size(); ++v) total[v].merge(tallies[v]);
    return total;
}

// Runs on the calling thread only, which is why main prints 1 thread outside exhaustive mode.
std::vector<Tally> measure_sample(const Measurement& m, uint64_t random) {
    // The fixed seed makes the sample identical from run to run, so results can be compared.
    const std::vector<float> x = sample_inputs(m.function(), random);
    Workspace* work = m.new_workspace();
    std::vector<Tally> total = m.empty_tallies();
    for (size_t i = 0; i < x.size(); i += Measurement::kBlock) {
        // The last block may be short: with a kBlock of 1024 and 2500 inputs, the blocks hold
        // 1024, 1024 and 452.
        const uint32_t n = static_cast<uint32_t>(std::min<size_t>(Measurement::kBlock, x.size() - i));
        m.run_block(x.data() + i, n, *work, total);
    }
    Measurement::delete_workspace(work);
    return total;
}

// Peers get "-", exact functions "exact", and level 2 a relative bound. Any other level shows
// error_bound at NaN, where every interval comparison is false, so the level's default bound comes
// back.
std::string bound_text(const Function& f, int level) {
    if (level < 0) return "-";
    if (f.exact) return "exact";
    char text[32];
    if (level == 2) std::snprintf(text, sizeof text, "rel 2^-11");
    else std::snprintf(text, sizeof text, "%.1f ulp", error_bound(f, level, NAN));
    // A star: the level has its own bound on an interval (listed in the JSON and the report).
    for (const ThresholdException& e : f.exceptions)
        if (e.level == level) return std::string(text) + "*";
    return text;
}

void print_row(const Function& f, const Variant& v, const Tally& t) {
    // Stays "-" when max_ulp is 0, that is, when no measured result differed from the reference.
    char worst[64] = "-";
    if (t.max_ulp > 0.0) std::snprintf(worst, sizeof worst, "%.9g (0x%08X)", t.worst_ulp_input,
                                       std::bit_cast<uint32_t>(t.worst_ulp_input));
    // Peers (level < 0) get no verdict: they are measured for comparison and never affect the exit
    // status.
    const char* verdict = v.level < 0 ? "" : (t.passes() ? "pass" : "FAIL");
    std::printf("%-9s %-17s %12llu %10.3f  %-28s %10.3g %8llu %8llu %8llu %8llu  %-9s %s\n", f.name,
                v.label.c_str(), static_cast<unsigned long long>(t.inputs), t.max_ulp, worst,
                t.max_relative, static_cast<unsigned long long>(t.special_mismatches),
                static_cast<unsigned long long>(t.status_mismatches),
                static_cast<unsigned long long>(t.stride_mismatches),
                static_cast<unsigned long long>(t.flag_mismatches), bound_text(f, v.level).c_str(), verdict);
    if (t.special_mismatches != 0)
        std::printf("          first special-value mismatch: f(%a) = %a, expected %a\n", t.special_mismatch_input,
                    t.special_mismatch_result, t.special_mismatch_expected);
    if (t.status_mismatches != 0)
        std::printf("          first status mismatch: input %a reported %d, expected %d\n", t.status_mismatch_input,
                    t.status_mismatch_got, t.status_mismatch_expected);
    if (t.stride_mismatches != 0)
        std::printf("          first strided/unit-stride difference at input %a\n", t.stride_mismatch_input);
    if (t.flag_mismatches != 0)
        std::printf("          first flag mismatch: input %a (0x%08X) raised 0x%02X, required 0x%02X, allowed 0x%02X\n",
                    t.flag_mismatch_input, std::bit_cast<uint32_t>(t.flag_mismatch_input), t.flag_mismatch_raised,
                    t.flag_mismatch_rule.required, t.flag_mismatch_rule.allowed);
    // max_excess is error divided by bound, so a value above 1 is out of bound; 1.5 ulp against a
    // 1.0 ulp bound gives 1.5.
    if (v.level >= 0 && t.max_excess > 1.0)
        std::printf("          beyond the bound by a factor %.3g at input %a\n", t.max_excess, t.worst_excess_input);
}

// JSON numbers cannot be NaN or infinite; those are written as strings.
void json_number(FILE* out, double v) {
    // %.17g prints enough digits for any double to read back exactly.
    if (std::isfinite(v)) std::fprintf(out, "%.17g", v);
    else std::fprintf(out, "\"%s\"", std::isnan(v) ? "nan" : (v > 0 ? "inf" : "-inf"));
}
// Writes the value and then its bits as a hex string, so the JSON keeps NaN payloads and the sign
// of zero. The trailing ", " lets the caller write the next key directly.
void json_float(FILE* out, const char* key, float v) {
    std::fprintf(out, "\"%s\": ", key);
    json_number(out, v);
    std::fprintf(out, ", \"%s_bits\": \"0x%08X\", ", key, std::bit_cast<uint32_t>(v));
}

std::string utc_now() {
    char text[32];
    const std::time_t now = std::time(nullptr);
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M UTC", std::gmtime(&now));
    return text;
}

// One function's variants and their tallies, index for index, kept for the JSON report.
struct Measured {
    const Function* f;
    std::vector<Variant> variants;
    std::vector<Tally> tallies;
};

// Returns false if the file cannot be opened or closed. Commas are written only between elements,
// by testing the index, so the output stays valid JSON.
bool write_json(const std::string& path, const Options& o, const std::vector<Measured>& results,
                const std::vector<std::string>& unavailable) {
    FILE* out = std::fopen(path.c_str(), "w");
    if (out == nullptr) return false;
    // In exhaustive mode "random" is written as 0, since the sample size does not apply.
    std::fprintf(out, "{\"tool\": \"vecmath-ulp\", \"mode\": \"%s\", \"random\": %llu, \"reference\": \"%s\",\n",
                 o.exhaustive ? "exhaustive" : "sample", static_cast<unsigned long long>(o.exhaustive ? 0 : o.random),
                 o.reference == Reference::mpfr ? "mpfr" : "libm-double");
    std::fprintf(out, " \"subnormals\": \"%s\",\n", o.flush ? "flushed" : "ieee");
    std::fprintf(out, " \"date\": \"%s\", \"cpu\": \"%s\", \"compiler\": \"%s\",\n \"unavailable\": [",
                 utc_now().c_str(), cpu_model().c_str(), compiler_version().c_str());
    for (size_t i = 0; i < unavailable.size(); ++i) std::fprintf(out, "%s\"%s\"", i ? ", " : "", unavailable[i].c_str());
    std::fprintf(out, "],\n \"functions\": [\n");
    for (size_t i = 0; i < results.size(); ++i) {
        const Measured& m = results[i];
        std::fprintf(out, "  {\"name\": \"%s\", \"record\": %d, \"exact\": %s, \"exceptions\": [", m.f->name,
                     m.f->record, m.f->exact ? "true" : "false");
        for (size_t e = 0; e < m.f->exceptions.size(); ++e) {
            const ThresholdException& x = m.f->exceptions[e];
            std::fprintf(out, "%s{\"level\": %d, \"lo\": %.9g, \"hi\": %.9g, \"bound\": %.9g, \"reason\": \"%s\"}",
                         e ? ", " : "", x.level, x.lo, x.hi, x.bound, x.reason);
        }
        std::fprintf(out, "],\n   \"variants\": [\n");
        for (size_t v = 0; v < m.variants.size(); ++v) {
            const Variant& var = m.variants[v];
            const Tally& t = m.tallies[v];
            std::fprintf(out, "    {\"label\": \"%s\", \"level\": %d, \"inputs\": %llu, \"max_ulp\": ", var.label.c_str(),
                         var.level, static_cast<unsigned long long>(t.inputs));
            json_number(out, t.max_ulp);
            std::fprintf(out, ", ");
            json_float(out, "worst_input", t.worst_ulp_input);
            json_float(out, "worst_result", t.worst_ulp_result);
            std::fprintf(out, "\"worst_exact\": ");
            json_number(out, t.worst_ulp_exact);
            std::fprintf(out, ", \"max_relative\": ");
            json_number(out, t.max_relative);
            std::fprintf(out, ", \"max_excess\": ");
            json_number(out, t.max_excess);
            std::fprintf(out, ", \"bound\": \"%s\", \"special_mismatches\": %llu, \"status_mismatches\": %llu, "
                              "\"stride_mismatches\": %llu, \"flag_mismatches\": %llu, \"passes\": %s,\n     \"bins\": [",
                         bound_text(*m.f, var.level).c_str(), static_cast<unsigned long long>(t.special_mismatches),
                         static_cast<unsigned long long>(t.status_mismatches),
                         static_cast<unsigned long long>(t.stride_mismatches),
                         static_cast<unsigned long long>(t.flag_mismatches),
                         var.level < 0 ? "null" : (t.passes() ? "true" : "false"));
            // One maximum per bin of bin_max_ulp, which tally_results indexes by the input bits
            // above the mantissa (sign and exponent).
            for (int b = 0; b < kBins; ++b) std::fprintf(out, "%s%.4g", b ? "," : "", t.bin_max_ulp[b]);
            std::fprintf(out, "]}%s\n", v + 1 < m.variants.size() ? "," : "");
        }
        std::fprintf(out, "  ]}%s\n", i + 1 < results.size() ? "," : "");
    }
    std::fprintf(out, " ]\n}\n");
    // fclose is checked because buffered write errors may show up only when the file is closed.
    return std::fclose(out) == 0;
}

}  // namespace

// The functions of two inputs or two results (--pairs).
int measure_pairs(const Options& o) {
    std::printf("pairs: %llu random pairs (two results: %s), %s reference, %u thread(s), %s\n",
                static_cast<unsigned long long>(o.pair_count),
                o.exhaustive ? "every input" : "as many random inputs",
                o.reference == Reference::mpfr ? "MPFR" : "glibc double", o.threads, cpu_model().c_str());
    std::printf("%-9s %-17s %12s %10s  %-32s %10s %8s %8s %8s %8s  %s\n", "function", "variant", "inputs",
                "max ulp", "worst input", "max rel", "special", "status", "stride", "flags", "result");
    bool all_pass = true;
    for (const PairFunction* f : o.pair_functions) {
        // Built anew for each function, so the change below affects only the function in hand.
        PairOptions p{o.levels, o.pair_count, o.threads, o.reference, o.peers};
        // The usage text ties --exhaustive for two-result functions to all 2^32 inputs; here that
        // is asked for with a pair count of 0.
        if (f->shape == Shape::two_results && o.exhaustive) p.pairs = 0;
        // The call comes before &&, so every function is measured even after one has failed.
        all_pass = measure_pair_function(*f, p) && all_pass;
    }
    std::printf("%s\n", all_pass ? "every measured level is within its bound"
                                 : "FAILED: a level exceeds its bound or mismatches");
    return all_pass ? 0 : 1;
}

int main(int argc, char** argv) {
    const Options o = parse(argc, argv);
    // The pairs path ignores --flush and --json.
    if (o.pairs) return measure_pairs(o);
    std::printf("%s mode, %s reference, %s subnormals, %u thread(s), %s\n",
                o.exhaustive ? "exhaustive (2^32 inputs)" : "sample", o.reference == Reference::mpfr ? "MPFR" : "glibc double",
                o.flush ? "flushed" : "IEEE", o.exhaustive ? o.threads : 1u, cpu_model().c_str());
    std::printf("%-9s %-17s %12s %10s  %-28s %10s %8s %8s %8s %8s  %-9s %s\n", "function", "variant", "inputs",
                "max ulp", "worst input", "max rel", "special", "status", "stride", "flags", "bound", "result");
    std::vector<Measured> results;
    std::vector<std::string> unavailable;
    bool all_pass = true;
    for (const Function* f : o.functions) {
        const Measurement m(*f, o.levels, o.peers, o.reference, o.flush);
        // The constructor puts levels before peers, so a peer in first place means no level of
        // this function is available.
        if (m.variants().empty() || m.variants().front().level < 0) {
            std::printf("%-9s (not in this build)\n", f->name);
            unavailable.push_back(f->name);
            continue;
        }
        std::vector<Tally> tallies = o.exhaustive ? measure_exhaustive(m, o.threads) : measure_sample(m, o.random);
        // Copies results into variants whose kernels match an earlier one (same_as); run_block
        // skips those variants.
        m.finish(tallies);
        for (size_t v = 0; v < tallies.size(); ++v) {
            print_row(*f, m.variants()[v], tallies[v]);
            // Only levels decide the exit status; peers are excluded.
            if (m.variants()[v].level >= 0) all_pass = all_pass && tallies[v].passes();
        }
        // Flushed after each function, so rows appear as soon as they are done, even when stdout
        // is a pipe.
        std::fflush(stdout);
        results.push_back({f, m.variants(), std::move(tallies)});
    }
    // The JSON is written once, after every function. Failing to write it returns 2, the same
    // status as bad arguments.
    if (!o.json.empty() && !write_json(o.json, o, results, unavailable)) {
        std::fprintf(stderr, "%s: cannot write '%s'\n", kTool, o.json.c_str());
        return 2;
    }
    std::printf("%s\n", all_pass ? "every measured level is within its bound"
                                 : "FAILED: a level exceeds its bound or mismatches");
    return all_pass ? 0 : 1;
}
