// Every test program draws with the same software rasteriser code on every
// x86-64 machine: Mesa's llvmpipe would otherwise compile its shaders for the
// processor's widest vectors and fused multiply-adds (AVX, AVX-512, FMA),
// and frames would differ in their last bits from one machine to the next.
// Set before main, so before the first GL context loads the driver; a value
// given from outside is kept.
#include <cstdlib>

namespace {

const bool rasteriserPinned = [] {
    setenv("GALLIUM_OVERRIDE_CPU_CAPS", "sse4.1", 0);
    return true;
}();

}  // namespace
