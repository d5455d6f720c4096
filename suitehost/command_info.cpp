// suitehost info: describe libraries and check their plug-in kinds.
#include <cstdio>

#include "commands.h"
#include "host/dsp_instance.h"
#include "host/gui_instance.h"
#include "host/library.h"
#include "host/pin_range.h"
#include "suitehost_v2.h"

namespace suitehost {

// Help text for the info command. The Command at the end of the file pairs it with runInfo.
const char* const infoHelp =
    "usage: suitehost info LIBRARY...\n"
    "\n"
    "Prints each library's plug-ins with their kinds and pins (from the description\n"
    "file beside the library: each pin's default, range, unit and choices), and checks that every described kind can be created\n"
    "and released through the library's factory and that no other kind is registered.\n"
    "For version-2 libraries it prints the module's properties and the pins its\n"
    "processing object declares and its GUI object adds, and checks them against\n"
    "the description.\n"
    "Exit status 1 when a check fails or a file is not a plug-in library.\n";

namespace {

// A described kind passes only on MP_OK. An undescribed kind passes only on MP_NOSUPPORT, printed
// as "none". Any other status is reported as FAILED together with its number.
std::string kindLine(const char* kind, int32_t status, bool described) {
    std::string line = std::string("    ") + kind + ": ";
    if (described)
        line +=
            status == mp::MP_OK ? "created and released" : "FAILED: createModule returned " + std::to_string(status);
    else
        line += status == mp::MP_NOSUPPORT
                    ? "none"
                    : "FAILED: registered but not described (status " + std::to_string(status) + ")";
    return line;
}

// One line per described pin: index, name, type, direction, and the default and range facts from
// valueFacts.
void printPins(const host::KindDescription& kind) {
    for (const auto& pin : kind.pins)
        std::printf("      pin %-3d %-24s %-6s %-5s %s\n", pin.index, pin.name.c_str(),
                    std::string(host::toString(pin.type)).c_str(), std::string(host::toString(pin.direction)).c_str(),
                    valueFacts(pin).c_str());
}

// Both creation statuses are fetched before the && chain. So after a failure every later plug-in
// is still created, checked and printed, and passed only records that something failed.
bool describeV3(const std::shared_ptr<host::Library>& library) {
    bool passed = true;
    for (const auto& plugin : library->description().plugins) {
        std::printf("  plug-in \"%s\" (%s)\n", plugin.id.c_str(), plugin.name.c_str());
        const int32_t dsp = host::DspInstance::creationStatus(library, plugin.id);
        const int32_t gui = host::GuiInstance::creationStatus(library, plugin.id);
        passed = passed && (plugin.dsp ? dsp == mp::MP_OK : dsp == mp::MP_NOSUPPORT) &&
                 (plugin.gui ? gui == mp::MP_OK : gui == mp::MP_NOSUPPORT);
        std::printf("%s\n", kindLine("dsp", dsp, plugin.dsp.has_value()).c_str());
        if (plugin.dsp) printPins(*plugin.dsp);
        std::printf("%s\n", kindLine("gui", gui, plugin.gui.has_value()).c_str());
        if (plugin.gui) printPins(*plugin.gui);
    }
    return passed;
}

}  // namespace

// What a host delivers first and what it accepts.
std::string valueFacts(const host::PinDescription& pin) {
    // A pin without default bytes gets no facts at all, not even its range.
    const auto bytes = host::defaultBytes(pin);
    if (!bytes) return {};
    char number[32];
    std::snprintf(number, sizeof number, "%g", *pin.defaultValue);
    // A Bool default is shown through formatValue. Every other type shows the described number
    // with %g.
    std::string text = "default " + (pin.type == host::PinType::Bool ? host::formatValue(pin.type, *bytes) : number);
    if (!pin.unit.empty()) text += " " + pin.unit;
    // Int and Choice defaults get their choice label in parentheses when the pin names one for
    // that integer.
    if (pin.type == host::PinType::Int || pin.type == host::PinType::Choice)
        if (const auto label = pin.choiceLabel(host::intOf(*bytes)); !label.empty())
            text += " (" + std::string(label) + ")";
    if (pin.type != host::PinType::Bool) text += ", takes " + host::rangeText(pin);
    return text;
}

int runInfo(const CommandLine& line) {
    // Takes one or more positional arguments, each one a library path.
    const auto libraries = line.parse(1, SIZE_MAX, "at least one LIBRARY", {});
    bool allPassed = true;
    for (const auto& path : libraries) {
        const auto library = host::Library::open(path);
        const auto& description = library->description();
        std::printf("%s (version %d) %s\n", description.library.c_str(), description.generation, path.c_str());
        // The describe call comes before && allPassed, so every library is still described after
        // an earlier one failed.
        allPassed = (description.generation == 2 ? describeV2(library) : describeV3(library)) && allPassed;
    }
    return allPassed ? exitOk : exitFailed;
}

// Registers the info command with its summary, help text and runInfo.
const Command infoCommand{"info",
                          "info LIBRARY...        describe libraries and check that each plug-in kind can be made",
                          infoHelp, runInfo};

}  // namespace suitehost
