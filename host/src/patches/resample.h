// Sample-rate conversion of a whole signal, for sound files played at
// another rate than their own.
#pragma once

#include <vector>

namespace host {

// The signal at `ratio` times its rate (output rate / input rate, 1/256..256).
// Throws HostError when it cannot be converted.
std::vector<float> resampled(const std::vector<float>& samples, double ratio);

}  // namespace host
