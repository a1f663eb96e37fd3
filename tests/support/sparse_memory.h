// Address space for walks far larger than memory: strides of gigabytes, element numbers past 2^31.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vecmath::test {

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
