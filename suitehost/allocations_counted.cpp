// This machine's build counts the process's allocations with the host's
// counter, which stands in for operator new and the C library's allocator for
// the host and the plug-ins alike.
#include "commands.h"
#include "host/allocation_counter.h"

namespace suitehost {

std::function<int64_t()> processAllocations() {
    static const host::AllocationCounter counter;
    return [] { return counter.allocations(); };
}

}  // namespace suitehost
