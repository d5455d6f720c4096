// A module's pins as its description file lists them (index, name, data type,
// direction), declared once in the module's code; the tests check the
// description file against it.
#pragma once

#include <cstdint>
#include <string_view>

#include "mp/abi/timed_event.h"

namespace mp {

enum class PinFlow : int32_t { In, Out, InOut };

struct PinDeclaration {
    int32_t index;
    std::string_view name;
    MpDataType type;
    PinFlow flow;
};

}  // namespace mp
