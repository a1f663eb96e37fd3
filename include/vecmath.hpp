// vecmath.hpp: a header-only C++ layer over the C API of vecmath.h (C++17; std::span overloads
// with C++20). It adds no function of its own:
//
//   std::vector<float> x = ..., y(x.size());
//   vecmath::exp(x, y, vecmath::accuracy::accurate);          // C++20: any contiguous range
//   vecmath::exp(x.data(), y.data(), x.size());               // C++17: pointer and count
//   vecmath::sqrt(vecmath::strided{p, n, 3},                  // every third element of p
//                 vecmath::strided{q, n, 1});
//
// - Counts are size_t; calls longer than 2^31 - 1 elements become several calls of the C API in
//   order, so reports and results are the same as for one call, except that each report's arrays
//   and element number refer to the call that made it (report.r + index * incr is still the
//   element).
// - The input and the result must have the same number of elements; strides must fit in int32_t;
//   a count must be one an array of floats can have (at most PTRDIFF_MAX / 4): a negative int
//   count converted to size_t is far beyond it. Otherwise the call throws std::invalid_argument
//   (or, built without exceptions, aborts) before it computes anything.
// - scoped_mode and scoped_report_handler change the calling thread's settings for one scope;
//   status_set is the thread's status mask as a set of status values.
#ifndef VECMATH_HPP
#define VECMATH_HPP

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <limits>
#include <type_traits>
#include <utility>

#if __cplusplus >= 202002L && __has_include(<span>)
#include <span>
#define VECMATH_HPP_SPAN 1
#endif
#if defined(__cpp_exceptions)
#include <stdexcept>
#endif

#include "vecmath.h"

namespace vecmath {

// The accuracy levels. The value is the digit of the C name's suffix _a<L>, which is the level's
// word in the entry table and not a rank.
enum class accuracy : uint32_t {
    accurate = VECMATH_LEVEL_ACCURATE,  // _a1: at most 1 ULP
    balanced = VECMATH_LEVEL_BALANCED,  // _a0: at most 4 ULP
    fast = VECMATH_LEVEL_FAST,          // _a2: relative error at most 2^-11
};

// ---- Processor and version ------------------------------------------------------------------

// See vecmath_cpu_supported: test it before the first computing call.
inline bool cpu_supported() noexcept { return vecmath_cpu_supported() != 0; }
inline uint32_t version() noexcept { return vecmath_version(); }

// ---- Status ---------------------------------------------------------------------------------

enum class status : uint32_t {
    domain = VECMATH_STATUS_DOMAIN,
    singularity = VECMATH_STATUS_SINGULARITY,
    overflow = VECMATH_STATUS_OVERFLOW,
    underflow = VECMATH_STATUS_UNDERFLOW,
    unavailable = VECMATH_STATUS_UNAVAILABLE,
};

// A set of status values, held as the C API's mask.
class status_set {
public:
    constexpr status_set() noexcept = default;
    constexpr explicit status_set(uint32_t mask) noexcept : mask_(mask) {}
    constexpr status_set(std::initializer_list<status> values) noexcept {
        for (status s : values) mask_ |= bit(s);
    }

    constexpr bool contains(status s) const noexcept { return (mask_ & bit(s)) != 0; }
    constexpr bool empty() const noexcept { return mask_ == 0; }
    constexpr uint32_t mask() const noexcept { return mask_; }

    friend constexpr bool operator==(status_set x, status_set y) noexcept { return x.mask_ == y.mask_; }
    friend constexpr bool operator!=(status_set x, status_set y) noexcept { return x.mask_ != y.mask_; }

private:
    static constexpr uint32_t bit(status s) noexcept {
        return VECMATH_STATUS_MASK(static_cast<uint32_t>(s));
    }
    uint32_t mask_ = 0;
};

// The statuses reported on the calling thread since the last clear.
inline status_set thread_status() noexcept { return status_set(vecmath_status()); }
// Returns them and clears them.
inline status_set clear_status() noexcept { return status_set(vecmath_clear_status()); }

// ---- Mode word --------------------------------------------------------------------------------

namespace mode {
inline constexpr uint32_t ieee = 0;                                // subnormals computed, reports on
inline constexpr uint32_t flush_subnormals = VECMATH_MODE_FTZDAZ;  // flush to zero in and out
inline constexpr uint32_t quiet_range = VECMATH_MODE_QUIET_RANGE;  // exp: +inf / +0 unreported
}  // namespace mode

// Sets the calling thread's mode word for the lifetime of the object and puts the previous one
// back when it ends. Create and destroy it on the same thread.
class scoped_mode {
public:
    explicit scoped_mode(uint32_t word) noexcept : previous_(vecmath_set_mode(word)) {}
    ~scoped_mode() { vecmath_set_mode(previous_); }
    scoped_mode(const scoped_mode&) = delete;
    scoped_mode& operator=(const scoped_mode&) = delete;

private:
    uint32_t previous_;
};

// ---- Reports ---------------------------------------------------------------------------------

// Makes `handler`, any callable taking `const vecmath_report&`, the calling thread's report
// handler for the lifetime of the object, and puts the previous handler back when it ends.
// It runs on the thread that calls the functions, may overwrite the reported result element
// (report.r[report.index * report.incr]), and must not throw: an exception would leave a
// computation half done, so it ends the program instead.
//
//   vecmath::scoped_report_handler on_error([&](const vecmath_report& r) { ++errors; });
template <class Handler>
class scoped_report_handler {
public:
    explicit scoped_report_handler(Handler handler) : handler_(std::move(handler)) {
        previous_ = vecmath_get_report_handler(&previous_user_);
        vecmath_set_report_handler(&call, this);
    }
    ~scoped_report_handler() { vecmath_set_report_handler(previous_, previous_user_); }
    scoped_report_handler(const scoped_report_handler&) = delete;
    scoped_report_handler& operator=(const scoped_report_handler&) = delete;

private:
    static void call(const vecmath_report* report, void* self) noexcept {
        static_cast<scoped_report_handler*>(self)->handler_(*report);
    }
    Handler handler_;
    vecmath_report_handler previous_ = nullptr;
    void* previous_user_ = nullptr;
};

// ---- Arrays ----------------------------------------------------------------------------------

// `size` elements at data[0], data[stride], data[2 * stride], ...; the stride counts elements
// and may be negative or zero (as in the C API, data is element 0 either way). A view of float
// converts to a view of const float.
template <class T>
struct strided {
    T* data;
    size_t size;
    ptrdiff_t stride;

    constexpr strided(T* data_, size_t size_, ptrdiff_t stride_) noexcept
        : data(data_), size(size_), stride(stride_) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    constexpr strided(const strided<U>& other) noexcept
        : data(other.data), size(other.size), stride(other.stride) {}
};

namespace detail {

// The longest call the layer makes: every element number of a call fits in a report's int32_t.
inline constexpr size_t kMaxCall = static_cast<size_t>(std::numeric_limits<int32_t>::max());

[[noreturn]] inline void invalid_argument(const char* what) {
#if defined(__cpp_exceptions)
    throw std::invalid_argument(what);
#else
    (void)what;
    std::abort();
#endif
}

// Calls call(first, count) for consecutive pieces of [0, n), each at most kMaxCall long.
template <class Call>
void split_calls(size_t n, Call&& call) {
    for (size_t first = 0; first < n; first += kMaxCall) {
        call(first, n - first < kMaxCall ? n - first : kMaxCall);
    }
}

using UnitKernel = void (*)(uint32_t, const float*, float*);
using StridedKernel = void (*)(int32_t, const float*, int32_t, float*, int32_t);

// The three levels of one function, in the C API's level order (word 0, 1, 2).
struct Levels {
    UnitKernel unit[3];
    StridedKernel strided[3];
};

// A count computed as a negative int and passed on as size_t becomes 2^64 - k, which no array of
// floats reaches; the C API's uint32_t count would have taken it as 2^32 - k without a word.
inline size_t checked_count(size_t n) {
    if (n > static_cast<size_t>(std::numeric_limits<ptrdiff_t>::max()) / sizeof(float))
        invalid_argument("vecmath: the count is negative or beyond any array of floats");
    return n;
}

inline void apply(const Levels& f, const float* a, float* r, size_t n, accuracy level) {
    checked_count(n);
    const UnitKernel kernel = f.unit[static_cast<uint32_t>(level)];
    split_calls(n, [&](size_t first, size_t count) {
        kernel(static_cast<uint32_t>(count), a + first, r + first);
    });
}

inline int32_t checked_stride(ptrdiff_t stride) {
    if (stride < std::numeric_limits<int32_t>::min() || stride > std::numeric_limits<int32_t>::max())
        invalid_argument("vecmath: a stride does not fit in int32_t");
    return static_cast<int32_t>(stride);
}

inline void apply(const Levels& f, strided<const float> a, strided<float> r, accuracy level) {
    if (a.size != r.size) invalid_argument("vecmath: input and result sizes differ");
    checked_count(a.size);
    const int32_t inca = checked_stride(a.stride), incr = checked_stride(r.stride);
    const StridedKernel kernel = f.strided[static_cast<uint32_t>(level)];
    split_calls(a.size, [&](size_t first, size_t count) {
        const ptrdiff_t i = static_cast<ptrdiff_t>(first);
        kernel(static_cast<int32_t>(count), a.data + i * inca, inca, r.data + i * incr, incr);
    });
}

// The shapes with three arrays: the second array is a second input (TwoInputs, const) or a
// second result (TwoResults). Every array has the same length; a call is split as the others.
struct TwoInputs {
    using Second = const float;
};
struct TwoResults {
    using Second = float;
};

template <class Shape>
struct PairLevels {
    using Second = typename Shape::Second;
    void (*unit[3])(uint32_t, const float*, Second*, float*);
    void (*strided[3])(int32_t, const float*, int32_t, Second*, int32_t, float*, int32_t);
};

template <class Shape>
inline void apply(const PairLevels<Shape>& f, const float* a, typename Shape::Second* b, float* r,
                  size_t n, accuracy level) {
    checked_count(n);
    const auto kernel = f.unit[static_cast<uint32_t>(level)];
    split_calls(n, [&](size_t first, size_t count) {
        kernel(static_cast<uint32_t>(count), a + first, b + first, r + first);
    });
}

template <class Shape>
inline void apply(const PairLevels<Shape>& f, strided<const float> a,
                  strided<typename Shape::Second> b, strided<float> r, accuracy level) {
    if (a.size != b.size || a.size != r.size) invalid_argument("vecmath: the arrays' sizes differ");
    checked_count(a.size);
    const int32_t inca = checked_stride(a.stride), incb = checked_stride(b.stride),
                  incr = checked_stride(r.stride);
    const auto kernel = f.strided[static_cast<uint32_t>(level)];
    split_calls(a.size, [&](size_t first, size_t count) {
        const ptrdiff_t i = static_cast<ptrdiff_t>(first);
        kernel(static_cast<int32_t>(count), a.data + i * inca, inca, b.data + i * incb, incb,
               r.data + i * incr, incr);
    });
}

}  // namespace detail

// ---- Functions -------------------------------------------------------------------------------

// For each function fn of vecmath.h:
//   fn(const float* a, float* r, size_t n, accuracy = accurate)     r[i] = fn(a[i])
//   fn(strided<const float> a, strided<float> r, accuracy = accurate)
//   fn(std::span<const float> a, std::span<float> r, accuracy = accurate)      (C++20)
#if defined(VECMATH_HPP_SPAN)
#define VECMATH_HPP_SPAN_FORM(fn)                                                                \
    inline void fn(std::span<const float> a, std::span<float> r,                                 \
                   accuracy level = accuracy::accurate) {                                        \
        if (a.size() != r.size()) detail::invalid_argument("vecmath: input and result sizes differ"); \
        fn(a.data(), r.data(), a.size(), level);                                                 \
    }
// The span form of the shapes with three arrays: the second one is `Second` (const float for a
// second input, float for a second result).
#define VECMATH_HPP_PAIR_SPAN_FORM(fn, Second)                                                   \
    inline void fn(std::span<const float> a, std::span<Second> b, std::span<float> r,            \
                   accuracy level = accuracy::accurate) {                                        \
        if (a.size() != b.size() || a.size() != r.size())                                       \
            detail::invalid_argument("vecmath: the arrays' sizes differ");                       \
        fn(a.data(), b.data(), r.data(), a.size(), level);                                       \
    }
#else
#define VECMATH_HPP_SPAN_FORM(fn)
#define VECMATH_HPP_PAIR_SPAN_FORM(fn, Second)
#endif

#define VECMATH_HPP_FUNCTION(fn)                                                                 \
    namespace detail {                                                                           \
    inline constexpr Levels fn##_levels = {                                                      \
        {vecmath_##fn##_a0, vecmath_##fn##_a1, vecmath_##fn##_a2},                               \
        {vecmath_##fn##_a0_strided, vecmath_##fn##_a1_strided, vecmath_##fn##_a2_strided}};     \
    }                                                                                            \
    inline void fn(const float* a, float* r, size_t n, accuracy level = accuracy::accurate) {   \
        detail::apply(detail::fn##_levels, a, r, n, level);                                      \
    }                                                                                            \
    inline void fn(strided<const float> a, strided<float> r,                                     \
                   accuracy level = accuracy::accurate) {                                        \
        detail::apply(detail::fn##_levels, a, r, level);                                         \
    }                                                                                            \
    VECMATH_HPP_SPAN_FORM(fn)

// Functions of two inputs: fn(a, b, r, n, level), r[i] = fn(a[i], b[i]), and the strided and
// span forms; functions of two results: fn(a, s, c, n, level), s[i], c[i] from a[i], likewise.
#define VECMATH_HPP_TWO_INPUT_FUNCTION(fn)                                                       \
    namespace detail {                                                                           \
    inline constexpr PairLevels<TwoInputs> fn##_levels = {                                       \
        {vecmath_##fn##_a0, vecmath_##fn##_a1, vecmath_##fn##_a2},                               \
        {vecmath_##fn##_a0_strided, vecmath_##fn##_a1_strided, vecmath_##fn##_a2_strided}};     \
    }                                                                                            \
    inline void fn(const float* a, const float* b, float* r, size_t n,                           \
                   accuracy level = accuracy::accurate) {                                        \
        detail::apply(detail::fn##_levels, a, b, r, n, level);                                   \
    }                                                                                            \
    inline void fn(strided<const float> a, strided<const float> b, strided<float> r,             \
                   accuracy level = accuracy::accurate) {                                        \
        detail::apply(detail::fn##_levels, a, b, r, level);                                      \
    }                                                                                            \
    VECMATH_HPP_PAIR_SPAN_FORM(fn, const float)
#define VECMATH_HPP_TWO_RESULT_FUNCTION(fn)                                                      \
    namespace detail {                                                                           \
    inline constexpr PairLevels<TwoResults> fn##_levels = {                                      \
        {vecmath_##fn##_a0, vecmath_##fn##_a1, vecmath_##fn##_a2},                               \
        {vecmath_##fn##_a0_strided, vecmath_##fn##_a1_strided, vecmath_##fn##_a2_strided}};     \
    }                                                                                            \
    inline void fn(const float* a, float* s, float* c, size_t n,                                 \
                   accuracy level = accuracy::accurate) {                                        \
        detail::apply(detail::fn##_levels, a, s, c, n, level);                                   \
    }                                                                                            \
    inline void fn(strided<const float> a, strided<float> s, strided<float> c,                   \
                   accuracy level = accuracy::accurate) {                                        \
        detail::apply(detail::fn##_levels, a, s, c, level);                                      \
    }                                                                                            \
    VECMATH_HPP_PAIR_SPAN_FORM(fn, float)

// generated by tools/gen/registry.py: begin
VECMATH_HPP_FUNCTION(ceil)
VECMATH_HPP_FUNCTION(floor)
VECMATH_HPP_FUNCTION(frac)
VECMATH_HPP_FUNCTION(nearbyint)
VECMATH_HPP_FUNCTION(rint)
VECMATH_HPP_FUNCTION(round)
VECMATH_HPP_FUNCTION(trunc)
VECMATH_HPP_FUNCTION(maskadd)
VECMATH_HPP_FUNCTION(inv)
VECMATH_HPP_FUNCTION(sqrt)
VECMATH_HPP_FUNCTION(invsqrt)
VECMATH_HPP_FUNCTION(cbrt)
VECMATH_HPP_FUNCTION(invcbrt)
VECMATH_HPP_FUNCTION(exp)
VECMATH_HPP_FUNCTION(ln)
VECMATH_HPP_FUNCTION(log10)
VECMATH_HPP_FUNCTION(cos)
VECMATH_HPP_FUNCTION(sin)
VECMATH_HPP_FUNCTION(tan)
VECMATH_HPP_FUNCTION(acos)
VECMATH_HPP_FUNCTION(acosh)
VECMATH_HPP_FUNCTION(asin)
VECMATH_HPP_FUNCTION(asinh)
VECMATH_HPP_FUNCTION(atan)
VECMATH_HPP_FUNCTION(atanh)
VECMATH_HPP_FUNCTION(cosh)
VECMATH_HPP_FUNCTION(sinh)
VECMATH_HPP_FUNCTION(tanh)
VECMATH_HPP_FUNCTION(erf)
VECMATH_HPP_FUNCTION(erfc)
VECMATH_HPP_FUNCTION(exp2)
VECMATH_HPP_FUNCTION(exp10)
VECMATH_HPP_FUNCTION(expm1)
VECMATH_HPP_FUNCTION(log2)
VECMATH_HPP_FUNCTION(log1p)
VECMATH_HPP_TWO_INPUT_FUNCTION(pow)
VECMATH_HPP_TWO_INPUT_FUNCTION(atan2)
VECMATH_HPP_TWO_INPUT_FUNCTION(hypot)
VECMATH_HPP_TWO_RESULT_FUNCTION(sincos)
// generated by tools/gen/registry.py: end

#undef VECMATH_HPP_FUNCTION
#undef VECMATH_HPP_TWO_INPUT_FUNCTION
#undef VECMATH_HPP_TWO_RESULT_FUNCTION
#undef VECMATH_HPP_SPAN_FORM
#undef VECMATH_HPP_PAIR_SPAN_FORM

}  // namespace vecmath

#endif
