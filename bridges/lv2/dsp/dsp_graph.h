// The DSP side of a bundled patch: its DSP blocks made through their
// libraries' entry points (the host's own blocks as the host makes them),
// connected through a host::Patch and run block by block, with the host's
// audio in place of the players the "plugin" section names, the control ports
// on their DSP pins, GUI pin values passed to the DSP inputs they are wired
// to, and what DSP outputs send to GUI pins handed to a listener (the notify
// port). GUI halves are not made here: they belong to the UI.
//
// Made and destroyed on the host's instantiation thread; everything marked
// "audio thread" allocates nothing, locks nothing and throws nothing.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/dsp_node.h"
#include "host/patch.h"
#include "host/patch_blocks.h"
#include "inline_display.h"
#include "lv2bridge/port_table.h"

namespace lv2bridge {

class DspGraph {
public:
    // Makes the DSP halves of `blocks` (which must outlive the graph).
    // Throws host::PatchError for what the patch gets wrong, host::HostError
    // for what fails while loading (a library that does not load, a plug-in
    // that cannot be made).
    // `display`: the inline display the section names (its block's input
    // values go to it), or null; it outlives the graph.
    DspGraph(const host::PatchBlocks& blocks, const PortTable& ports, float sampleRate, int32_t maxBlockSize,
             ResponseDisplay* display = nullptr);
    ~DspGraph();
    DspGraph(const DspGraph&) = delete;
    DspGraph& operator=(const DspGraph&) = delete;

    int32_t maxBlockSize() const { return maxBlockSize_; }

    // ---- audio thread ----
    // The buffer the k-th audio input port's samples go into before a block.
    std::span<float> inputBuffer(size_t k) const { return inputs_[k]; }
    // The samples of the k-th audio output port after a block.
    std::span<const float> outputBuffer(size_t k) const;
    // The k-th control's pin takes `bytes` at the start of the next block.
    void setControl(size_t k, std::span<const uint8_t> bytes);
    // GUI pin `pin` of `block` wrote `bytes`: the DSP inputs wired to it take
    // them at the start of the next block (the last of several written
    // meanwhile). Returns whether any are (values of at most 8 bytes only:
    // blobs from the UI are not passed on).
    bool forwardGuiValue(std::string_view block, int32_t pin, std::span<const uint8_t> bytes);
    // Runs one block of at most maxBlockSize() samples.
    void runBlock(int32_t sampleCount);
    // The delay the plug-in's latency pin last sent, in samples (0 before it
    // sent any, or without one).
    float latency() const { return latency_; }
    // The value the k-th output port's pin last sent (0 before it sent any).
    float output(size_t k) const { return outputValues_[k]; }


    // What a DSP output sends to a GUI pin, at sample `time` of the block.
    using GuiListener = std::function<void(std::string_view block, int32_t pin, int32_t time, std::span<const uint8_t> bytes)>;
    void setGuiListener(GuiListener listener) { guiListener_ = std::move(listener); }

private:
    struct Built;
    struct Control {
        host::DspNode* node;
        int32_t pin;
    };
    // A GUI pin's writes carried to a DSP input: the latest of them reaches
    // the input at the next block, however many came since (so a block
    // queues one value per forward at most).
    struct Forward {
        std::string block;
        int32_t guiPin;
        host::DspNode* node;
        int32_t pin;
        std::array<uint8_t, 8> latest{};
        size_t size = 0;
        bool due = false;
    };
    friend struct Built;

    int32_t maxBlockSize_;
    std::vector<std::unique_ptr<host::DspNode>> nodes_;
    host::Patch patch_;
    std::vector<std::span<float>> inputs_;
    std::vector<Control> outputs_;  // node and audio pin of each output port
    std::vector<Control> controls_;
    std::vector<Forward> forwards_;
    GuiListener guiListener_;
    float latency_ = 0.0f;
    std::vector<float> outputValues_;  // by output port; sized before the nodes keep into them
    ResponseDisplay* display_;
};

}  // namespace lv2bridge
