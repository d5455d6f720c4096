// Checks of a version-2 library's objects against every dispatcher opcode a
// host may send, with arguments a careless host may pass: the processing
// object's (pin properties past its pins, notices, messages, process
// information, sample rates and block sizes that make no sense, and the
// opcodes it ignores) and the GUI object's (its hooks, DSP messages, notices
// of pins it does not have, the opcode-10 query and the opcodes it ignores).
// Each opcode must be answered as a host relies on, and the object must go on
// working afterwards.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "host/v2_gui.h"
#include "host/v2_module.h"
#include "validate_checks.h"

namespace host::validate {
namespace {

// Opcodes the objects answer with 0 and otherwise ignore.
constexpr int32_t largest = std::numeric_limits<int32_t>::max();
constexpr int32_t ignoredByProcessing[] = {4, 5, 7, 9, 10, 11, 14, 15, 22, 100, largest, -1};
constexpr int32_t ignoredByGui[] = {13, 14, 22, 100, largest, -1};
// GUI hooks that do nothing a host sees and answer 0.
constexpr int32_t guiHooks[] = {seGuiOpcode2, seGuiOpcode3, seGuiOpcode4, seGuiOpcode5, seGuiDspMessage,
                                seGuiOpcode8, seGuiOpcode9, seGuiOpcode11, seGuiOpcode12};

constexpr float nonsenseRates[] = {0.0f, -44100.0f, std::numeric_limits<float>::quiet_NaN(),
                                   std::numeric_limits<float>::infinity(), 1e9f, 1.0f};
constexpr int32_t nonsenseBlockSizes[] = {0, -1, std::numeric_limits<int32_t>::min()};

constexpr int32_t blockSize = 64;

std::string answers(int32_t opcode, intptr_t answer, intptr_t expected) {
    if (answer == expected) return {};
    return "opcode " + std::to_string(opcode) + " answers " + std::to_string(answer) + " (a host relies on " +
           std::to_string(expected) + ")";
}

// A pointer argument the object may read or write at will.
struct Scratch {
    alignas(16) std::array<uint8_t, 256> bytes{};
    void* pointer() { return bytes.data(); }
};

std::string processingOpcodes(const std::shared_ptr<Library>& library, std::mt19937_64& random) {
    const auto instance = V2DspInstance::create(library, V2Options{44100.0f, blockSize, std::nullopt, true, true});
    const int32_t declared = int32_t(instance->declaredPins().size());
    for (int32_t index : {declared, declared + 50, -1}) {
        SEPinProperties properties{};
        const intptr_t answer = instance->dispatch(seffGetPinProperties, index, 0, &properties);
        if (auto fault = answers(seffGetPinProperties, answer, 0); !fault.empty())
            return fault + " for pin " + std::to_string(index) + ", which it does not declare";
    }
    instance->open();
    Scratch scratch;
    for (int32_t opcode : ignoredByProcessing) {
        const intptr_t answer =
            instance->dispatch(opcode, int32_t(random()), int32_t(random()), scratch.pointer(), float(random() % 1000));
        if (auto fault = answers(opcode, answer, 0); !fault.empty()) return fault;
    }
    for (int32_t index : {0, 1, 7})
        if (auto fault = answers(seffHostNotify, instance->dispatch(seffHostNotify, index), 0); !fault.empty())
            return fault;
    const intptr_t message = instance->dispatch(seffHostMessage, int32_t(random()), int32_t(random()), scratch.pointer());
    if (auto fault = answers(seffHostMessage, message, 0); !fault.empty()) return fault;
    const SEProcessInfo info = instance->processInfo();
    if (info.version != 1 || (info.recordSize != 8 && info.recordSize != 16))
        return "the process information is version " + std::to_string(info.version) + " with a record of " +
               std::to_string(info.recordSize) + " bytes (1, and 8 or 16 expected)";
    // Nonsense rates and block sizes, each followed by a sound one: the object
    // keeps working.
    for (float rate : nonsenseRates) {
        instance->dispatch(seffSetSampleRate, 0, 0, nullptr, rate);
        instance->runBlock(blockSize);
    }
    for (int32_t size : nonsenseBlockSizes) instance->dispatch(seffSetBlockSize, 0, size);
    instance->dispatch(seffSetBlockSize, 0, blockSize);
    instance->dispatch(seffSetSampleRate, 0, 0, nullptr, 48000.0f);
    for (int block = 0; block < 4; ++block) {
        instance->runBlock(blockSize);
        if (auto fault = audioFinite(*instance, "after nonsense sample rates and a sound one"); !fault.empty())
            return fault;
    }
    return answers(seffClose, instance->close(), 1);
}

std::string guiOpcodes(const std::shared_ptr<Library>& library, std::mt19937_64& random) {
    for (bool restored : {false, true}) {
        const auto gui = V2GuiInstance::create(library, V2GuiOptions{restored, true, true, 0, 16});
        Scratch scratch;
        const auto call = [&](int32_t opcode) {
            return gui->dispatch(opcode, int32_t(random() % 64), int32_t(random() % 64), scratch.pointer(),
                                 float(random() % 1000));
        };
        for (int32_t opcode : guiHooks)
            if (auto fault = answers(opcode, call(opcode), 0); !fault.empty()) return fault;
        for (int32_t opcode : ignoredByGui)
            if (auto fault = answers(opcode, call(opcode), 0); !fault.empty()) return fault;
        if (const intptr_t query = call(seGuiQueryOpcode10); query != 0 && query != 1)
            return "opcode 10 answers " + std::to_string(query) + " (a host relies on 0 or 1)";
        const int32_t pins = int32_t(gui->pins().size());
        for (int32_t index : {pins, pins + 50, -1})
            if (auto fault = answers(seGuiPinChanged, gui->dispatch(seGuiPinChanged, index), 0); !fault.empty())
                return fault + " for pin " + std::to_string(index) + ", which the host does not hold";
        if (auto fault = answers(seGuiClose, gui->close(), 1); !fault.empty()) return fault;
    }
    return {};
}

}  // namespace

std::string audioFinite(V2DspInstance& instance, const std::string& when) {
    for (const V2DeclaredPin& pin : instance.declaredPins()) {
        const auto buffer = instance.audioBuffer(pin.slot);
        if (pin.slot >= 0 && !std::all_of(buffer.begin(), buffer.end(), [](float x) { return std::isfinite(x); }))
            return "audio of pin \"" + pin.name + "\" is not finite " + when;
    }
    return {};
}

void checkV2Opcodes(Checks& checks, const std::shared_ptr<Library>& library) {
    checks.run("v2-opcodes-dsp",
               [&](std::mt19937_64& random) { return processingOpcodes(library, random); });
    if (V2GuiInstance::makesGuiObject(library))
        checks.run("v2-opcodes-gui",
                   [&](std::mt19937_64& random) { return guiOpcodes(library, random); });
}

}  // namespace host::validate
