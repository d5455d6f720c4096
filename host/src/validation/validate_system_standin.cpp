// What the validator reads of the system on this machine: the stand-in's
// records.
#include "validate_checks.h"

namespace host::validate {

std::optional<platform::LiveCounts> systemCounts() { return platform::liveCounts(); }

std::optional<std::vector<std::string>> takeMessageBoxes() {
    std::vector<std::string> captions;
    for (const auto& box : platform::messageBoxes()) {
        std::string caption;
        for (wchar_t c : box.caption) caption += c < 0x80 ? char(c) : '?';
        captions.push_back(std::move(caption));
    }
    platform::clearMessageBoxes();
    return captions;
}

}  // namespace host::validate
