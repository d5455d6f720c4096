// On Windows each library links its own C runtime: the program cannot stand
// in for a plug-in's malloc, so only the program's own operator new is
// counted (allocation_counter.cpp).
#include "host/allocation_counter.h"

bool host::AllocationCounter::countsMallocFamily() { return false; }
