// The tests count allocations with the host's counter (every form of operator
// new and the C library's allocator), linked into every test executable.
#pragma once

#include "host/allocation_counter.h"

namespace testing_support {

using AllocationCounter = host::AllocationCounter;

}  // namespace testing_support
