// The C library's allocation functions, counted: glibc lets a program define
// malloc and its family for itself and every library it loads, and offers its
// own implementations under __libc_ names to forward to. Its lock functions
// (mutexes, read-write locks) likewise, forwarding to the C library's own,
// found once with dlsym.
// Under the sanitizers, which own the allocator and watch the locks, nothing
// is replaced here: only operator new is counted, and no lock.
#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <cstddef>

#include "allocation_counting.h"
#include "host/allocation_counter.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define SUITE_SANITIZED_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define SUITE_SANITIZED_ALLOCATOR 1
#endif
#endif

#ifndef SUITE_SANITIZED_ALLOCATOR

namespace {
void note() { host::allocation_counting::note(host::allocation_counting::Route::CLibrary); }
void noteLock() { host::allocation_counting::note(host::allocation_counting::Route::Lock); }

// The C library's own function of that name (the next definition after
// this program's), looked up on the first call and kept in `found`.
template <class Function>
Function cLibrary(std::atomic<Function>& found, const char* name) {
    Function f = found.load(std::memory_order_acquire);
    if (f == nullptr) {
        f = reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
        found.store(f, std::memory_order_release);
    }
    return f;
}
}  // namespace

extern "C" {

int pthread_mutex_lock(pthread_mutex_t* mutex) noexcept {
    noteLock();
    static std::atomic<int (*)(pthread_mutex_t*)> real{nullptr};
    return cLibrary(real, "pthread_mutex_lock")(mutex);
}

int pthread_mutex_trylock(pthread_mutex_t* mutex) noexcept {
    noteLock();
    static std::atomic<int (*)(pthread_mutex_t*)> real{nullptr};
    return cLibrary(real, "pthread_mutex_trylock")(mutex);
}

int pthread_rwlock_rdlock(pthread_rwlock_t* lock) noexcept {
    noteLock();
    static std::atomic<int (*)(pthread_rwlock_t*)> real{nullptr};
    return cLibrary(real, "pthread_rwlock_rdlock")(lock);
}

int pthread_rwlock_wrlock(pthread_rwlock_t* lock) noexcept {
    noteLock();
    static std::atomic<int (*)(pthread_rwlock_t*)> real{nullptr};
    return cLibrary(real, "pthread_rwlock_wrlock")(lock);
}

void* __libc_malloc(std::size_t size) noexcept;
void* __libc_calloc(std::size_t count, std::size_t size) noexcept;
void* __libc_realloc(void* pointer, std::size_t size) noexcept;
void* __libc_memalign(std::size_t alignment, std::size_t size) noexcept;
void* __libc_valloc(std::size_t size) noexcept;
void __libc_free(void* pointer) noexcept;

void* malloc(std::size_t size) noexcept {
    note();
    return __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size) noexcept {
    note();
    return __libc_calloc(count, size);
}

void* realloc(void* pointer, std::size_t size) noexcept {
    note();
    return __libc_realloc(pointer, size);
}

void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept {
    note();
    return __libc_memalign(alignment, size);
}

void* memalign(std::size_t alignment, std::size_t size) noexcept {
    note();
    return __libc_memalign(alignment, size);
}

int posix_memalign(void** out, std::size_t alignment, std::size_t size) noexcept {
    if (alignment == 0 || alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) return EINVAL;
    note();
    void* pointer = __libc_memalign(alignment, size);
    if (pointer == nullptr) return ENOMEM;
    *out = pointer;
    return 0;
}

void* valloc(std::size_t size) noexcept {
    note();
    return __libc_valloc(size);
}

void free(void* pointer) noexcept { __libc_free(pointer); }

}  // extern "C"

bool host::AllocationCounter::countsMallocFamily() { return true; }
bool host::AllocationCounter::countsLocks() { return true; }

void* host::allocation_counting::allocate(std::size_t size) { return __libc_malloc(size); }
void* host::allocation_counting::allocateAligned(std::size_t size, std::size_t alignment) {
    return __libc_memalign(alignment, size);
}
void host::allocation_counting::free(void* pointer) { __libc_free(pointer); }
void host::allocation_counting::freeAligned(void* pointer) { __libc_free(pointer); }

#else

#include <cstdlib>

bool host::AllocationCounter::countsMallocFamily() { return false; }
bool host::AllocationCounter::countsLocks() { return false; }

void* host::allocation_counting::allocate(std::size_t size) { return std::malloc(size); }
void* host::allocation_counting::allocateAligned(std::size_t size, std::size_t alignment) {
    void* pointer = nullptr;
    return posix_memalign(&pointer, alignment, size) == 0 ? pointer : nullptr;
}
void host::allocation_counting::free(void* pointer) { std::free(pointer); }
void host::allocation_counting::freeAligned(void* pointer) { std::free(pointer); }

#endif
