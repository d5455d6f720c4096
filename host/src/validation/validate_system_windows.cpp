// What the validator reads of the system on Windows: nothing. The system
// counts no window, context, class or timer per program that the validator
// could compare, and a message box there waits for a person.
#include "validate_checks.h"

namespace host::validate {

std::optional<platform::LiveCounts> systemCounts() { return std::nullopt; }

std::optional<std::vector<std::string>> takeMessageBoxes() { return std::nullopt; }

}  // namespace host::validate
