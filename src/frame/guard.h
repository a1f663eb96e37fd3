// The floating-point environment guard every kernel runs inside. The prologue puts the
// processor in one of two settings (round to nearest, every exception masked, subnormals IEEE or
// flushed as the mode word says); the epilogue gives the caller back its own control bits and
// keeps every exception flag raised in between. Writes to the control registers are slow, so
// each is written only when the caller's value differs from what the kernel needs.
#pragma once

#include <cstdint>

#include "frame/platform.h"
#include "services/callout.h"
#include "services/services.h"

namespace vecmath {

inline constexpr uint32_t kMxcsrIeee = 0x1F80;   // masks set, to nearest, no FTZ/DAZ
inline constexpr uint32_t kMxcsrFlush = 0x9FC0;  // same with flush-to-zero and denormals-are-zero
inline constexpr uint32_t kMxcsrControlBits = 0xFFC0;
inline constexpr uint32_t kMxcsrFlagBits = 0x3F;
inline constexpr uint16_t kX87ExceptionMasks = 0x3F;
inline constexpr uint32_t kModeDenormalField = 0x3C0000;
inline constexpr uint32_t kModeFlushToZero = 0x280000;

class FpEnvGuard {
public:
    FpEnvGuard() {
        caller_.x87 = platform::x87_control_word();
        if ((caller_.x87 & kX87ExceptionMasks) != kX87ExceptionMasks) {
            platform::x87_clear_exceptions();
            platform::x87_load_control_word(caller_.x87 | kX87ExceptionMasks);
            x87_changed_ = true;
        }
        mode_ = current_mode();
        const uint32_t target =
            (mode_ & kModeDenormalField) == kModeFlushToZero ? kMxcsrFlush : kMxcsrIeee;
        caller_.mxcsr = platform::mxcsr();
        if ((caller_.mxcsr & kMxcsrControlBits) != target) {
            platform::load_mxcsr(target | (caller_.mxcsr & ~kMxcsrControlBits));
            mxcsr_changed_ = true;
        }
    }

    ~FpEnvGuard() {
        if (x87_changed_) {
            // A report handler may have left x87 flags pending under the kernel's masks; with
            // the caller's exceptions unmasked again they would trap at its next x87 instruction.
            platform::x87_clear_exceptions();
            platform::x87_load_control_word(caller_.x87);
        }
        if (mxcsr_changed_) {
            platform::load_mxcsr(caller_.mxcsr | (platform::mxcsr() & kMxcsrFlagBits));
        }
        platform::clear_upper_halves();
    }

    FpEnvGuard(const FpEnvGuard&) = delete;
    FpEnvGuard& operator=(const FpEnvGuard&) = delete;

    // The mode word fetched by the prologue (the exponential reads its error-mode byte).
    uint32_t mode() const { return mode_; }

    // The caller's control state, for the report handler's call: a handler that throws unwinds
    // past this guard without its epilogue, and the call gives the state back itself.
    const vecmath_caller_state* caller() const { return &caller_; }

private:
    vecmath_caller_state caller_;
    uint32_t mode_;
    bool x87_changed_ = false;
    bool mxcsr_changed_ = false;
};

// The epilogue's work for a call left by unwinding (a report handler's exception), where nothing
// records what the prologue changed: whatever differs from the caller's control state is loaded
// again, and the flags raised so far are kept.
inline void give_back_after_unwinding(const vecmath_caller_state& caller) {
    if (platform::x87_control_word() != caller.x87) {
        platform::x87_clear_exceptions();
        platform::x87_load_control_word(caller.x87);
    }
    const uint32_t now = platform::mxcsr();
    if ((now & kMxcsrControlBits) != (caller.mxcsr & kMxcsrControlBits)) {
        platform::load_mxcsr(caller.mxcsr | (now & kMxcsrFlagBits));
    }
}

// Around a call out of a running kernel (the report handler): whatever the callee does to the
// MXCSR control bits or the x87 control word, the kernel's setting is back in force when it
// returns, so the rest of the call computes exactly as it would have and the guard's epilogue
// hands the caller its own bits. The callee may add flags but not clear those raised before it.
class CalloutFence {
public:
    CalloutFence() : mxcsr_(platform::mxcsr()), x87_(platform::x87_control_word()) {}
    ~CalloutFence() {
        const uint32_t now = platform::mxcsr();
        const uint32_t kept = mxcsr_ | (now & kMxcsrFlagBits);
        if (now != kept) platform::load_mxcsr(kept);
        const uint16_t x87_now = platform::x87_control_word();
        if (x87_now != x87_) {
            // Flags pending under exceptions the callee unmasked would trap at the next x87
            // instruction that checks them, the load of the control word below included.
            if (platform::x87_status_word() & ~x87_now & kX87ExceptionMasks) {
                platform::x87_clear_exceptions();
            }
            platform::x87_load_control_word(x87_);
        }
    }

    CalloutFence(const CalloutFence&) = delete;
    CalloutFence& operator=(const CalloutFence&) = delete;

private:
    uint32_t mxcsr_;
    uint16_t x87_;
};

}  // namespace vecmath
