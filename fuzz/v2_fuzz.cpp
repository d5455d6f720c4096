// Dispatcher opcodes, events and pin writes into the version-2 deliverables:
// the processing object told any opcode a host may send (rates, block sizes,
// pin properties, notices, messages, the ones it ignores) with any
// arguments, status changes and events at its clock, blocks of any length; or
// the GUI object's pins written with any number, choice or text, and its
// opcodes sent with any arguments.
#include <array>
#include <cstring>
#include <string>

#include "fuzz_input.h"
#include "host/v2_gui.h"
#include "host/v2_module.h"

namespace {

constexpr std::array<const char*, 3> modules = {"hostclock", "freqcvpanel", "freqcv"};
constexpr int32_t maxBlock = 256;
// Events of the types a host makes itself: pin status (0), short (2), and
// types the objects ignore; never the deferred call (21), whose pointer comes
// from the object.
constexpr std::array<int32_t, 4> hostEventTypes = {0, 2, 6, 99};

float floatOf(fuzz::FuzzInput& in) {
    const uint32_t bits = in.word();
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

std::string textOf(fuzz::FuzzInput& in) {
    const auto bytes = in.bytes(in.smallBelow(24));
    std::string text(bytes.begin(), bytes.end());
    return text.substr(0, text.find('\0'));
}

int32_t pinOf(fuzz::FuzzInput& in, size_t pins) {
    if (in.byte() < 224 && pins > 0) return static_cast<int32_t>(in.below(static_cast<uint32_t>(pins)));
    return static_cast<int32_t>(in.word());
}

void processingObject(fuzz::FuzzInput& in, const std::shared_ptr<host::Library>& library) {
    host::V2Options options;
    options.sampleRate = floatOf(in);
    options.blockSize = maxBlock;
    auto dsp = host::V2DspInstance::create(library, options);
    dsp->open();
    alignas(16) std::array<uint8_t, 256> scratch{};
    for (int step = 0; step < 128 && !in.empty(); ++step) {
        const size_t pins = dsp->declaredPins().size();
        switch (in.byte() % 5) {
        case 0: {
            int32_t opcode = static_cast<int32_t>(in.smallBelow(16));
            if (opcode == seffOpen || opcode == seffClose) opcode = static_cast<int32_t>(in.word()) | 0x40;
            const int32_t index = static_cast<int32_t>(in.word());
            const int32_t value = static_cast<int32_t>(in.word());
            SEPinProperties properties{};
            void* pointer = opcode == seffGetPinProperties ? static_cast<void*>(&properties) : scratch.data();
            dsp->dispatch(opcode, index, value, pointer, floatOf(in));
            break;
        }
        case 1:
            dsp->scheduleStatus(dsp->clock() + in.smallBelow(128), pinOf(in, pins), int32_t(in.smallBelow(4)));
            break;
        case 2: {
            SEEvent event{};
            event.time_stamp = dsp->clock();
            event.eventType = hostEventTypes[in.byte() % hostEventTypes.size()];
            event.intParam1 = static_cast<int32_t>(in.word());
            event.intParam2 = static_cast<int32_t>(in.word());
            event.ptrParam = reinterpret_cast<void*>(static_cast<intptr_t>(pinOf(in, pins)));
            dsp->deliverNow(event);
            break;
        }
        default: dsp->runBlock(1 + static_cast<int32_t>(in.below(maxBlock))); break;
        }
        dsp->clearRecords();
    }
    dsp->close();
}

void guiObject(fuzz::FuzzInput& in, const std::shared_ptr<host::Library>& library) {
    host::V2GuiOptions options;
    options.restored = (in.byte() & 1) != 0;
    auto gui = host::V2GuiInstance::create(library, options);
    alignas(16) std::array<uint8_t, 256> scratch{};
    for (int step = 0; step < 128 && !in.empty(); ++step) {
        const int32_t pin = pinOf(in, gui->pins().size());
        const bool held = pin >= 0 && static_cast<size_t>(pin) < gui->pins().size();
        switch (in.byte() % 6) {
        case 0: if (held) gui->setFloat(pin, floatOf(in)); break;
        case 1: if (held) gui->setInt(pin, static_cast<int32_t>(in.word())); break;
        case 2: if (held) gui->setText(pin, textOf(in)); break;
        case 3: {
            int32_t opcode = 2 + static_cast<int32_t>(in.smallBelow(16));
            gui->dispatch(opcode, pin, static_cast<int32_t>(in.word()), scratch.data(), floatOf(in));
            break;
        }
        default: gui->dispatch(seGuiPinChanged, pin); break;
        }
        gui->clearRecords();
    }
    gui->close();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const auto libraries = fuzz::openDeliverables(modules);
    fuzz::FuzzInput in(data, size);
    const auto& library = fuzz::chooseLibrary(in, libraries);
    if ((in.byte() & 1) == 0 || !host::V2GuiInstance::makesGuiObject(library))
        processingObject(in, library);
    else
        guiObject(in, library);
    return 0;
}
