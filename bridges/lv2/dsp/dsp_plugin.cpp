// The bridge's DSP side at work: messages in, kept values and DSP sends out,
// controls onto their pins, audio through the graph in blocks.
#include <lv2/core/lv2.h>
#include <algorithm>
#include <cstring>

#include "dsp_plugin.h"
#include "lv2bridge/bundle_layout.h"
#include "lv2bridge/messages.h"
#include "lv2bridge/pin_values.h"

namespace lv2bridge {

namespace {

// The inline display the section names, drawing its block's response (the port table checked the block).
std::unique_ptr<ResponseDisplay> makeDisplay(const host::PatchFile& patch, const host::PatchBlocks& blocks, float rate) {
    // The name is empty when the patch has no plugin section or names no display block, and then
    // there is no display.
    const std::string& block = patch.plugin ? patch.plugin->inlineDisplayBlock : std::string();
    if (block.empty()) return nullptr;
    // `at` throws std::out_of_range for a name the blocks lack; the display reads the block's DSP
    // pin descriptions and draws at this rate.
    return std::make_unique<ResponseDisplay>(*blocks.at(block).dsp, rate);
}

}  // namespace

// Hosts may call this even when the patch has no display, so it returns null in that case.
inline_display::ImageSurface* DspPlugin::renderInline(uint32_t width, uint32_t maxHeight) {
    return display_ ? display_->render(width, maxHeight) : nullptr;
}

// The initialisers depend on the header's member order. ownMap_ must exist before map_ refers to
// it, and patch_ must load before blocks_, then ports_. display_ must come before graph_, which is
// given display_.get().
DspPlugin::DspPlugin(const std::filesystem::path& bundle, double sampleRate, const LV2_URID_Map* map,
                     std::optional<size_t> sequenceSize, const inline_display::QueueDraw* queueDraw)
    : ownMap_(map == nullptr ? std::make_unique<OwnMap>() : nullptr),
      map_(map != nullptr ? *map : ownMap_->map),
      patch_(host::PatchFile::load(bundle / layout::patch)),
      blocks_(patch_, layout::moduleLibraries(bundle / layout::modules)),
      ports_(PortTable::build(blocks_)),
      urids_(map_),
      sampleRate_(float(sampleRate)),
      display_(makeDisplay(patch_, blocks_, sampleRate_)),
      queueDraw_(queueDraw),
      graph_(std::make_unique<DspGraph>(blocks_, ports_, sampleRate_, maxBlock, display_.get())),
      kept_(ports_.keptPins()),
      sequenceBytes_(sequenceSize.value_or(SIZE_MAX)),
      sendFrom_(kept_.size()) {
    // Each kept slot's state key is mapped once here, so save() and restore() only look up
    // stateKeys_ by slot.
    for (size_t slot = 0; slot < kept_.size(); ++slot)
        stateKeys_.push_back(map_.map(map_.handle, stateKey(kept_.info(slot).block, kept_.info(slot).pin.name).c_str()));
    // Every buffer stays null until the host connects it, and run() skips or zero-fills null ones.
    buffers_.assign(ports_.ports().size(), nullptr);
    for (const Port& port : ports_.ports()) {
        // The lists follow the port table's order, so the k-th entry of each kind is the port the
        // graph calls k (inputBuffer(k), setControl(k), output(k)).
        if (port.kind == PortKind::AudioIn) audioIn_.push_back(port.index);
        if (port.kind == PortKind::AudioOut) audioOut_.push_back(port.index);
        if (port.kind == PortKind::Control) controls_.push_back(port.index);
        if (port.kind == PortKind::Latency) latencyPort_ = port.index;
        if (port.kind == PortKind::ControlOut) outputs_.push_back(port.index);
    }
    controlValues_.assign(controls_.size(), nullptr);
    lastControl_.assign(controls_.size(), 0.0f);
    // Every control starts as due, so the first run delivers every connected control whatever its
    // value.
    controlDue_.assign(controls_.size(), 1);
    // The forge's init takes a non-const map, and it maps its atom URIDs through it now.
    lv2_atom_forge_init(&forge_, const_cast<LV2_URID_Map*>(&map_));
    listenToGraph();
}

void DspPlugin::connect(uint32_t port, void* data) {
    // Indices past the port table are ignored.
    if (port >= buffers_.size()) return;
    buffers_[port] = data;
    // Keeping the control's float pointer lets run() read it without a search.
    for (size_t k = 0; k < controls_.size(); ++k)
        if (controls_[k] == port) controlValues_[k] = static_cast<const float*>(data);
}

void DspPlugin::listenToGraph() {
    graph_->setGuiListener([this](std::string_view block, int32_t pin, int32_t time, std::span<const uint8_t> bytes) {
        sendToGui(block, pin, time, bytes);
    });
}

void DspPlugin::activate() {
    // LV2's rule: an activation forgets the instance's history (filters,
    // fades, analysers, levels). A graph made anew is a new instance's, to
    // the sample; what the user set (the controls, the kept values) stays.
    if (ran_) {
        // The listener belonged to the old graph, so it is attached again to the new one.
        graph_ = std::make_unique<DspGraph>(blocks_, ports_, sampleRate_, maxBlock, display_.get());
        listenToGraph();
        // Forwarding the kept values makes the fresh graph start with what the GUI last set.
        for (size_t slot = 0; slot < kept_.size(); ++slot) {
            uint8_t bytes[8];
            if (const size_t size = kept_.get(slot, bytes))
                graph_->forwardGuiValue(kept_.info(slot).block, kept_.info(slot).pin.index, std::span(bytes, size));
        }
        // Clearing ran_ means a second activate() without a run keeps this graph.
        ran_ = false;
    }
    // Every control is delivered again at the next run.
    std::fill(controlDue_.begin(), controlDue_.end(), 1);
}

void DspPlugin::sendToGui(std::string_view block, int32_t pin, int32_t time, std::span<const uint8_t> bytes) {
    // Events are written only between the sequence head and the pop in run().
    if (!notifying_) return;
    const uint32_t room = forge_.size - uint32_t(forge_.offset);
    if (pinValueEventSize(block, bytes.size()) > room) return;  // the UI misses this one: the next comes soon
    // Frames are relative to the whole run. At blockOffset_ 1024, a time of 10 gives frame 1034.
    // The max keeps a later event at time 0 from going back before an earlier one.
    lastFrame_ = std::max<int64_t>(lastFrame_, int64_t(blockOffset_) + time);
    // A zero return means the frame header did not fit, so the value is dropped.
    if (lv2_atom_forge_frame_time(&forge_, lastFrame_) != 0) forgePinValue(forge_, urids_, block, pin, bytes);
}

void DspPlugin::sendKept() {
    // A control message or restore() may have reset sendFrom_ to 0, asking for every kept value
    // again.
    for (size_t slot = sendFrom_.load(std::memory_order_acquire); slot < kept_.size(); ++slot) {
        uint8_t bytes[8];
        const size_t size = kept_.get(slot, bytes);
        if (size == 0) continue;
        const auto& info = kept_.info(slot);
        // The loop stops at the first value that does not fit and records where to resume.
        if (!notifying_ || pinValueEventSize(info.block, size) > forge_.size - uint32_t(forge_.offset)) {
            sendFrom_.store(slot, std::memory_order_release);  // the rest at the next run
            return;
        }
        sendToGui(info.block, info.pin.index, 0, std::span(bytes, size));
    }
    sendFrom_.store(kept_.size(), std::memory_order_release);
}

void DspPlugin::readMessages() {
    // Without a connected control atom port there are no messages to read.
    const auto* sequence = static_cast<const LV2_Atom_Sequence*>(buffers_[ports_.controlAtomsIndex()]);
    if (sequence == nullptr) return;
    // The host tells no input buffer's size but through the options (a
    // sequence size); else the sequence's own size is all there is to go by.
    readControlSequence(
        urids_, *sequence, sequenceBytes_, [&] { sendFrom_.store(0, std::memory_order_release); },
        [&](const PinValueMessage& message) {
            // Only kept pins are remembered for state, but every pin value goes to the graph.
            if (const auto slot = kept_.find(message.block, message.pin)) kept_.set(*slot, message.value);
            graph_->forwardGuiValue(message.block, message.pin, message.value);
        });
}

void DspPlugin::run(uint32_t sampleCount) {
    ran_ = true;
    auto* notify = static_cast<LV2_Atom_Sequence*>(buffers_[ports_.notifyIndex()]);
    notifying_ = false;
    lastFrame_ = 0;
    blockOffset_ = 0;
    if (notify != nullptr) {
        // On entry, the notify atom's size is the room the host gave.
        const uint32_t capacity = notify->atom.size;
        lv2_atom_forge_set_buffer(&forge_, reinterpret_cast<uint8_t*>(notify), capacity);
        notifying_ = capacity >= sizeof(LV2_Atom_Sequence) && lv2_atom_forge_sequence_head(&forge_, &sequence_, 0) != 0;
        if (!notifying_ && capacity >= sizeof(LV2_Atom)) {
            // Writing an empty sequence leaves the host a valid atom.
            notify->atom.type = urids_.atomSequence;  // too small for anything: an empty sequence
            notify->atom.size = 0;
        }
    }
    // Messages come first so GUI values and resend requests take effect in this run's first block.
    readMessages();
    sendKept();
    for (size_t k = 0; k < controlValues_.size(); ++k) {
        const float* value = controlValues_[k];
        if (value == nullptr) continue;
        const float now = *value;
        // The bitwise compare does not resend a repeated NaN, yet it delivers a change from 0 to
        // -0.
        if (controlDue_[k] == 0 && std::memcmp(&now, &lastControl_[k], sizeof now) == 0) continue;
        lastControl_[k] = now;
        controlDue_[k] = 0;
        uint8_t bytes[pinValueBytes];
        const size_t size = controlBytes(ports_.ports()[controls_[k]], now, bytes);
        graph_->setControl(k, std::span(bytes, size));
    }
    // The run is cut into blocks of at most maxBlock. For example, 2500 samples run as 1024, 1024
    // and 452.
    for (uint32_t done = 0; done < sampleCount;) {
        const auto count = uint32_t(std::min<int64_t>(maxBlock, sampleCount - done));
        for (size_t k = 0; k < audioIn_.size(); ++k) {
            const auto* in = static_cast<const float*>(buffers_[audioIn_[k]]);
            const auto target = graph_->inputBuffer(k);
            // An unconnected input feeds silence.
            if (in != nullptr)
                std::memcpy(target.data(), in + done, count * sizeof(float));
            else
                std::memset(target.data(), 0, count * sizeof(float));
        }
        // blockOffset_ lets sendToGui place a block's events within the run.
        blockOffset_ = int32_t(done);
        graph_->runBlock(int32_t(count));
        for (size_t k = 0; k < audioOut_.size(); ++k)
            if (auto* out = static_cast<float*>(buffers_[audioOut_[k]]))
                std::memcpy(out + done, graph_->outputBuffer(k).data(), count * sizeof(float));
        done += count;
    }
    // Latency and control outputs are written once, with their values after the last block.
    if (latencyPort_ && buffers_[*latencyPort_] != nullptr) *static_cast<float*>(buffers_[*latencyPort_]) = graph_->latency();
    for (size_t k = 0; k < outputs_.size(); ++k)
        if (auto* out = static_cast<float*>(buffers_[outputs_[k]])) *out = graph_->output(k);
    // takeChange() reports whether note() saw a new value since it was last asked, and the host is
    // asked to redraw only then.
    if (display_ && queueDraw_ != nullptr && display_->takeChange()) queueDraw_->queueDraw(queueDraw_->handle);
    // Popping closes the sequence and sets its size for the host.
    if (notifying_) lv2_atom_forge_pop(&forge_, &sequence_);
    notifying_ = false;
}

}  // namespace lv2bridge
