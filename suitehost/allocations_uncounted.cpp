// On Windows each library carries its own operator new, so the host cannot
// count what a plug-in allocates: the validator skips those checks.
#include "commands.h"

namespace suitehost {

std::function<int64_t()> processAllocations() { return {}; }

}  // namespace suitehost
