// The counter, and the replaced operator new and delete in all their forms
// (their memory from the C library's allocator, uncounted there).
// On Windows every library links its own C++ runtime, so what is replaced
// here counts the program's own allocations only: a plug-in's are invisible
// there (the validator skips its allocation checks on Windows).
#include "host/allocation_counter.h"

#include <algorithm>
#include <atomic>
#include <new>

#include "allocation_counting.h"

namespace host::allocation_counting {
namespace {
// The number of live AllocationCounter objects; notes are dropped while it is zero.
std::atomic<int> counters{0};
// One tally per Route, indexed by the enumerator's value.
std::atomic<int64_t> counted[3] = {0, 0, 0};
}  // namespace

void note(Route route) {
    // Relaxed atomics take no lock and allocate nothing, so this can run from inside malloc
    // itself.
    if (counters.load(std::memory_order_relaxed) > 0)
        counted[int(route)].fetch_add(1, std::memory_order_relaxed);
}

}  // namespace host::allocation_counting

namespace {

namespace counting = host::allocation_counting;

void* allocate(std::size_t size) {
    // Counted once as operator new; the memory then comes from the uncounted allocate, so it is
    // not counted again as a C library call.
    counting::note(counting::Route::OperatorNew);
    // Zero bytes become one so each new yields a distinct non-null pointer; a null from the
    // allocator becomes bad_alloc.
    if (void* p = counting::allocate(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}

void* allocateAligned(std::size_t size, std::align_val_t alignment) {
    counting::note(counting::Route::OperatorNew);
    // Alignment is raised to at least a pointer's size, the smallest posix_memalign accepts.
    const std::size_t align = std::max(static_cast<std::size_t>(alignment), sizeof(void*));
    if (void* p = counting::allocateAligned(size == 0 ? 1 : size, align)) return p;
    throw std::bad_alloc();
}

void release(void* p) noexcept { counting::free(p); }
// Aligned blocks go back through freeAligned, which on Windows is _aligned_free, so aligned and
// plain deletes must stay apart.
void releaseAligned(void* p) noexcept { counting::freeAligned(p); }

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
// The nothrow forms reuse the throwing path and turn bad_alloc into nullptr.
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
// The size is unused: the C library frees by pointer alone.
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

AllocationCounter::AllocationCounter(CountedRoutes routes) : routes_(routes) {
    // All tallies are zeroed before the live count rises, even when another counter is alive, so
    // counting restarts from here.
    for (auto& count : allocation_counting::counted) count.store(0);
    allocation_counting::counters.fetch_add(1);
}

// Counting stops once the last counter goes; the tallies keep their values until a counter is next
// made.
AllocationCounter::~AllocationCounter() { allocation_counting::counters.fetch_sub(1); }

int64_t AllocationCounter::allocations() const {
    const int64_t cpp = allocation_counting::counted[int(allocation_counting::Route::OperatorNew)].load();
    const int64_t c = allocation_counting::counted[int(allocation_counting::Route::CLibrary)].load();
    // With CountedRoutes::All both routes add up: 2 news and 3 mallocs give 5, or 2 otherwise.
    return routes_ == CountedRoutes::All ? cpp + c : cpp;
}

int64_t AllocationCounter::locks() const {
    // Locks are reported whatever routes_ says.
    return allocation_counting::counted[int(allocation_counting::Route::Lock)].load();
}

}  // namespace host
