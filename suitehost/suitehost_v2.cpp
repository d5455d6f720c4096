// The version-2 parts of suitehost: describing a version-2 library and
// setting the GUI pins of its module.
#include "suitehost_v2.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "commands.h"

#include "host/pin_range.h"
#include "host/v2_gui.h"
#include "host/v2_module.h"

namespace suitehost {

namespace {

// Parses the whole text as a base-10 number through strtoll and accepts it only if the text is
// non-empty, has nothing after the digits and fits in 32 bits. For example, "12x" stops at 'x' and
// "3000000000" exceeds INT32_MAX, so both throw a UsageError that names the pin.
int32_t integer(const std::string& pin, const std::string& text) {
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || value < INT32_MIN || value > INT32_MAX)
        throw UsageError("pin \"" + pin + "\": \"" + text + "\" is not an integer");
    return int32_t(value);
}

// The number of entries of a choice list ("a,b,c" or "a=0,b=1"), 0 when none.
int32_t choiceCount(const std::string& choices) {
    // Commas plus one: "a,b,c" gives 3, "a=0,b=1" gives 2 and a lone "a" gives 1.
    if (choices.empty()) return 0;
    return int32_t(std::count(choices.begin(), choices.end(), ',')) + 1;
}

// The five listed datatypes are cast straight to host::PinType for their printed name, so the DT_
// values are used as PinType values. Any other number prints as its digits, for example "type 42".
std::string v2TypeName(int32_t datatype) {
    switch (datatype) {
        case DT_ENUM_LIST:
        case DT_BOOL:
        case DT_FSAMPLE:
        case DT_FLOAT_VALUE:
        case DT_INT:
            return std::string(host::toString(static_cast<host::PinType>(datatype)));
        default:
            return "type " + std::to_string(datatype);
    }
}

// Only DR_OUT reads as "out"; every other value, unknown ones included, prints as "in".
std::string v2DirectionName(int32_t direction) { return direction == DR_OUT ? "out" : "in"; }

// Compares one pin the module reported with its description; prints a
// failure line and returns false when they differ.
bool agrees(const host::KindDescription& kind, size_t index, const std::string& name, int32_t datatype,
            int32_t direction, const int32_t* flags) {
    // The description pin is looked up by the module's index, not by name, and a missing entry
    // counts as a difference.
    const host::PinDescription* described = kind.findPin(int32_t(index));
    // Direction is compared only as out or not out on both sides. Flags are compared only when a
    // pointer is passed, which the GUI pins never do.
    const bool same = described != nullptr && described->name == name &&
                      static_cast<int32_t>(described->type) == datatype &&
                      (described->direction == host::PinDirection::Out) == (direction == DR_OUT) &&
                      (flags == nullptr || described->flags == *flags);
    if (!same) std::printf("      FAILED: pin %zu differs from the description\n", index);
    return same;
}

}  // namespace

// Returns false without printing pins when the description lists anything but this one module.
// Otherwise it checks the processing pins and then the GUI pins, and every mismatch prints its own
// line before the overall result is returned.
bool describeV2(const std::shared_ptr<host::Library>& library) {
    const auto& description = library->description();
    const host::V2Properties properties = host::readProperties(*library);
    // With no newline, find gives npos and substr keeps the whole text.
    const std::string aboutFirstLine = properties.about.substr(0, properties.about.find('\n'));
    std::printf("  module \"%s\" (%s)\n    about: %s\n    flags %d, GUI flags %d, SDK version %d\n",
                properties.id.c_str(), properties.name.c_str(), aboutFirstLine.c_str(), properties.flags,
                properties.guiFlags, properties.sdkVersion);
    bool passed = true;
    const host::PluginDescription* plugin = description.findPlugin(properties.id);
    // The description must hold this module and nothing else (size exactly 1); no instance is
    // created when it doesn't.
    if (plugin == nullptr || description.plugins.size() != 1) {
        std::printf("    FAILED: the description does not list exactly this module\n");
        return false;
    }

    auto dsp = host::V2DspInstance::create(library);
    std::printf("    dsp: %zu pins declared\n", dsp->declaredPins().size());
    for (const auto& pin : dsp->declaredPins()) {
        // When the description has no processing kind, the pin line is printed without value
        // facts.
        const host::PinDescription* described = plugin->dsp ? plugin->dsp->findPin(pin.index) : nullptr;
        std::printf("      pin %-3d %-24s %-6s %-4s flags 0x%-4x %s\n", pin.index, pin.name.c_str(),
                    v2TypeName(pin.datatype).c_str(), v2DirectionName(pin.direction).c_str(), unsigned(pin.flags),
                    described ? valueFacts(*described).c_str() : "");
        // agrees is evaluated before "&& passed", so every pin is checked and reported even after
        // an earlier failure. With no processing description, an empty KindDescription is passed
        // and every pin fails.
        passed = agrees(plugin->dsp.value_or(host::KindDescription{}), size_t(pin.index), pin.name, pin.datatype,
                        pin.direction, &pin.flags) && passed;
    }
    // The per-pin loop only catches pins the module declares, so this count comparison catches
    // described pins it doesn't declare.
    const size_t describedDsp = plugin->dsp ? plugin->dsp->pins.size() : 0;
    if (describedDsp != dsp->declaredPins().size()) {
        std::printf("      FAILED: %zu pins described\n", describedDsp);
        passed = false;
    }

    // With no GUI in the description, the check passes only if the library also makes no GUI
    // object.
    if (!plugin->gui) {
        const bool none = !host::V2GuiInstance::makesGuiObject(library);
        std::printf("    gui: %s\n", none ? "none" : "FAILED: made but not described");
        return passed && none;
    }
    auto gui = host::V2GuiInstance::create(library);
    // The pin list is read after create, so it counts the pins the object added while
    // initialising.
    std::printf("    gui: %zu pins once initialised\n", gui->pins().size());
    for (size_t i = 0; i < gui->pins().size(); ++i) {
        const host::V2GuiPin& pin = gui->pins()[i];
        const host::PinDescription* described = plugin->gui->findPin(int32_t(i));
        std::printf("      pin %-3zu %-24s %-6s %-4s %s\n", i, pin.name.c_str(), v2TypeName(pin.datatype).c_str(),
                    v2DirectionName(pin.direction).c_str(), described ? valueFacts(*described).c_str() : "");
        passed = agrees(*plugin->gui, i, pin.name, pin.datatype, pin.direction, nullptr) && passed;
    }
    // As above, this catches described GUI pins that the object never produced.
    if (plugin->gui->pins.size() != gui->pins().size()) {
        std::printf("      FAILED: %zu pins described\n", plugin->gui->pins.size());
        passed = false;
    }
    return passed;
}

const char* const guiHelp =
    "usage: suitehost gui LIBRARY [options]\n"
    "\n"
    "Creates the GUI object of a version-2 library as a fresh module, applies the\n"
    "writes in order (each stored, then told to the object, which may write other\n"
    "pins in turn) and prints every GUI pin afterwards.\n"
    "\n"
    "options:\n"
    "  --set PIN=VALUE        write VALUE to PIN (the first pin of that name, or an\n"
    "                         index); a choice takes the index of an entry of its list;\n"
    "                         repeatable\n";

int runGui(const CommandLine& line) {
    std::vector<PinSetting> settings;
    const auto positional = line.parse(1, 1, "LIBRARY", {
        {"--set", true, [&](const std::string& v) { settings.push_back(pinSetting(v, false)); }},
    });
    const auto library = host::Library::open(positional[0]);
    // Rejects a library of any other generation before a GUI object is made.
    if (library->description().generation != 2) throw UsageError("gui takes a version-2 library");
    auto gui = host::V2GuiInstance::create(library);
    // Writes go in command-line order, so a later --set can overwrite a pin that an earlier write
    // caused the object to change.
    for (const auto& [name, text, sample] : settings) {
        // A negative index means no pin matched the name or index.
        const int32_t index = gui->findPin(name);
        if (index < 0) throw UsageError("the module has no GUI pin \"" + name + "\"");
        const int32_t datatype = gui->pin(index).datatype;
        char* end = nullptr;
        // The description's range for the pin, where it gives one.
        const host::PinDescription* described =
            library->description().plugins.empty() || !library->description().plugins[0].gui
                ? nullptr
                : library->description().plugins[0].gui->findPin(index);
        // outOfRange yields a reason only when the bytes fall outside the described range, and
        // that reason becomes the usage error.
        const auto checkRange = [&](const host::Bytes& bytes) {
            if (described == nullptr) return;
            if (const auto why = host::outOfRange(*described, bytes)) throw UsageError(*why);
        };
        // strtof must consume all the text. "nan", "inf" and overflowing input such as "1e40"
        // (which becomes infinity) are then refused by the finiteness check.
        if (datatype == DT_FLOAT_VALUE) {
            const float value = std::strtof(text.c_str(), &end);
            if (text.empty() || *end != '\0')
                throw UsageError("pin \"" + name + "\": \"" + text + "\" is not a number");
            if (!std::isfinite(value)) throw UsageError("pin \"" + name + "\" takes a finite number, not " + text);
            checkRange(host::bytesOf(value));
            gui->setFloat(index, value);
        } else if (datatype == DT_ENUM_LIST || datatype == DT_INT || datatype == DT_BOOL) {
            const int32_t value = integer(name, text);
            // An enum index is bounded only when the pin carries a non-empty list. For example,
            // with "a,b,c", values 0..2 pass and 3 or -1 throw.
            const int32_t choices = choiceCount(gui->pin(index).choices);
            if (datatype == DT_ENUM_LIST && choices > 0 && (value < 0 || value >= choices))
                throw UsageError("pin \"" + name + "\" chooses from " + std::to_string(choices) + " entries (0.." +
                                 std::to_string(choices - 1) + ": " + gui->pin(index).choices + "), not " + text);
            // Booleans skip the described range check; enums and ints are checked against it after
            // the list bound.
            if (datatype != DT_BOOL) checkRange(host::bytesOf(value));
            gui->setInt(index, value);
        } else {
            // Every other datatype is stored as the raw text, unchecked.
            gui->setText(index, text);
        }
    }

    // Printed only after all writes, so the table shows the values the object itself wrote in
    // response.
    std::printf("%-5s %-16s %-6s %-4s %s\n", "pin", "name", "type", "dir", "value");
    for (size_t i = 0; i < gui->pins().size(); ++i) {
        const host::V2GuiPin& pin = gui->pins()[i];
        std::string value;
        if (pin.datatype == DT_FLOAT_VALUE) {
            char buffer[32];
            // %.9g gives enough significant digits to show any float exactly.
            std::snprintf(buffer, sizeof buffer, "%.9g", double(pin.floatValue()));
            value = buffer;
        } else if (pin.datatype == DT_ENUM_LIST || pin.datatype == DT_INT || pin.datatype == DT_BOOL) {
            value = std::to_string(pin.intValue());
        } else {
            value = "\"" + pin.text + "\"";
        }
        if (!pin.choices.empty()) value += "  [" + pin.choices + "]";
        std::printf("%-5zu %-16s %-6s %-4s %s\n", i, pin.name.c_str(), v2TypeName(pin.datatype).c_str(),
                    v2DirectionName(pin.direction).c_str(), value.c_str());
    }
    return exitOk;
}

// Opens the instance before running it for blocks × blockSize samples, computed in long long, and
// then reports every status change collected during the run.
void runV2Dsp(const std::shared_ptr<host::Library>& library, float sampleRate, long long blocks, int32_t blockSize) {
    host::V2Options options;
    options.sampleRate = sampleRate;
    options.blockSize = blockSize;
    auto dsp = host::V2DspInstance::create(library, options);
    dsp->open();
    dsp->run(blocks * blockSize);
    std::printf("%-10s %-16s %-8s %s\n", "sample", "pin", "status", "value");
    for (const auto& change : dsp->statusChanges()) {
        std::string name = std::to_string(change.pinIndex);
        std::string type;
        for (const auto& pin : dsp->declaredPins())
            if (pin.index == change.pinIndex) name = pin.name, type = v2TypeName(pin.datatype);
        std::string value;
        if (change.hasValue) {
            float asFloat;
            // The raw 32 bits are reinterpreted as a float through memcpy. They are printed that
            // way only when the pin's type name is "float"; otherwise they are printed as a signed
            // integer.
            std::memcpy(&asFloat, &change.valueBits, 4);
            char text[32];
            std::snprintf(text, sizeof text, "%.9g", double(asFloat));
            value = type == "float" ? text : std::to_string(int32_t(change.valueBits));
        }
        // The change's host clock is what fills the "sample" column.
        std::printf("%-10u %-16s %-8d %s\n", change.hostClock, name.c_str(), change.status, value.c_str());
    }
}

const Command guiCommand{"gui",
                         "gui LIBRARY ...        set a version-2 module's GUI pins and print them all",
                         guiHelp, runGui};

}  // namespace suitehost
