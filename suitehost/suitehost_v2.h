// The version-2 parts of suitehost (see suitehost.cpp for the commands).
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/library.h"

namespace suitehost {

// Prints a version-2 library's properties and the pins its processing object
// declares and its GUI object adds; false when they disagree with the
// description.
bool describeV2(const std::shared_ptr<host::Library>& library);

// Opens the library's processing object, runs `blocks` blocks and prints the
// pin status changes it reported (with the pin's value where the host knows it).
void runV2Dsp(const std::shared_ptr<host::Library>& library, float sampleRate, long long blocks, int32_t blockSize);

}  // namespace suitehost
