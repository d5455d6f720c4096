/*
 * Builds the bridge's DSP graph from the patch and the port table, then runs it for each host
 * block. Each block with a DSP half becomes a TappedNode around a library's DSP instance, a
 * builtin, or, for a player, a silent HostAudioIn whose buffers the host fills; a GUI-only module
 * gets no node. Built adds the nodes to patch_ in run order and connects wires between DSP halves.
 * It routes DSP sends aimed at GUI pins to the GUI listener and records the ports' buffers and
 * pins. It also schedules first values. setControl and queued GUI forwards are scheduled at
 * patch_'s current position, ahead of patch_.runBlock.
 */
#include "dsp_graph.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <utility>

#include "host/blocks/builtin_block.h"
#include "host/dsp_instance.h"
#include "host/library.h"
#include "host/patch_wiring.h"
#include "host/values.h"
#include "lv2bridge/pin_values.h"

namespace lv2bridge {

namespace {

// Where the host's audio comes in: the outputs of the player it replaces,
// filled by the bridge before each block.
class HostAudioIn final : public host::BuiltinBlock {
public:
    // Values are ignored and process does nothing, so the outputs hold exactly what the bridge
    // wrote into them.
    HostAudioIn(host::KindDescription pins, float sampleRate, int32_t maxBlockSize)
        : BuiltinBlock(std::move(pins), sampleRate, maxBlockSize) {}

private:
    void onValue(int32_t, std::span<const uint8_t>) override {}
    void process(int32_t, int32_t) override {}
};

// A node whose sends to GUI pins also go to the graph's GUI listener (the
// patch's own listener still carries them to DSP inputs).
class TappedNode final : public host::DspNode {
public:
    // A DSP output pin of this node, and the GUI pin and block it feeds.
    struct Route {
        int32_t outPin;
        std::string block;
        int32_t guiPin;
    };
    // Only a reference to the listener is kept, so the graph that owns both must outlive the node.
    TappedNode(std::unique_ptr<host::DspNode> inner, const DspGraph::GuiListener& listener)
        : inner_(std::move(inner)), listener_(listener) {}

    void addRoute(Route route) { routes_.push_back(std::move(route)); }
    // Values sent on output `pin` are also kept in `slot`, as a number (on the audio thread).
    void keepValue(int32_t pin, float* slot) { kept_.push_back({pin, slot}); }

    const host::KindDescription& pins() const override { return inner_->pins(); }
    int32_t activate() override { return inner_->activate(); }
    bool runBlock(int32_t sampleCount, host::EventList& events) override {
        if (display_ != nullptr)
            for (const mp::TimedEvent* e = events.head(); e != nullptr; e = e->next) {
                // Only pin-set events of 0 to 8 bytes are shown. Their two 32-bit value words are
                // laid out as bytes in order, and the first `size` bytes are passed on.
                if (e->type != mp::MP_EVENT_PIN_SET || e->size < 0 || e->size > 8) continue;
                uint8_t bytes[8];
                std::memcpy(bytes, &e->valueWord0, 4);
                std::memcpy(bytes + 4, &e->valueWord1, 4);
                display_->note(e->pinIndex, std::span<const uint8_t>(bytes, size_t(e->size)));
            }
        return inner_->runBlock(sampleCount, events);
    }
    // The values the node's input pins take also go to `display` (on the audio thread).
    void showOn(ResponseDisplay* display) { display_ = display; }
    std::span<float> audioBuffer(int32_t pinIndex) override { return inner_->audioBuffer(pinIndex); }
    // For each sent value, the wrapper first copies it to the GUI routes, then to the kept number
    // slots, and finally passes it to the patch's own listener. The patch therefore still delivers
    // it to DSP inputs.
    void setListener(Listener listener) override {
        inner_->setListener([this, carry = std::move(listener)](const host::SentPinValue& value) {
            for (const Route& route : routes_)
                if (route.outPin == value.pinIndex && listener_) listener_(route.block, route.guiPin, value.time, value.bytes);
            for (const auto& [pin, slot] : kept_)
                if (pin == value.pinIndex)
                    if (const host::PinDescription* described = inner_->pins().findPin(pin))
                        if (const auto number = numberOf(*described, value.bytes)) *slot = float(*number);
            carry(value);
        });
    }

private:
    std::unique_ptr<host::DspNode> inner_;
    const DspGraph::GuiListener& listener_;
    std::vector<Route> routes_;
    std::vector<std::pair<int32_t, float*>> kept_;
    ResponseDisplay* display_ = nullptr;
};

}  // namespace

// The patch file made into the graph: blocks, the order they run in, connections, first values.
struct DspGraph::Built {
    DspGraph& graph;
    const host::PatchBlocks& found;
    const PortTable& ports;
    float rate;

    struct Block {
        const host::PatchBlock* found = nullptr;
        TappedNode* node = nullptr;  // its DSP half (or the host's audio)
    };
    // Nodes are keyed by block name; std::less<> allows lookups by other string types.
    std::map<std::string, Block, std::less<>> blocks;
    std::optional<host::PatchWiring> wiring;

    const host::PatchFile& patch() const { return found.file(); }
    [[noreturn]] void fail(int line, const std::string& message) const { throw host::PatchError(patch().where(line) + message); }

    // A builtin player gets a HostAudioIn, and another builtin is made with no sound file. A
    // library block with a DSP half is loaded. A GUI-only block is recorded with a null node.
    void make(const host::PatchBlock& block) {
        Block& made = blocks[block.name()];
        made.found = &block;
        std::unique_ptr<host::DspNode> node;
        const int32_t maxBlock = graph.maxBlockSize_;
        if (block.kind == host::BlockKind::Builtin) {
            // A player's sound is the host's audio (the port table checked that each is replaced).
            std::optional<host::AudioSource> noSound;
            if (block.builtin->takesFile)
                node = std::make_unique<HostAudioIn>(*block.dsp, rate, maxBlock);
            else
                node = block.builtin->make(noSound, rate, maxBlock);
        } else if (block.dsp) {  // a GUI-only module is not loaded here
            node = host::DspInstance::create(host::Library::open(block.library), block.entry->plugin,
                                             {.sampleRate = rate, .maxBlockSize = maxBlock, .keepRecords = false});
        }
        if (node) {
            auto tapped = std::make_unique<TappedNode>(std::move(node), graph.guiListener_);
            made.node = tapped.get();
            graph.nodes_.push_back(std::move(tapped));
        }
    }

    // Unlike blockOf, an unknown name throws a PatchError located at `line`.
    Block& named(const std::string& name, int line) {
        const auto found = blocks.find(name);
        if (found == blocks.end()) fail(line, "no block \"" + name + "\"");
        return found->second;
    }

    Block& blockOf(const host::WireEnd& end) { return blocks.at(end.block->name); }

    // Requires controls_ to be filled; a GUI wire into a control-driven pin is left to the host's
    // control value.
    bool isControl(const host::WireEnd& to) {
        return std::any_of(graph.controls_.begin(), graph.controls_.end(), [&](const Control& c) {
            return c.node == blockOf(to).node && c.pin == to.pin->index;
        });
    }

    void firstValues() {
        const std::vector<host::FirstValue> values = host::firstValues(found, *wiring);
        for (const host::FirstValue& v : values)  // the DSP halves' own (the GUI halves' are the UI's)
            if (!v.gui) graph.patch_.schedule(*blocks.at(v.block->name()).node, 0, v.pin->index, v.bytes);
        // GUI pins wired to DSP inputs that no control drives: the GUI halves' first values carried there.
        for (const host::Wire& w : wiring->wires()) {
            // Only wires from a GUI pin to a DSP pin that no control drives are carried here.
            if (!w.from.gui || w.to.gui || isControl(w.to)) continue;
            host::DspNode& target = *blockOf(w.to).node;
            // The forward stays in forwards_ so that later GUI values, for example those restored
            // from state, also reach this pin.
            graph.forwards_.push_back(Forward{w.from.block->name, w.from.pin->index, &target, w.to.pin->index});
            for (const host::FirstValue& v : values)
                if (v.gui && v.pin == w.from.pin) graph.patch_.schedule(target, 0, w.to.pin->index, v.bytes);
        }
    }

    void build() {
        for (const host::PatchBlock& block : found.blocks()) make(block);
        wiring.emplace(found.wiring());
        // Nodes join the patch in wiring run order, and only library blocks get a start scheduled.
        for (const host::BlockEntry* entry : wiring->runOrder()) {
            Block& block = blocks.at(entry->name);
            graph.patch_.addDsp(*block.node);
            if (block.found->kind == host::BlockKind::Library) graph.patch_.scheduleStart(*block.node, 0);
        }
        for (const host::Wire& w : wiring->wires()) {
            // Wires between DSP halves are connected directly, and other wires from a DSP pin
            // become routes to the GUI listener. Wires leaving a GUI pin are handled in
            // firstValues.
            if (w.betweenDsp())
                graph.patch_.connect(*blockOf(w.from).node, w.from.pin->index, *blockOf(w.to).node, w.to.pin->index);
            else if (!w.from.gui)
                blockOf(w.from).node->addRoute({w.from.pin->index, w.to.block->name, w.to.pin->index});
        }
        // The vector is sized once, before keepValue takes pointers into it; resizing it later
        // would leave those pointers dangling.
        graph.outputValues_.assign(size_t(std::count_if(ports.ports().begin(), ports.ports().end(),
                                                        [](const Port& p) { return p.kind == PortKind::ControlOut; })),
                                   0.0f);
        size_t output = 0;
        for (const Port& port : ports.ports()) {
            if (port.kind == PortKind::ControlOut)
                named(port.pin.block, patch().plugin->line).node->keepValue(port.description.index, &graph.outputValues_[output++]);
            if (port.kind == PortKind::AudioIn || port.kind == PortKind::AudioOut || port.kind == PortKind::Control) {
                Block& block = named(port.pin.block, patch().plugin->line);
                const Control at{block.node, port.description.index};
                // For an audio input, the port's pin is a HostAudioIn output, and its buffer is
                // where the host's audio is copied.
                if (port.kind == PortKind::AudioIn) graph.inputs_.push_back(block.node->audioBuffer(at.pin));
                if (port.kind == PortKind::AudioOut) graph.outputs_.push_back(at);
                if (port.kind == PortKind::Control) graph.controls_.push_back(at);
            }
            if (port.kind == PortKind::Latency)
                named(port.pin.block, patch().plugin->line).node->keepValue(port.description.index, &graph.latency_);
        }
        // The display is attached only when the patch names a block and the graph was given a
        // display.
        if (const std::string& shown = patch().plugin->inlineDisplayBlock; !shown.empty() && graph.display_ != nullptr)
            named(shown, patch().plugin->inlineDisplayLine).node->showOn(graph.display_);
        // firstValues runs last because it needs every node and the filled controls_.
        firstValues();
    }
};

DspGraph::DspGraph(const host::PatchBlocks& blocks, const PortTable& ports, float sampleRate, int32_t maxBlockSize,
                   ResponseDisplay* display)
    : maxBlockSize_(maxBlockSize), display_(display) {
    // Built is a temporary whose work is left behind in the graph's members.
    Built{*this, blocks, ports, sampleRate, {}, {}}.build();
}

DspGraph::~DspGraph() = default;

// k is the position among the audio output ports, in port table order.
std::span<const float> DspGraph::outputBuffer(size_t k) const {
    return outputs_[k].node->audioBuffer(outputs_[k].pin);
}

// k is the position among the control ports; the value applies at patch_'s current position.
void DspGraph::setControl(size_t k, std::span<const uint8_t> bytes) {
    patch_.schedule(*controls_[k].node, patch_.position(), controls_[k].pin, bytes);
}

// Every matching forward is updated, and a value longer than a forward's buffer is skipped. The
// value is only marked due here, so if several values arrive before the next block, only the last
// one is scheduled. Returns whether any forward took the value.
bool DspGraph::forwardGuiValue(std::string_view block, int32_t pin, std::span<const uint8_t> bytes) {
    bool any = false;
    for (Forward& f : forwards_)
        if (f.guiPin == pin && f.block == block && bytes.size() <= f.latest.size()) {
            std::copy(bytes.begin(), bytes.end(), f.latest.begin());
            f.size = bytes.size();
            f.due = true;
            any = true;
        }
    return any;
}

void DspGraph::runBlock(int32_t sampleCount) {
    // std::exchange clears the due flag while testing it, so each stored value is scheduled once.
    for (Forward& f : forwards_)
        if (std::exchange(f.due, false)) patch_.schedule(*f.node, patch_.position(), f.pin, std::span(f.latest.data(), f.size));
    patch_.runBlock(sampleCount);
}

}  // namespace lv2bridge
