// Float arrays placed so that their last element ends exactly at an inaccessible page: any read
// or write past it faults at once.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vecmath::test {

class GuardedFloats {
public:
    // Room for `count` floats ending at the guard page; also a guard page before them, so that
    // walks toward lower addresses are caught too.
    explicit GuardedFloats(size_t count);
    ~GuardedFloats();
    GuardedFloats(const GuardedFloats&) = delete;
    GuardedFloats& operator=(const GuardedFloats&) = delete;

    float* begin() { return end_ - count_; }
    float* end() { return end_; }
    size_t size() const { return count_; }

private:
    size_t count_;
    size_t mapped_bytes_;
    unsigned char* mapping_;
    float* end_;
};

}  // namespace vecmath::test
