// Memory whose inaccessible pages catch a walk that strays: float arrays that end exactly at an
// inaccessible page, and large reservations in which only the pages a walk lands on are open
// (strides of gigabytes, element numbers past 2^31).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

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

// A large reservation of inaccessible address space in which single pages are opened for
// reading and writing on demand. A walk with strides of gigabytes lands on a few of its pages;
// an access anywhere else faults.
class SparseRegion {
public:
    explicit SparseRegion(size_t bytes);
    ~SparseRegion();
    SparseRegion(const SparseRegion&) = delete;
    SparseRegion& operator=(const SparseRegion&) = delete;

    float* begin() const { return reinterpret_cast<float*>(base_); }
    float* end() const { return reinterpret_cast<float*>(base_ + bytes_); }
    // Makes the page holding p readable and writable (new pages read as zero).
    void open_page_of(const float* p);
    // The pages opened so far, as float ranges [first, first + floats_per_page()).
    const std::vector<float*>& open_pages() const { return open_; }
    size_t floats_per_page() const { return page_ / sizeof(float); }

private:
    unsigned char* base_;
    size_t bytes_;
    size_t page_;
    std::vector<float*> open_;
};

}  // namespace vecmath::test
