// One instance of the plug-in's UI (the DSP side's counterpart is
// DspPlugin): the bundled patch's GUI halves, the view of the first that has
// one opened in an X11 window inside the host's, and the plug-in's ports on
// the other side.
//
//   - A GUI half's write of a pin wired to a control's DSP pin is a write of
//     that control port (a float); any other write is a PinValue message on
//     the "control" atom port. Values the host already has are not sent
//     again, so an echo of a value it delivered goes nowhere.
//   - A control port's value (port_event) goes to the GUI pins wired to the
//     control's DSP pin (unless they have it already); PinValue messages on
//     the "notify" port go to the GUI pin they name.
//   - What the GUI halves write in answer to a value from outside (the
//     editor selecting a band whose control the host changed) stays in the
//     UI: only a person's edits reach the plug-in. The DSP side never depends
//     on it (it runs without any UI), and a host that sends every control at
//     opening does not overwrite the values a restored session kept.
//   - A GUI pin named "sampleRate" (a float in Hz) takes the host's sample
//     rate where the host tells it (the options feature), in place of the
//     patch's: the editor then draws the curves the DSP side runs.
//   - On opening it asks the DSP side for the values it keeps (patch:Get);
//     until they arrive, and without any DSP running, it draws the patch's
//     own values.
//
// Every call comes from the host's user-interface thread (LV2's UI threading
// class), as the stand-in's windows and the GUI halves require.
#pragma once

#include <lv2/atom/forge.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "frame_window.h"
#include "gui_graph.h"
#include "host/patch_blocks.h"
#include "host/patch_file.h"
#include "host/view.h"
#include "lv2bridge/messages.h"
#include "lv2bridge/port_table.h"
#include "lv2bridge/uris.h"

namespace lv2bridge {

// What the host hands the UI when it makes it (the LV2 features it offers).
struct UiHost {
    LV2UI_Write_Function write = nullptr;
    LV2UI_Controller controller = nullptr;
    const LV2_URID_Map* map = nullptr;        // required
    unsigned long parent = 0;                 // ui:parent, an X window; 0: none offered
    const LV2UI_Resize* resize = nullptr;     // ui:resize, the host's side; null: not offered
    std::optional<double> sampleRate;         // from the options feature
};

class UiPlugin {
public:
    // Reads the bundle's patch and builds everything; throws host::HostError
    // (host::PatchError for the patch) with the reason when it cannot.
    UiPlugin(const std::filesystem::path& bundle, const UiHost& host);
    ~UiPlugin();
    UiPlugin(const UiPlugin&) = delete;
    UiPlugin& operator=(const UiPlugin&) = delete;

    // The widget the host embeds: the X window's id.
    unsigned long window() const { return window_->id(); }

    // A port's value or message from the host.
    void portEvent(uint32_t port, uint32_t size, uint32_t format, const void* buffer);
    // The idle interface: input, the stand-in's time, new frames to the
    // window. Returns 1 once the window is gone or asked to close, else 0.
    int idle();
    // The resize interface: the host gives the UI another size.
    int resize(int width, int height);

private:
    void tellSampleRate(double rate);
    void outward(const GuiGraph::Block& block, const host::PinDescription& pin, std::span<const uint8_t> bytes);
    void controlChanged(const Port& port, float value);
    void message(const PinValueMessage& received);
    void sendAtom();  // the forge's object to the "control" port
    void handle(const WindowInput& input);
    void showNewFrame();
    void fitView(host::ViewSize size);

    std::filesystem::path bundle_;
    UiHost host_;
    host::PatchFile patch_;
    host::PatchBlocks blocks_;  // looked up once, for the port table and the GUI halves
    PortTable ports_;
    Urids urids_;
    LV2_Atom_Forge forge_{};
    std::vector<uint8_t> forgeBuffer_;
    std::vector<std::optional<float>> controls_;  // the last value of each control port either side had
    std::map<std::pair<std::string, int32_t>, host::Bytes> kept_;  // the last PinValue either side had, by GUI pin
    std::unique_ptr<GuiGraph> gui_;
    GuiGraph::Block* viewBlock_ = nullptr;
    std::unique_ptr<FrameWindow> window_;
    std::unique_ptr<host::View> view_;
    uint64_t shownSwap_ = 0;
    bool closing_ = false;
    bool fromOutside_ = false;  // a port event is being taken in
};

}  // namespace lv2bridge
