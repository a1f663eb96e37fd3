// The entry layer: every entry point forwards through its own table word with the caller's
// arguments, in the shape of its record.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "entry/entry_table.h"
#include "kernels/kernels.h"
#include "vecmath.h"

namespace {

constexpr uint32_t kStridedBase = VECMATH_STRIDED_BASE;

enum class Shape { Unit, Strided, FifthOne, Value8, Value16, Value8Strided, Value16Strided };

Shape shape_of(uint32_t record) {
    if (record == 198) return Shape::Value8;
    if (record == 199) return Shape::Value16;
    if (record == kStridedBase + 198) return Shape::Value8Strided;
    if (record == kStridedBase + 199) return Shape::Value16Strided;
    if (record >= 208 && record < kStridedBase) return Shape::FifthOne;
    return record < kStridedBase ? Shape::Unit : Shape::Strided;
}

// What the probe kernels saw.
struct Seen {
    int calls = 0;
    uint64_t args[6] = {};
    vecmath_value16 value16{};
};
Seen seen;

// Arguments with distinct recognisable values; the probes record them as raw integers.
const uint64_t kN = 0x1234567, kA = 0xA000A000A0, kInca = 0x7, kR = 0xB000B000B0, kIncr = 0x9;
const float* const a_arg = reinterpret_cast<const float*>(kA);
float* const r_arg = reinterpret_cast<float*>(kR);
constexpr vecmath_value8 kValue8{0x0123456789ABCDEFull};
constexpr vecmath_value16 kValue16{{0x1111222233334444ull, 0x5555666677778888ull}};

void probe_unit(uint32_t n, const float* a, float* r) {
    seen.calls++;
    seen.args[0] = n, seen.args[1] = reinterpret_cast<uint64_t>(a), seen.args[2] = reinterpret_cast<uint64_t>(r);
}
void probe_five(int32_t n, const float* a, int32_t inca, float* r, int32_t five) {
    seen.calls++;
    seen.args[0] = static_cast<uint32_t>(n), seen.args[1] = reinterpret_cast<uint64_t>(a);
    seen.args[2] = static_cast<uint32_t>(inca), seen.args[3] = reinterpret_cast<uint64_t>(r);
    seen.args[4] = static_cast<uint32_t>(five);
}
// A sixth argument passes the forced-fifth shape untouched; on Windows x64 it is the stack slot
// right above the fifth, so it also pins down which slot the entry point overwrites.
void probe_six(int32_t n, const float* a, int32_t inca, float* r, int32_t five, int32_t six) {
    probe_five(n, a, inca, r, five);
    seen.args[5] = static_cast<uint32_t>(six);
}
void probe_value8(uint32_t n, const float* a, vecmath_value8 b, float* r) {
    seen.calls++;
    seen.args[0] = n, seen.args[1] = reinterpret_cast<uint64_t>(a), seen.args[2] = b.bits;
    seen.args[3] = reinterpret_cast<uint64_t>(r);
}
// Changes its own copy of the value: the caller's must not change.
void probe_value16(uint32_t n, const float* a, vecmath_value16 b, float* r) {
    seen.calls++;
    seen.args[0] = n, seen.args[1] = reinterpret_cast<uint64_t>(a);
    seen.args[3] = reinterpret_cast<uint64_t>(r);
    seen.value16 = b;
    b.bits[0] = b.bits[1] = 0;
    asm volatile("" : : "m"(b));
}
void probe_value8_strided(int32_t n, const float* a, int32_t inca, vecmath_value8 b, float* r,
                          int32_t incr) {
    seen.calls++;
    seen.args[0] = static_cast<uint32_t>(n), seen.args[1] = reinterpret_cast<uint64_t>(a);
    seen.args[2] = static_cast<uint32_t>(inca), seen.args[3] = b.bits;
    seen.args[4] = reinterpret_cast<uint64_t>(r), seen.args[5] = static_cast<uint32_t>(incr);
}
void probe_value16_strided(int32_t n, const float* a, int32_t inca, vecmath_value16 b, float* r,
                           int32_t incr) {
    seen.calls++;
    seen.args[0] = static_cast<uint32_t>(n), seen.args[1] = reinterpret_cast<uint64_t>(a);
    seen.args[2] = static_cast<uint32_t>(inca), seen.args[4] = reinterpret_cast<uint64_t>(r);
    seen.args[5] = static_cast<uint32_t>(incr);
    seen.value16 = b;
    b.bits[0] = b.bits[1] = 0;
    asm volatile("" : : "m"(b));
}

void* probe_for(Shape shape) {
    switch (shape) {
        case Shape::Unit: return reinterpret_cast<void*>(probe_unit);
        case Shape::Strided:
        case Shape::FifthOne: return reinterpret_cast<void*>(probe_five);
        case Shape::Value8: return reinterpret_cast<void*>(probe_value8);
        case Shape::Value16: return reinterpret_cast<void*>(probe_value16);
        case Shape::Value8Strided: return reinterpret_cast<void*>(probe_value8_strided);
        case Shape::Value16Strided: return reinterpret_cast<void*>(probe_value16_strided);
    }
    return nullptr;
}

// Calls entry point `point` with the shape's arguments, the fifth one being `fifth`.
void call(void* point, Shape shape, int32_t fifth, vecmath_value16& value16) {
    switch (shape) {
        case Shape::Unit:
            reinterpret_cast<void (*)(uint32_t, const float*, float*)>(point)(kN, a_arg, r_arg);
            break;
        case Shape::Strided:
        case Shape::FifthOne:
            reinterpret_cast<void (*)(int32_t, const float*, int32_t, float*, int32_t)>(point)(
                kN, a_arg, kInca, r_arg, fifth);
            break;
        case Shape::Value8:
            reinterpret_cast<decltype(&vecmath_record198_a0)>(point)(kN, a_arg, kValue8, r_arg);
            break;
        case Shape::Value16:
            reinterpret_cast<decltype(&vecmath_record199_a0)>(point)(kN, a_arg, value16, r_arg);
            break;
        case Shape::Value8Strided:
            reinterpret_cast<decltype(&vecmath_record430_a0)>(point)(kN, a_arg, kInca, kValue8,
                                                                      r_arg, kIncr);
            break;
        case Shape::Value16Strided:
            reinterpret_cast<decltype(&vecmath_record431_a0)>(point)(kN, a_arg, kInca, value16,
                                                                      r_arg, kIncr);
            break;
    }
}

class EntryTable : public ::testing::Test {
protected:
    void SetUp() override {
        auto* table = vecmath_entry_table();
        for (uint32_t k = 0; k < VECMATH_RECORD_COUNT; ++k) saved_[k] = table[k];
    }
    void TearDown() override {
        auto* table = vecmath_entry_table();
        for (uint32_t k = 0; k < VECMATH_RECORD_COUNT; ++k) table[k] = saved_[k];
        vecmath_clear_status();
    }
    std::array<vecmath_entry_record, VECMATH_RECORD_COUNT> saved_;
};

// Entry point j reaches record j / 3, word j % 3 and nothing else, with the caller's arguments
// (the records 208 to 231 with 1 as their fifth).
TEST_F(EntryTable, EveryEntryPointForwardsThroughItsOwnWordWithItsArguments) {
    auto* table = vecmath_entry_table();
    for (uint32_t k = 0; k < VECMATH_RECORD_COUNT; ++k) {
        for (int w = 0; w < 3; ++w) table[k].word[w] = reinterpret_cast<void*>(vecmath_unavailable_kernel);
    }
    for (uint32_t j = 0; j < VECMATH_ENTRY_POINT_COUNT; ++j) {
        const uint32_t record = j / 3, level = j % 3;
        const Shape shape = shape_of(record);
        SCOPED_TRACE("entry point " + std::to_string(j));
        table[record].word[level] = probe_for(shape);
        seen = Seen{};
        vecmath_clear_status();
        vecmath_value16 value16 = kValue16;
        call(vecmath_entry_point(j), shape, static_cast<int32_t>(kIncr), value16);
        table[record].word[level] = reinterpret_cast<void*>(vecmath_unavailable_kernel);

        ASSERT_EQ(seen.calls, 1);
        ASSERT_EQ(vecmath_status(), 0u) << "another word was used";
        EXPECT_EQ(seen.args[0], kN);
        EXPECT_EQ(seen.args[1], kA);
        switch (shape) {
            case Shape::Unit: EXPECT_EQ(seen.args[2], kR); break;
            case Shape::Strided:
            case Shape::FifthOne:
                EXPECT_EQ(seen.args[2], kInca);
                EXPECT_EQ(seen.args[3], kR);
                EXPECT_EQ(seen.args[4], shape == Shape::FifthOne ? 1u : kIncr);
                break;
            case Shape::Value8:
                EXPECT_EQ(seen.args[2], kValue8.bits);
                EXPECT_EQ(seen.args[3], kR);
                break;
            case Shape::Value16:
            case Shape::Value16Strided:
                EXPECT_EQ(seen.value16.bits[0], kValue16.bits[0]);
                EXPECT_EQ(seen.value16.bits[1], kValue16.bits[1]);
                EXPECT_EQ(value16.bits[0], kValue16.bits[0]) << "the kernel changed the caller's copy";
                EXPECT_EQ(value16.bits[1], kValue16.bits[1]);
                break;
            case Shape::Value8Strided:
                EXPECT_EQ(seen.args[2], kInca);
                EXPECT_EQ(seen.args[3], kValue8.bits);
                EXPECT_EQ(seen.args[4], kR);
                EXPECT_EQ(seen.args[5], kIncr);
                break;
        }
    }
}

TEST_F(EntryTable, ForcedFifthArgumentIsOneWhateverTheCallerPasses) {
    using SixArguments = void (*)(int32_t, const float*, int32_t, float*, int32_t, int32_t);
    auto* table = vecmath_entry_table();
    for (int32_t fifth : {0, -1, 2, INT32_MAX}) {
        for (uint32_t record : {208u, 219u, 231u}) {
            table[record].word[2] = reinterpret_cast<void*>(probe_six);
            seen = Seen{};
            reinterpret_cast<SixArguments>(vecmath_entry_point(3 * record + 2))(
                kN, a_arg, kInca, r_arg, fifth, static_cast<int32_t>(kIncr));
            ASSERT_EQ(seen.calls, 1);
            EXPECT_EQ(seen.args[4], 1u) << "record " << record << ", fifth " << fifth;
            EXPECT_EQ(seen.args[5], kIncr) << "record " << record << ", fifth " << fifth;
            EXPECT_EQ(seen.args[3], kR);
        }
    }
}

#if defined(_WIN32)
// On Windows x64 a 16-byte value travels as the address of a copy, so a parameter of type
// vecmath_value16* in place of the value makes the same call. These kernels take it so and
// scribble over the copy they were given.
void probe_value16_by_address(uint32_t n, const float* a, vecmath_value16* b, float* r) {
    seen.calls++;
    seen.args[0] = n, seen.args[1] = reinterpret_cast<uint64_t>(a);
    seen.args[3] = reinterpret_cast<uint64_t>(r);
    seen.value16 = *b;
    b->bits[0] = b->bits[1] = 0;
}
void probe_value16_strided_by_address(int32_t n, const float* a, int32_t inca, vecmath_value16* b,
                                      float* r, int32_t incr) {
    seen.args[2] = static_cast<uint32_t>(inca), seen.args[5] = static_cast<uint32_t>(incr);
    probe_value16_by_address(static_cast<uint32_t>(n), a, b, r);
}

// A caller may hand over the address of its own storage instead of a copy (the copy is the
// caller's to make, and nothing in the call tells the two apart). The entry point copies the
// value once more, so the kernel that changes its copy cannot reach the caller's storage.
TEST_F(EntryTable, SixteenByteValueIsCopiedBeforeTheKernelSeesIt) {
    using UnitByAddress = void (*)(uint32_t, const float*, vecmath_value16*, float*);
    using StridedByAddress =
        void (*)(int32_t, const float*, int32_t, vecmath_value16*, float*, int32_t);
    auto* table = vecmath_entry_table();
    for (uint32_t record : {199u, kStridedBase + 199}) {
        for (uint32_t level = 0; level < 3; ++level) {
            SCOPED_TRACE("record " + std::to_string(record) + ", level " + std::to_string(level));
            table[record].word[level] =
                record == 199 ? reinterpret_cast<void*>(probe_value16_by_address)
                              : reinterpret_cast<void*>(probe_value16_strided_by_address);
            seen = Seen{};
            vecmath_value16 caller = kValue16;
            void* point = vecmath_entry_point(3 * record + level);
            if (record == 199) {
                reinterpret_cast<UnitByAddress>(point)(kN, a_arg, &caller, r_arg);
            } else {
                reinterpret_cast<StridedByAddress>(point)(kN, a_arg, kInca, &caller, r_arg,
                                                          kIncr);
            }
            ASSERT_EQ(seen.calls, 1);
            EXPECT_EQ(seen.args[0], kN);
            EXPECT_EQ(seen.args[1], kA);
            EXPECT_EQ(seen.args[3], kR);
            if (record != 199) {
                EXPECT_EQ(seen.args[2], kInca);
                EXPECT_EQ(seen.args[5], kIncr);
            }
            EXPECT_EQ(seen.value16.bits[0], kValue16.bits[0]);
            EXPECT_EQ(seen.value16.bits[1], kValue16.bits[1]);
            EXPECT_EQ(caller.bits[0], kValue16.bits[0]) << "the kernel reached the caller's copy";
            EXPECT_EQ(caller.bits[1], kValue16.bits[1]);
        }
    }
}
#endif

// The public names sit at their record's positions: unit form 3k + L, strided form 696 + 3k + L.
TEST_F(EntryTable, NamedEntryPointsSitAtTheirRecords) {
    struct Named {
        uint32_t record;
        void* unit[3];
        void* strided[3];
    };
#define NAMED(k, fn)                                                                            \
    Named{k,                                                                                    \
          {(void*)vecmath_##fn##_a0, (void*)vecmath_##fn##_a1, (void*)vecmath_##fn##_a2},       \
          {(void*)vecmath_##fn##_a0_strided, (void*)vecmath_##fn##_a1_strided,                  \
           (void*)vecmath_##fn##_a2_strided}}
    const Named named[] = {NAMED(0, ceil),  NAMED(2, frac),  NAMED(7, maskadd), NAMED(8, inv),
                           NAMED(13, exp),  NAMED(15, log10), NAMED(23, atan), NAMED(29, erfc)};
#undef NAMED
    for (const Named& f : named) {
        for (uint32_t level = 0; level < 3; ++level) {
            EXPECT_EQ(vecmath_entry_point(3 * f.record + level), f.unit[level]);
            EXPECT_EQ(vecmath_entry_point(696 + 3 * f.record + level), f.strided[level]);
        }
    }
    EXPECT_EQ(vecmath_entry_point(3 * 39), (void*)vecmath_record039_a0);
    EXPECT_EQ(vecmath_entry_point(3 * 439 + 2), (void*)vecmath_record439_a2);
    EXPECT_EQ(vecmath_entry_point(1320), nullptr);
    EXPECT_EQ(vecmath_entry_point(UINT32_MAX), nullptr);
}

// A record without a function in this build touches nothing and says so.
TEST_F(EntryTable, MissingFunctionIsReportedAndTouchesNothing) {
    float in[4] = {1, 2, 3, 4}, out[4] = {7, 7, 7, 7};
    vecmath_record039_a1(4, in, out);
    EXPECT_EQ(vecmath_clear_status(), 1u << VECMATH_STATUS_UNAVAILABLE);
    vecmath_record271_a0(4, in, 1, out, 1);
    EXPECT_EQ(vecmath_clear_status(), 1u << VECMATH_STATUS_UNAVAILABLE);
    vecmath_value16 value{{1, 2}};
    vecmath_record199_a2(4, in, value, out);
    EXPECT_EQ(vecmath_clear_status(), 1u << VECMATH_STATUS_UNAVAILABLE);
    vecmath_record208_a0(4, in, 1, out, 5);
    EXPECT_EQ(vecmath_clear_status(), 1u << VECMATH_STATUS_UNAVAILABLE);
    for (float v : out) EXPECT_EQ(v, 7.0f);
    // A function of the rounding family is available at every level.
    vecmath_ceil_a2(4, in, out);
    EXPECT_EQ(vecmath_clear_status(), 0u);
}

// Rewriting a word redirects the entry point and the strided kernel's stride-1 shortcut alike;
// the shortcut hands on a count of zero for a negative count.
TEST_F(EntryTable, RewrittenWordRedirectsEntryPointAndStrideOneShortcut) {
    vecmath_entry_table()[0].word[1] = reinterpret_cast<void*>(probe_unit);
    float in[3] = {0.5f, 1.5f, 2.5f}, out[5] = {};
    seen = Seen{};
    vecmath_ceil_a1(3, in, out);
    EXPECT_EQ(seen.calls, 1);
    seen = Seen{};
    ceil_f32_a1_strided(3, in, 1, out, 1);
    ASSERT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.args[0], 3u);
    EXPECT_EQ(seen.args[1], reinterpret_cast<uint64_t>(in));
    EXPECT_EQ(seen.args[2], reinterpret_cast<uint64_t>(out));
    seen = Seen{};
    vecmath_ceil_a1_strided(-5, in, 1, out, 1);
    ASSERT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.args[0], 0u);
    // Only both strides equal to 1 take the shortcut.
    seen = Seen{};
    vecmath_ceil_a1_strided(3, in, 1, out, 2);
    EXPECT_EQ(seen.calls, 0);
    EXPECT_EQ(out[0], 1.0f);
    EXPECT_EQ(out[2], 2.0f);
    EXPECT_EQ(out[4], 3.0f);
}

}  // namespace
