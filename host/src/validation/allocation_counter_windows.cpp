// On Windows each library links its own C runtime: the program cannot stand
// in for a plug-in's malloc, so only the program's own operator new is
// counted (allocation_counter.cpp), its memory from this program's runtime.
#include <malloc.h>

#include <cstdlib>

#include "allocation_counting.h"
#include "host/allocation_counter.h"

bool host::AllocationCounter::countsMallocFamily() { return false; }
bool host::AllocationCounter::countsLocks() { return false; }

void* host::allocation_counting::allocate(std::size_t size) { return std::malloc(size); }
void* host::allocation_counting::allocateAligned(std::size_t size, std::size_t alignment) {
    return _aligned_malloc(size, alignment);
}
void host::allocation_counting::free(void* pointer) { std::free(pointer); }
void host::allocation_counting::freeAligned(void* pointer) { _aligned_free(pointer); }
