// The message boxes plug-ins showed, as the stand-in recorded them.
#include <cstdio>
#include <string>

#include "commands.h"
#include "platform/control.h"

namespace suitehost {

bool printMessageBoxes() {
    bool error = false;
    for (const auto& box : platform::messageBoxes()) {
        std::string caption, text;
        // Characters above ASCII become '?', so the comparison with the captions below only ever
        // sees ASCII.
        for (wchar_t c : box.caption) caption += c < 0x80 ? char(c) : '?';
        for (wchar_t c : box.text) text += c < 0x80 ? char(c) : '?';
        std::printf("message box \"%s\": %s\n", caption.c_str(), text.c_str());
        error = error || caption == "ERROR" || caption == "SHUTDOWN ERROR";
    }
    // Clearing the recorded boxes means each box is printed by one call only.
    platform::clearMessageBoxes();
    return error;
}

}  // namespace suitehost
