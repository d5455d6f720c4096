// Checks of a version-2 library: its module properties, the pins its
// processing object declares against the description, processing at many
// sample rates with rate and block-size changes while open, and its GUI
// object's reads and writes through the callback, in range and hostile, with
// the host's notices re-entering from inside each write.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "host/v2_gui.h"
#include "host/v2_module.h"
#include "validate_checks.h"

namespace host::validate {
namespace {

constexpr int32_t smallerBlock = 17;
// The deepest chain of notices re-entering from inside writes that a host
// follows before it calls the chain endless.
constexpr int32_t nestingLimit = 16;  // the block size told while open, late in a run
constexpr float sampleRates[] = {44100.0f, 48000.0f, 22050.0f, 96000.0f, 192000.0f, 11025.0f, 37123.0f};

std::string properties(const Library& library) {
    const V2Properties properties = readProperties(library);
    if (properties.id.empty() || properties.name.empty()) return "the module's properties have no id or name";
    if (library.description().findPlugin(properties.id) == nullptr)
        return "the module's id \"" + properties.id + "\" is not the described plug-in";
    return {};
}

std::string declaredPinsMatch(const std::shared_ptr<Library>& library) {
    const auto instance = V2DspInstance::create(library);
    const PluginDescription& plugin = library->description().plugins.at(0);
    const size_t described = plugin.dsp ? plugin.dsp->pins.size() : 0;
    if (instance->declaredPins().size() != described)
        return std::to_string(instance->declaredPins().size()) + " pins declared, " + std::to_string(described) +
               " described";
    for (const V2DeclaredPin& pin : instance->declaredPins())
        if (const PinDescription* description = plugin.dsp->findPin(pin.index);
            description == nullptr || description->name != pin.name)
            return "declared pin " + std::to_string(pin.index) + " \"" + pin.name + "\" is not described so";
    return {};
}

// Opens the object at `rate`, runs it with random status changes on its pins,
// changes the rate and the block size while open, asks for its process
// information, and checks its audio stays finite; counts the
// blocks that allocated.
std::string processes(const Checks& checks, const std::shared_ptr<Library>& library, float rate, int blocks,
                      std::mt19937_64& random, int64_t& allocatingBlocks) {
    const auto instance = V2DspInstance::create(library, V2Options{rate, 64, std::nullopt, true, true});
    instance->open();
    for (int block = 0; block < blocks; ++block) {
        if (!instance->declaredPins().empty() && random() % 4 == 0) {
            const auto& pin = instance->declaredPins()[random() % instance->declaredPins().size()];
            instance->scheduleStatus(instance->clock() + uint32_t(random() % 64), pin.index, int32_t(random() % 3));
        }
        if (block == blocks / 2) instance->dispatch(seffSetSampleRate, 0, 0, nullptr, rate * 2.0f);
        if (block == 3 * blocks / 4) instance->dispatch(seffSetBlockSize, 0, smallerBlock);
        const int32_t size = int32_t(1 + random() % uint32_t(block >= 3 * blocks / 4 ? smallerBlock : 64));
        const int64_t before = checks.allocations();
        instance->runBlock(size);
        if (checks.allocations() != before) ++allocatingBlocks;
        if (auto fault = audioFinite(*instance, "at " + std::to_string(int(rate)) + " Hz"); !fault.empty())
            return fault;
    }
    instance->processInfo();
    instance->close();
    return {};
}

// Times blocks of 128 samples at 48 kHz against their real duration.
std::string processingTimeV2(const std::shared_ptr<Library>& library, int blocks) {
    constexpr int32_t samples = 128;
    constexpr float rate = 48000.0f;
    const auto instance = V2DspInstance::create(library, V2Options{rate, samples, std::nullopt, true, true});
    instance->open();
    instance->runBlock(samples);
    auto fault = processingTime([&] { instance->runBlock(samples); }, samples, rate, blocks);
    instance->close();
    return fault;
}

// A user's edit of each of the GUI's value pins: in range, or (hostile) any
// number or choice at all. A number in range is positive: the version-2
// modules take frequencies' logarithms, and a frequency of 0 Hz or less has
// no voltage.
void editEveryPin(V2GuiInstance& gui, bool hostile, std::mt19937_64& random) {
    for (size_t index = 0; index < gui.pins().size(); ++index) {
        const V2GuiPin& pin = gui.pins()[index];
        if (pin.datatype == DT_FLOAT_VALUE) {
            float value = std::uniform_real_distribution<float>(0.01f, 10.0f)(random);
            if (hostile) {
                Bytes bytes = randomValue(PinType::Float, true, random);
                bytes.resize(sizeof(float));
                std::memcpy(&value, bytes.data(), sizeof value);
            }
            gui.setFloat(int32_t(index), value);
        } else if (pin.datatype == DT_INT || pin.datatype == DT_ENUM_LIST) {
            gui.setInt(int32_t(index), hostile ? int32_t(uint32_t(random())) : int32_t(random() % 2));
        }
    }
}

// What the GUI object wrote since the records were last cleared: to pins the
// host holds, finite numbers unless `hostile`, and never an endless chain of
// writes re-entering through the notices of the pins written.
std::string inspectWrites(const V2GuiInstance& gui, bool hostile) {
    if (gui.cutNotices() > 0)
        return "its writes re-enter without end: " + std::to_string(gui.cutNotices()) + " notices nested deeper than " +
               std::to_string(nestingLimit) + " were left out";
    for (const V2GuiWrite& write : gui.writes()) {
        if (write.pinIndex < 0 || size_t(write.pinIndex) >= gui.pins().size())
            return "writes to pin " + std::to_string(write.pinIndex) + ", which the host does not hold";
        const V2GuiPin& pin = gui.pins()[size_t(write.pinIndex)];
        if (!hostile && !write.text && pin.datatype == DT_FLOAT_VALUE && !std::isfinite(write.opt))
            return "writes a value that is not a finite number to pin \"" + pin.name + "\"";
    }
    return {};
}

// Edits every pin many times, each edit told to the object, which answers
// with writes that the host tells it of again from inside the write.
std::string guiReadsAndWrites(const std::shared_ptr<Library>& library, int rounds, std::mt19937_64& random) {
    for (bool restored : {false, true}) {
        const auto gui = V2GuiInstance::create(library, V2GuiOptions{restored, true, true, 0, nestingLimit});
        for (bool hostile : {false, true}) {
            for (int round = 0; round < rounds; ++round) editEveryPin(*gui, hostile, random);
            if (auto fault = inspectWrites(*gui, hostile); !fault.empty())
                return (hostile ? "after hostile values: " : "") + fault;
            gui->clearRecords();
        }
        gui->close();
    }
    return {};
}

}  // namespace

void checkV2(Checks& checks, const std::shared_ptr<Library>& library) {
    checks.run("v2-properties", [&](auto&) { return properties(*library); });
    checks.run("v2-pins", [&](auto&) { return declaredPinsMatch(library); });
    const size_t rates = std::min(std::size(sampleRates), size_t(2 + checks.level()));
    int64_t allocatingBlocks = 0;
    int64_t blocksRun = 0;
    checks.run("v2-rates", [&](std::mt19937_64& random) {
        for (size_t i = 0; i < rates; ++i) {
            if (auto fault = processes(checks, library, sampleRates[i], 20 * checks.level(), random, allocatingBlocks);
                !fault.empty())
                return fault;
            blocksRun += 20 * checks.level();
        }
        return std::string();
    }, int(rates));
    checks.runAllocationCheck("v2-allocation", blocksRun, allocatingBlocks);
    checks.run("v2-timing",
               [&](auto&) { return processingTimeV2(library, 9 + 2 * checks.level()); });
    if (V2GuiInstance::makesGuiObject(library))
        checks.run("v2-gui-writes", [&](std::mt19937_64& random) {
            return guiReadsAndWrites(library, 5 * checks.level(), random);
        });
    checkV2Opcodes(checks, library);
}

}  // namespace host::validate
