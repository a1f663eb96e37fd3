/*
 * Provides two kinds of guarded test memory on top of the platform's page calls (VirtualAlloc on
 * Windows, mmap elsewhere). GuardedFloats maps a read-write block and turns its first and last
 * pages inaccessible, placing the floats so the last one touches the trailing guard. SparseRegion
 * reserves inaccessible address space and opens single pages on request, keeping a list of opened
 * pages so that repeated requests for a page do nothing.
 */
#include "support/guarded_memory.h"

#include <algorithm>
#include <stdexcept>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace vecmath::test {
namespace {

size_t page_size() {
#if defined(_WIN32)
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwPageSize;
#else
    return static_cast<size_t>(sysconf(_SC_PAGESIZE));
#endif
}

unsigned char* map_pages(size_t bytes) {
#if defined(_WIN32)
    void* p = VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (p == nullptr) throw std::runtime_error("VirtualAlloc failed");
#else
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::runtime_error("mmap failed");
#endif
    return static_cast<unsigned char*>(p);
}

// Address space only: no memory is committed and every access faults.
unsigned char* reserve(size_t bytes) {
#if defined(_WIN32)
    void* p = VirtualAlloc(nullptr, bytes, MEM_RESERVE, PAGE_NOACCESS);
    if (p == nullptr) throw std::runtime_error("VirtualAlloc(MEM_RESERVE) failed");
#else
    void* p = mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) throw std::runtime_error("mmap(PROT_NONE) failed");
#endif
    return static_cast<unsigned char*>(p);
}

void protect(unsigned char* page, size_t bytes) {
#if defined(_WIN32)
    DWORD old;
    if (!VirtualProtect(page, bytes, PAGE_NOACCESS, &old)) throw std::runtime_error("VirtualProtect");
#else
    if (mprotect(page, bytes, PROT_NONE) != 0) throw std::runtime_error("mprotect failed");
#endif
}

void unmap(unsigned char* p, size_t bytes) {
#if defined(_WIN32)
    (void)bytes;
    // MEM_RELEASE requires size 0 and the base returned by VirtualAlloc, so `bytes` goes unused
    // here.
    VirtualFree(p, 0, MEM_RELEASE);
#else
    munmap(p, bytes);
#endif
}

}  // namespace

GuardedFloats::GuardedFloats(size_t count) : count_(count) {
    const size_t page = page_size();
    // Rounds up to whole pages: with 4096-byte pages, 1025 floats (4100 bytes) need 2 data pages,
    // so 4 pages are mapped in all.
    const size_t data_pages = (count * sizeof(float) + page - 1) / page;
    mapped_bytes_ = (data_pages + 2) * page;
    mapping_ = map_pages(mapped_bytes_);
    protect(mapping_, page);
    protect(mapping_ + (data_pages + 1) * page, page);
    // The trailing guard starts here, and begin() is end_ - count_, so the first float may sit
    // partway into the first data page.
    end_ = reinterpret_cast<float*>(mapping_ + (data_pages + 1) * page);
}

GuardedFloats::~GuardedFloats() { unmap(mapping_, mapped_bytes_); }

SparseRegion::SparseRegion(size_t bytes) : page_(page_size()) {
    // Rounds up to a whole page, e.g. 5000 bytes become 8192 with 4096-byte pages.
    bytes_ = (bytes + page_ - 1) / page_ * page_;
    base_ = reserve(bytes_);
}

SparseRegion::~SparseRegion() { unmap(base_, bytes_); }

void SparseRegion::open_page_of(const float* p) {
    // A pointer below base_ wraps to a huge unsigned offset, so it also fails the range check.
    const size_t offset = reinterpret_cast<const unsigned char*>(p) - base_;
    if (offset >= bytes_) throw std::out_of_range("outside the region");
    unsigned char* page = base_ + offset / page_ * page_;
    float* first = reinterpret_cast<float*>(page);
    // A page already opened returns early, so open_ holds each page once.
    if (std::find(open_.begin(), open_.end(), first) != open_.end()) return;
#if defined(_WIN32)
    if (VirtualAlloc(page, page_, MEM_COMMIT, PAGE_READWRITE) == nullptr) {
        throw std::runtime_error("VirtualAlloc(MEM_COMMIT) failed");
    }
#else
    if (mprotect(page, page_, PROT_READ | PROT_WRITE) != 0) throw std::runtime_error("mprotect failed");
#endif
    open_.push_back(first);
}

}  // namespace vecmath::test
