// Builds without a converter (the Windows test build): a sound file at
// another rate is refused.
#include "host/error.h"
#include "resample.h"

namespace host {

std::vector<float> resampled(const std::vector<float>&, double) {
    throw HostError("this build cannot convert a sound file's sample rate: give the file's own rate");
}

}  // namespace host
