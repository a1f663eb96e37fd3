#include "support/guarded_memory.h"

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
    VirtualFree(p, 0, MEM_RELEASE);
#else
    munmap(p, bytes);
#endif
}

}  // namespace

GuardedFloats::GuardedFloats(size_t count) : count_(count) {
    const size_t page = page_size();
    const size_t data_pages = (count * sizeof(float) + page - 1) / page;
    mapped_bytes_ = (data_pages + 2) * page;
    mapping_ = map_pages(mapped_bytes_);
    protect(mapping_, page);
    protect(mapping_ + (data_pages + 1) * page, page);
    end_ = reinterpret_cast<float*>(mapping_ + (data_pages + 1) * page);
}

GuardedFloats::~GuardedFloats() { unmap(mapping_, mapped_bytes_); }

}  // namespace vecmath::test
