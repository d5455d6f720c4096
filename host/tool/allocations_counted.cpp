// This machine's build counts the process's allocations with the tests'
// counter, which replaces operator new for the host and the plug-ins alike.
#include "allocation_counter.h"
#include "commands.h"

namespace suitehost {

std::function<int64_t()> processAllocations() {
    static const testing_support::AllocationCounter counter;
    return [] { return counter.allocations(); };
}

}  // namespace suitehost
