// The C library's allocation functions, counted: glibc lets a program define
// malloc and its family for itself and every library it loads, and offers its
// own implementations under __libc_ names to forward to. Under the
// sanitizers, which own the allocator, nothing is replaced here and only
// operator new is counted.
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
}  // namespace

extern "C" {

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

void* host::allocation_counting::allocate(std::size_t size) { return __libc_malloc(size); }
void* host::allocation_counting::allocateAligned(std::size_t size, std::size_t alignment) {
    return __libc_memalign(alignment, size);
}
void host::allocation_counting::free(void* pointer) { __libc_free(pointer); }
void host::allocation_counting::freeAligned(void* pointer) { __libc_free(pointer); }

#else

#include <cstdlib>

bool host::AllocationCounter::countsMallocFamily() { return false; }

void* host::allocation_counting::allocate(std::size_t size) { return std::malloc(size); }
void* host::allocation_counting::allocateAligned(std::size_t size, std::size_t alignment) {
    void* pointer = nullptr;
    return posix_memalign(&pointer, alignment, size) == 0 ? pointer : nullptr;
}
void host::allocation_counting::free(void* pointer) { std::free(pointer); }
void host::allocation_counting::freeAligned(void* pointer) { std::free(pointer); }

#endif
