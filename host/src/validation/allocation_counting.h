// What the counter's pieces share: one place that notes an allocation, and
// the C library's allocator without counting (for operator new, which is
// counted as itself).
#pragma once

#include <cstddef>

namespace host::allocation_counting {

// What is counted: an allocation by either route, or a lock taken.
enum class Route { OperatorNew, CLibrary, Lock };

// Counts one allocation (or lock) when a counter is alive. Safe from inside malloc: it
// allocates nothing and needs no initialisation.
void note(Route route);

// Memory from the C library's allocator, not counted; aligned memory is
// given back with freeAligned.
void* allocate(std::size_t size);
void* allocateAligned(std::size_t size, std::size_t alignment);
void free(void* pointer);
void freeAligned(void* pointer);

}  // namespace host::allocation_counting
