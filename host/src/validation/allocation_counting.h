// What the counter's pieces share: one place that notes an allocation.
#pragma once

namespace host::allocation_counting {

// Counts one allocation when a counter is alive. Safe from inside malloc: it
// allocates nothing and needs no initialisation.
void note();

}  // namespace host::allocation_counting
