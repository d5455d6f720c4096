// The counter, and the replaced operator new and delete in all their forms.
// On Windows every library links its own C++ runtime, so what is replaced
// here counts the program's own allocations only: a plug-in's are invisible
// there (the validator skips its allocation checks on Windows).
#include "host/allocation_counter.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

#include "allocation_counting.h"

namespace host::allocation_counting {
namespace {
std::atomic<int> counters{0};
std::atomic<int64_t> counted{0};
}  // namespace

void note() {
    if (counters.load(std::memory_order_relaxed) > 0) counted.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace host::allocation_counting

namespace {

using host::allocation_counting::note;

// Memory for operator new comes from the C library's allocator; where that
// is counted itself (glibc), it is counted there and not twice here.
void* allocate(std::size_t size) {
    if (!host::AllocationCounter::countsMallocFamily()) note();
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}

void* allocateAligned(std::size_t size, std::align_val_t alignment) {
    if (!host::AllocationCounter::countsMallocFamily()) note();
    const std::size_t align = std::max(static_cast<std::size_t>(alignment), sizeof(void*));
#ifdef _WIN32
    if (void* p = _aligned_malloc(size == 0 ? 1 : size, align)) return p;
#else
    void* p = nullptr;
    if (posix_memalign(&p, align, size == 0 ? 1 : size) == 0) return p;
#endif
    throw std::bad_alloc();
}

void release(void* p) noexcept { std::free(p); }

void releaseAligned(void* p) noexcept {
#ifdef _WIN32
    _aligned_free(p);
#else
    std::free(p);
#endif
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void* operator new(std::size_t size, std::align_val_t alignment) { return allocateAligned(size, alignment); }
void* operator new[](std::size_t size, std::align_val_t alignment) { return allocateAligned(size, alignment); }
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    try {
        return allocateAligned(size, alignment);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t& tag) noexcept {
    return operator new(size, alignment, tag);
}

void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete(void* p, std::align_val_t) noexcept { releaseAligned(p); }
void operator delete[](void* p, std::align_val_t) noexcept { releaseAligned(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { releaseAligned(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { releaseAligned(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { releaseAligned(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { releaseAligned(p); }

namespace host {

AllocationCounter::AllocationCounter() {
    allocation_counting::counted.store(0);
    allocation_counting::counters.fetch_add(1);
}

AllocationCounter::~AllocationCounter() { allocation_counting::counters.fetch_sub(1); }

int64_t AllocationCounter::allocations() const { return allocation_counting::counted.load(); }

}  // namespace host
