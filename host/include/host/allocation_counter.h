// Counts heap allocations made anywhere in the process (plug-ins included)
// while a counter is alive: every form of operator new (plain, array, sized,
// aligned, nothrow) and, where the C library lets a program stand in for its
// allocator (glibc), malloc, calloc, realloc, aligned_alloc, posix_memalign,
// memalign and valloc; and there, too, the locks taken (pthread mutexes,
// read-write locks: std::mutex among them). A program that links this library replaces those
// functions for itself and for the libraries it loads (which must find them:
// link the program with its symbols exported).
//
// Counters are for the thread that runs the audio path under test (the
// validator's, a test's); whatever thread allocates while one is alive counts.
#pragma once

#include <cstdint>

namespace host {

// What a counter counts: every route, or operator new alone (the allocations
// of C++ code, without a C library's or a GL driver's own mallocs).
enum class CountedRoutes { All, OperatorNew };

class AllocationCounter {
public:
    explicit AllocationCounter(CountedRoutes routes = CountedRoutes::All);
    ~AllocationCounter();
    AllocationCounter(const AllocationCounter&) = delete;
    AllocationCounter& operator=(const AllocationCounter&) = delete;

    // Allocations since this counter was made.
    int64_t allocations() const;
    // Locks taken since this counter was made (where countsLocks()).
    int64_t locks() const;

    // Whether the C library's allocation functions are counted here (not on
    // Windows, where each library has its own C runtime, nor under the
    // sanitizers, which own the allocator themselves).
    static bool countsMallocFamily();
    // Whether the C library's lock functions are counted here (as for the
    // allocation functions: glibc, unsanitized).
    static bool countsLocks();

private:
    CountedRoutes routes_;
};

}  // namespace host
