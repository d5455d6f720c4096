// Pin values of any size and notices into the GUI halves of the version-3
// deliverables, eqscape's spectrum blobs and band pins among them; then, for a
// module with a view, the view opened and clicked: option pins set to the
// extremes a host may send (INT_MAX, INT_MIN, -1, any number) and the labels
// that cycle them clicked, among clicks anywhere.
#include <array>
#include <climits>
#include <optional>

#include "fuzz_input.h"
#include "host/gui_instance.h"
#include "host/view.h"

namespace {

constexpr std::array<const char*, 3> modules = {"eqscape", "levelmap", "needlepair"};

// eqscape's option pins and where their labels are in a view `width` wide:
// stereo mode, analyser and hold on the option bar, blend in the settings
// panel (opened by the button beside hold).
struct OptionLabel {
    int32_t pin;
    int32_t x, y;  // x from the left edge, or (fromCentre) from the middle
    bool fromCentre;
};
constexpr std::array<OptionLabel, 6> eqscapeLabels = {{
    {1, 29, 17, true},     // stereoMode
    {146, -159, 17, true},  // analyser
    {158, -50, 20, false},  // analyserHold (from the right edge)
    {157, 396, 300, false},  // blend, in the panel
    {-1, -32, 17, false},   // the panel's button
    {-1, 130, 17, true},    // sampling
}};

constexpr std::array<int32_t, 4> extremes = {INT_MAX, INT_MIN, -1, 0};

void clickLabels(fuzz::FuzzInput& in, host::GuiInstance& gui, const host::PluginDescription& plugin) {
    const int32_t width = plugin.gui->view->width, height = plugin.gui->view->height;
    host::View view(gui, width, height);
    for (int step = 0; step < 64 && !in.empty(); ++step) {
        const OptionLabel& label = eqscapeLabels[in.smallBelow(eqscapeLabels.size())];
        switch (in.byte() % 4) {
        case 0: {
            if (label.pin < 0) break;
            const uint8_t pick = in.byte();
            const int32_t value = pick < 200 ? extremes[pick % extremes.size()] : static_cast<int32_t>(in.word());
            gui.deliver(label.pin, host::bytesOf(value));
            break;
        }
        case 1: {
            const int32_t x = label.fromCentre ? width / 2 + label.x : label.x < 0 ? width + label.x : label.x;
            view.mouse(host::MouseAction::Down, x, label.y);
            view.mouse(host::MouseAction::Up, x, label.y);
            break;
        }
        case 2: {
            const int32_t x = static_cast<int32_t>(in.below(static_cast<uint32_t>(width)));
            const int32_t y = static_cast<int32_t>(in.below(static_cast<uint32_t>(height)));
            view.mouse(host::MouseAction::Down, x, y);
            view.mouse(host::MouseAction::Up, x, y);
            break;
        }
        default: view.advance(40); break;
        }
        gui.clearRecords();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const auto libraries = fuzz::openDeliverables(modules);
    fuzz::FuzzInput in(data, size);
    const auto& library = fuzz::chooseLibrary(in, libraries);
    const host::PluginDescription& plugin = library->description().plugins.front();
    auto gui = host::GuiInstance::create(library, plugin.id);
    const auto& pins = gui->pins().pins;
    const bool withView = in.byte() % 2 == 0 && library == libraries[0] && plugin.gui && plugin.gui->view;

    for (int step = 0; step < 256 && !in.empty(); ++step) {
        const uint8_t pick = in.byte();
        if (withView && pick == 255) break;  // the rest of the input drives the view
        const int32_t pin = pick < 240 && !pins.empty() ? pins[in.below(static_cast<uint32_t>(pins.size()))].index
                                                        : static_cast<int32_t>(in.word());
        switch (in.byte() % 4) {
        case 0: gui->sendValueOnly(pin, in.pinValue()); break;
        case 1: gui->sendNoticeOnly(pin); break;
        default: gui->deliver(pin, in.pinValue()); break;
        }
        gui->clearRecords();
    }
    if (withView) clickLabels(in, *gui, plugin);
    return 0;
}
