// libFuzzer target over every available function and level. The fuzz bytes choose the function,
// the form (unit stride or strided, out of place or in place), the count, the strides, where
// the arrays lie, the mode word, the caller's MXCSR and x87 control word, what the report
// handler does, and the inputs. Each call is checked against a reference call of the unit-stride
// kernel on a contiguous copy of the walked inputs, made with the default caller setting:
//   - the walked results equal the reference results bit for bit;
//   - the reports are the same (status, element number, index, input value, and the result the
//     handler finds), and so are the status bits and the exception flags the call adds;
//   - nothing outside the walked elements is written, the inputs are not changed;
//   - the caller's control bits and x87 control word come back;
//   - no fault, no trap and no sanitizer report.
// A handler that rewrites the control state in the middle of the call must change nothing of it.
// Any finding aborts, and libFuzzer keeps the input.
//
// Layout of the fuzz bytes (missing bytes read as zero; the inputs repeat the bytes left):
//   0      function and level: index into the list of available kernels
//   1      bits 0-1 form: 0 unit, 1 strided, 2 strided in place, 3 unit in place
//          bit 2 mode word flushes subnormals; bit 3 quiet-range error mode
//          bit 4 a handler is installed; bit 5 it writes the result; bit 6 it rewrites the
//          MXCSR and x87 control word before returning
//   2-3    count, modulo kMaxCount + 1
//   4, 5   inca, incr: (int8_t) byte % 17, from -16 to 16
//   6, 7   floats of slack before the input and the result walk (low 4 bits)
//   8-9    caller MXCSR, bits 0 to 15 (flags included)
//   10     caller x87 control word: exception masks in bits 0-5, rounding in bits 6-7
//   11-    the inputs, four bytes each
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "support/available_kernels.h"
#include "support/fp_state.h"
#include "support/guarded_memory.h"
#include "vecmath_records.h"

namespace {

using namespace vecmath::test;

constexpr int32_t kMaxCount = 300;
constexpr uint32_t kDefaultMxcsr = 0x1F80;
constexpr uint16_t kDefaultX87 = 0x037F;
constexpr uint32_t kSentinel = 0x7FC0DEAD;  // a NaN payload no kernel produces from these arrays

// The call being checked, for the message of a finding.
struct Call {
    uint32_t record, level, mode, caller_mxcsr;
    int form;
    int32_t n, inca, incr;
} call;

[[noreturn]] void finding(const char* what, long detail = 0) {
    std::fprintf(stderr,
                 "vecmath fuzz finding: %s (%ld) in record %u level %u, form %d, n %d, inca %d, "
                 "incr %d, mode 0x%x, caller MXCSR 0x%x\n",
                 what, detail, call.record, call.level, call.form, call.n, call.inca, call.incr,
                 call.mode, call.caller_mxcsr);
    std::abort();
}

struct Bytes {
    const uint8_t* data;
    size_t size;
    uint8_t at(size_t i) const { return i < size ? data[i] : 0; }
};

struct Report {
    int32_t status, index;
    int64_t element;
    uint32_t input, result_during_report;
    bool operator==(const Report&) const = default;
};

// What the handler does, and the reports it saw.
struct HandlerState {
    bool writes = false, rewrites_control = false;
    std::vector<Report> reports;
};

void handler(const vecmath_report* report, void* user) {
    auto& state = *static_cast<HandlerState*>(user);
    float* result = report->r + report->element * report->incr;
    state.reports.push_back({report->status, report->index, report->element, bits(report->input),
                             bits(*result)});
    if (state.writes) *result = from_bits(0x3F800000u + static_cast<uint32_t>(report->element));
    if (state.rewrites_control) {
        raise_x87_divide_by_zero();
        set_x87_control_word(0x0F40);  // upward rounding, every x87 exception unmasked
        set_mxcsr(0x4000 | 0x8040 | (0x1F80 & ~0x80u));  // upward, FTZ/DAZ, invalid unmasked
    }
}

struct Outcome {
    std::vector<uint32_t> results;
    std::vector<Report> reports;
    uint32_t flags_added = 0, status = 0;
};

// One array of a walk: `count` floats ending at an inaccessible page, the walk placed after
// `slack` floats, every float outside the walk holding the sentinel.
struct WalkArray {
    std::unique_ptr<GuardedFloats> region;
    float* first;  // element 0
    int32_t inc;

    WalkArray(int32_t n, int32_t stride, size_t slack) : inc(stride) {
        const size_t span = n == 0 ? 1 : static_cast<size_t>(n - 1) * std::abs(stride) + 1;
        region = std::make_unique<GuardedFloats>(span + slack);
        for (float* p = region->begin(); p != region->end(); ++p) *p = from_bits(kSentinel);
        float* low = region->begin() + slack;
        first = stride >= 0 ? low : low + span - 1;
    }
    float* element(int32_t i) const { return first + static_cast<ptrdiff_t>(i) * inc; }
    bool walked(const float* p, int32_t n) const {
        if (n == 0) return false;
        const ptrdiff_t d = p - first;
        if (inc == 0) return d == 0;
        return d % inc == 0 && d / inc >= 0 && d / inc < n;
    }
};

Outcome reference(const AvailableKernel& k, const std::vector<float>& x, uint32_t mode, bool writes) {
    Outcome out;
    std::vector<float> r(x.size() + 1);
    HandlerState state{writes, false, {}};
    state.reports.reserve(x.size());
    vecmath_set_mode(mode);
    vecmath_set_report_handler(handler, &state);
    vecmath_clear_status();
    set_mxcsr(kDefaultMxcsr);
    k.unit(static_cast<uint32_t>(x.size()), x.data(), r.data());
    out.flags_added = flags();
    set_mxcsr(kDefaultMxcsr);
    out.status = vecmath_clear_status();
    vecmath_set_report_handler(nullptr, nullptr);
    for (size_t i = 0; i < x.size(); ++i) out.results.push_back(bits(r[i]));
    out.reports = std::move(state.reports);
    return out;
}

void check_one(const Bytes& b) {
    static const std::vector<AvailableKernel> kernels = available_kernels();
    if (kernels.empty()) finding("no available kernel");
    const AvailableKernel& k = kernels[b.at(0) % kernels.size()];
    const uint8_t flags_byte = b.at(1);
    const int form = flags_byte & 3;
    const bool strided_form = form == 1 || form == 2, in_place = form >= 2;
    if (k.unit == nullptr || (strided_form && k.strided == nullptr)) return;
    const uint32_t mode = (flags_byte & 4 ? VECMATH_MODE_FTZDAZ : 0) |
                          (flags_byte & 8 ? VECMATH_MODE_QUIET_RANGE : 0);
    const bool with_handler = flags_byte & 16, writes = with_handler && (flags_byte & 32);
    const bool rewrites_control = with_handler && (flags_byte & 64);
    const int32_t n = static_cast<int32_t>((b.at(2) | b.at(3) << 8) % (kMaxCount + 1));
    int32_t inca = strided_form ? static_cast<int8_t>(b.at(4)) % 17 : 1;
    int32_t incr = strided_form ? static_cast<int8_t>(b.at(5)) % 17 : 1;
    if (in_place) {
        if (inca == 0) inca = 1;  // in place with stride 0 reads results as inputs
        incr = inca;
    }
    const uint32_t caller_mxcsr = static_cast<uint32_t>(b.at(8) | b.at(9) << 8);
    const uint16_t caller_x87 = static_cast<uint16_t>(0x0340 | (b.at(10) & 0x3F) | (b.at(10) >> 6) << 10);

    call = {k.record, k.level, mode, caller_mxcsr, form, n, inca, incr};

    WalkArray in(n, inca, b.at(6) & 15);
    std::unique_ptr<WalkArray> out_array;
    if (!in_place) out_array = std::make_unique<WalkArray>(n, incr, b.at(7) & 15);
    const WalkArray& out = in_place ? in : *out_array;
    const size_t input_bytes = b.size > 11 ? b.size - 11 : 0;
    for (int32_t i = 0; i < n; ++i) {
        uint32_t v = 0x3F800000;  // 1.0 when the bytes have run out
        if (input_bytes > 0) {
            for (int byte = 0; byte < 4; ++byte) v = v << 8 | b.data[11 + (4 * i + byte) % input_bytes];
        }
        *in.element(i) = from_bits(v);  // with inca = 0 the last write is the input of all
    }
    std::vector<float> walked_inputs(n);
    for (int32_t i = 0; i < n; ++i) walked_inputs[i] = *in.element(i);
    const Outcome want = reference(k, walked_inputs, mode, writes);

    HandlerState state{writes, rewrites_control, {}};
    state.reports.reserve(n);
    vecmath_set_mode(mode);
    vecmath_set_report_handler(with_handler ? handler : nullptr, &state);
    vecmath_clear_status();
    clear_x87_exceptions();
    set_x87_control_word(caller_x87);
    set_mxcsr(caller_mxcsr);
    if (strided_form) {
        k.strided(n, in.first, inca, out.first, incr);
    } else {
        k.unit(static_cast<uint32_t>(n), in.first, out.first);
    }
    const uint32_t mxcsr_after = mxcsr();
    const uint16_t x87_after = x87_control_word();
    set_mxcsr(kDefaultMxcsr);
    clear_x87_exceptions();
    set_x87_control_word(kDefaultX87);
    const uint32_t status = vecmath_clear_status();
    vecmath_set_report_handler(nullptr, nullptr);
    vecmath_set_mode(0);

    if ((mxcsr_after & ~kAllFlags) != (caller_mxcsr & ~kAllFlags)) finding("MXCSR control bits changed", mxcsr_after);
    if (x87_after != caller_x87) finding("x87 control word changed", x87_after);
    if ((mxcsr_after & kAllFlags) != ((caller_mxcsr & kAllFlags) | want.flags_added)) {
        finding("flags differ from the unit-stride call's (reference adds in the low byte)",
                mxcsr_after << 8 | want.flags_added);
    }
    if (status != want.status) finding("status bits differ", status);
    if (with_handler && state.reports != want.reports) finding("reports differ", static_cast<long>(state.reports.size()));
    for (int32_t i = 0; i < n; ++i) {
        // With incr = 0 every element lands on element 0, which keeps the last one.
        const uint32_t expected = want.results[incr == 0 ? n - 1 : i];
        if (bits(*out.element(i)) != expected) finding("result differs", i);
    }
    for (const WalkArray* array : {&in, out_array.get()}) {
        if (array == nullptr) continue;
        for (const float* p = array->region->begin(); p != array->region->end(); ++p) {
            if (array->walked(p, n)) continue;
            if (bits(*p) != kSentinel) finding("a float outside the walk was written", p - array->first);
        }
    }
    if (!in_place) {
        for (int32_t i = 0; i < n; ++i) {
            if (bits(*in.element(i)) != bits(walked_inputs[i])) finding("an input was written", i);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    check_one({data, size});
    return 0;
}
