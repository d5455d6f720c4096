// Pin values of any size and notices into the GUI halves of the version-3
// deliverables, eqscape's spectrum blobs and band pins among them.
#include <array>

#include "fuzz_input.h"
#include "host/gui_instance.h"

namespace {

constexpr std::array<const char*, 3> modules = {"eqscape", "levelmap", "needlepair"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const auto libraries = fuzz::openDeliverables(modules);
    fuzz::FuzzInput in(data, size);
    const auto& library = fuzz::chooseLibrary(in, libraries);
    auto gui = host::GuiInstance::create(library, library->description().plugins.front().id);
    const auto& pins = gui->pins().pins;

    for (int step = 0; step < 256 && !in.empty(); ++step) {
        const uint8_t pick = in.byte();
        const int32_t pin = pick < 240 && !pins.empty() ? pins[in.below(static_cast<uint32_t>(pins.size()))].index
                                                        : static_cast<int32_t>(in.word());
        switch (in.byte() % 4) {
        case 0: gui->sendValueOnly(pin, in.pinValue()); break;
        case 1: gui->sendNoticeOnly(pin); break;
        default: gui->deliver(pin, in.pinValue()); break;
        }
        gui->clearRecords();
    }
    return 0;
}
