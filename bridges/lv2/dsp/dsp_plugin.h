// One instance of the bridge's DSP side (the UI side's counterpart is
// UiPlugin): the bundled patch's DSP graph, the host's port buffers, the kept
// GUI pin values and the URIDs it maps once.
#pragma once

#include <lv2/atom/forge.h>
#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dsp_graph.h"
#include "host/patch_blocks.h"
#include "host/patch_file.h"
#include "kept_pins.h"
#include "lv2bridge/port_table.h"
#include "lv2bridge/uris.h"

namespace lv2bridge {

class DspPlugin {
public:
    // [instantiation thread] Throws host::HostError (a PatchError for a
    // patch that cannot be a plug-in). A host without urid:map (lv2apply)
    // connects no atom ports and saves no state: the instance then maps its
    // URIs for itself. `sequenceSize`: the bytes of the host's atom sequence
    // buffers, where its options tell them.
    // `queueDraw`: the host's inline-display feature, or null.
    DspPlugin(const std::filesystem::path& bundle, double sampleRate, const LV2_URID_Map* map,
              std::optional<size_t> sequenceSize = std::nullopt, const inline_display::QueueDraw* queueDraw = nullptr);

    // [audio thread class] As LV2 allows: between runs, on the thread that runs.
    void connect(uint32_t port, void* data);
    // [instantiation thread class] Forgets the audio's history (a graph
    // made anew); keeps the controls and the kept values.
    void activate();
    // [audio thread] No allocation, no lock, no exception.
    void run(uint32_t sampleCount);

    // [host's user-interface thread, also while run() runs] The inline
    // display's picture; null without one.
    inline_display::ImageSurface* renderInline(uint32_t width, uint32_t maxHeight);
    // Whether the patch has an inline display.
    bool hasInlineDisplay() const { return display_ != nullptr; }

    // [any thread, also while run() runs]
    LV2_State_Status save(LV2_State_Store_Function store, LV2_State_Handle handle);
    // [instantiation thread class]
    LV2_State_Status restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle);

    // The largest block run in one piece; longer runs are split.
    static constexpr int32_t maxBlock = 1024;

private:
    // The URI map of a host that gives none: the instance's own numbers.
    struct OwnMap {
        std::vector<std::string> uris;
        LV2_URID_Map map{this, [](LV2_URID_Map_Handle self, const char* uri) -> LV2_URID {
                             auto& uris = static_cast<OwnMap*>(self)->uris;
                             for (size_t i = 0; i < uris.size(); ++i)
                                 if (uris[i] == uri) return LV2_URID(i + 1);
                             uris.emplace_back(uri);
                             return LV2_URID(uris.size());
                         }};
    };

    void listenToGraph();
    void readMessages();
    void sendKept();
    void sendToGui(std::string_view block, int32_t pin, int32_t time, std::span<const uint8_t> bytes);

    std::unique_ptr<OwnMap> ownMap_;
    const LV2_URID_Map& map_;
    host::PatchFile patch_;
    host::PatchBlocks blocks_;  // looked up once, for the port table and the graph
    PortTable ports_;
    Urids urids_;
    float sampleRate_;
    std::unique_ptr<ResponseDisplay> display_;  // the inline display, when the section names one
    const inline_display::QueueDraw* queueDraw_;
    std::unique_ptr<DspGraph> graph_;  // made anew by an activation after a run
    KeptPins kept_;
    std::vector<LV2_URID> stateKeys_;  // by kept slot

    std::vector<void*> buffers_;  // by port index, as connected
    size_t sequenceBytes_;        // what the control sequence may be read within
    std::vector<size_t> audioIn_, audioOut_, controls_, outputs_;  // port indices of each kind
    std::optional<size_t> latencyPort_;                   // written after each run
    std::vector<const float*> controlValues_;  // each control's port, as connected
    std::vector<float> lastControl_;     // the value each control last delivered
    std::vector<uint8_t> controlDue_;    // 1: delivered at the next run whatever its value

    LV2_Atom_Forge forge_{};
    LV2_Atom_Forge_Frame sequence_{};  // the notify sequence being written (the forge points at it)
    bool notifying_ = false;    // the notify port has room this run
    int64_t lastFrame_ = 0;     // events in a sequence never go back in time
    int32_t blockOffset_ = 0;   // the current block's first frame in this run
    // The next kept slot to send to the UI (size(): none to send); a restore
    // asks from another thread's call, so it is an atomic.
    std::atomic<size_t> sendFrom_;
    bool ran_ = false;  // run since the last activation
};

}  // namespace lv2bridge
