#include "dsp_graph.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>

#include "host/audio_source.h"
#include "host/blocks/builtin_block.h"
#include "host/blocks/builtin_registry.h"
#include "host/dsp_instance.h"
#include "host/library.h"
#include "host/patch_wiring.h"
#include "host/pin_range.h"
#include "host/values.h"
#include "lv2bridge/bundle_layout.h"

namespace lv2bridge {

namespace {


// Where the host's audio comes in: the outputs of the player it replaces,
// filled by the bridge before each block.
class HostAudioIn final : public host::BuiltinBlock {
public:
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
    struct Route {
        int32_t outPin;
        std::string block;
        int32_t guiPin;
    };
    TappedNode(std::unique_ptr<host::DspNode> inner, const DspGraph::GuiListener& listener)
        : inner_(std::move(inner)), listener_(listener) {}

    void addRoute(Route route) { routes_.push_back(std::move(route)); }
    // Float values sent on output `pin` are also kept in `slot` (on the audio thread).
    void keepFloat(int32_t pin, float* slot) { keptPin_ = pin, keptSlot_ = slot; }

    const host::KindDescription& pins() const override { return inner_->pins(); }
    int32_t activate() override { return inner_->activate(); }
    bool runBlock(int32_t sampleCount, host::EventList& events) override { return inner_->runBlock(sampleCount, events); }
    std::span<float> audioBuffer(int32_t pinIndex) override { return inner_->audioBuffer(pinIndex); }
    void setListener(Listener listener) override {
        inner_->setListener([this, carry = std::move(listener)](const host::SentPinValue& value) {
            for (const Route& route : routes_)
                if (route.outPin == value.pinIndex && listener_) listener_(route.block, route.guiPin, value.time, value.bytes);
            if (value.pinIndex == keptPin_ && keptSlot_ != nullptr && value.bytes.size() == sizeof(float))
                std::memcpy(keptSlot_, value.bytes.data(), sizeof(float));
            carry(value);
        });
    }

private:
    std::unique_ptr<host::DspNode> inner_;
    const DspGraph::GuiListener& listener_;
    std::vector<Route> routes_;
    int32_t keptPin_ = -1;
    float* keptSlot_ = nullptr;
};

}  // namespace

// The patch file made into the graph: blocks, the order they run in, connections, first values.
struct DspGraph::Built {
    DspGraph& graph;
    const host::PatchFile& patch;
    const PortTable& ports;
    float rate;

    struct Block {
        TappedNode* node = nullptr;            // its DSP half (or the host's audio)
        std::optional<host::KindDescription> gui;  // its GUI half's pins (made by the UI)
        bool instance = false;                 // a plug-in's DSP half (takes the start event and defaults)
    };
    std::map<std::string, Block> blocks;
    std::optional<host::PatchWiring> wiring;  // made once the blocks are

    [[noreturn]] void fail(int line, const std::string& message) const { throw host::PatchError(patch.where(line) + message); }

    bool replaced(const std::string& name) const {
        const auto& inputs = patch.plugin->audioInputs;
        return std::any_of(inputs.begin(), inputs.end(), [&](const host::PluginPort& p) { return p.pin.block == name; });
    }

    void make(const host::BlockEntry& entry, const std::filesystem::path& moduleDir) {
        Block& block = blocks[entry.name];
        std::unique_ptr<host::DspNode> node;
        const int32_t maxBlock = graph.maxBlockSize_;
        if (const host::BuiltinKind* kind = host::findBuiltin(entry.builtin)) {
            if (kind->takesFile && !replaced(entry.name))
                fail(entry.line, "\"" + entry.name + "\" plays a file the plug-in does not carry: name its outputs as audio inputs");
            std::optional<host::AudioSource> sound;
            if (kind->takesFile) sound = host::AudioSource::open("silence", rate);
            node = kind->make(sound, rate, maxBlock);
            if (kind->takesFile) node = std::make_unique<HostAudioIn>(node->pins(), rate, maxBlock);
        } else {
            // A GUI-only module is not loaded here (its description says all the DSP side needs).
            const std::filesystem::path file = moduleDir / (libraryStem(entry.library) + layout::moduleSuffix);
            const auto description = host::LibraryDescription::load(moduleDir / (libraryStem(entry.library) + ".json"));
            const host::PluginDescription* plugin = description.findPlugin(entry.plugin);
            if (plugin == nullptr) fail(entry.line, "no plug-in \"" + entry.plugin + "\" in " + file.string());
            if (description.generation == 2) fail(entry.line, "a version-2 module cannot run in a plug-in");
            block.gui = plugin->gui;
            if (plugin->dsp) {
                node = host::DspInstance::create(host::Library::open(file), entry.plugin,
                                                 {.sampleRate = rate, .maxBlockSize = maxBlock, .keepRecords = false});
                block.instance = true;
            }
        }
        if (node) {
            auto tapped = std::make_unique<TappedNode>(std::move(node), graph.guiListener_);
            block.node = tapped.get();
            graph.nodes_.push_back(std::move(tapped));
        }
    }

    Block& named(const std::string& name, int line) {
        const auto found = blocks.find(name);
        if (found == blocks.end()) fail(line, "no block \"" + name + "\"");
        return found->second;
    }

    Block& blockOf(const host::WireEnd& end) { return blocks.at(end.block->name); }

    void wire() {
        std::map<std::string, host::BlockHalves, std::less<>> halves;
        for (const auto& [name, block] : blocks)
            halves.emplace(name, host::BlockHalves{block.node ? &block.node->pins() : nullptr, block.gui ? &*block.gui : nullptr});
        wiring.emplace(patch, std::move(halves));
    }

    bool isControl(const host::WireEnd& to) {
        return std::any_of(graph.controls_.begin(), graph.controls_.end(), [&](const Control& c) {
            return c.node == blockOf(to).node && c.pin == to.pin->index;
        });
    }

    void firstValues() {
        for (const host::BlockEntry& entry : patch.blocks) {
            Block& block = blocks[entry.name];
            if (block.instance)
                for (const auto& [index, bytes] : host::defaultValues(block.node->pins())) graph.patch_.schedule(*block.node, 0, index, bytes);
        }
        for (const host::BlockEntry& entry : patch.blocks) {
            Block& block = blocks[entry.name];
            for (const host::PatchValue& v : entry.set) {
                const host::WireEnd end = wiring->resolve(host::PinRef{entry.name, v.pin}, v.line);
                if (end.gui) continue;  // the UI's (and carried below when wired to a DSP input)
                const host::PinDescription* pin = end.pin;
                if (!host::receives(pin->direction) || !host::carriesValue(pin->type)) fail(v.line, "pin \"" + pin->name + "\" takes no value");
                const host::Bytes bytes = host::patchValue(patch, *pin, v.text, v.line);
                graph.patch_.schedule(*block.node, 0, pin->index, bytes);
            }
        }
        // GUI pins wired to DSP inputs that no control drives: their defaults, then the patch's values.
        for (const host::Wire& w : wiring->wires()) {
            if (!w.from.gui || w.to.gui || isControl(w.to)) continue;
            host::DspNode& target = *blockOf(w.to).node;
            graph.forwards_.push_back(Forward{w.from.block->name, w.from.pin->index, &target, w.to.pin->index});
            if (const auto bytes = host::defaultBytes(*w.from.pin)) graph.patch_.schedule(target, 0, w.to.pin->index, *bytes);
            for (const host::PatchValue& v : w.from.block->set)
                if (blockOf(w.from).gui->findPin(v.pin) == w.from.pin)
                    graph.patch_.schedule(target, 0, w.to.pin->index, host::patchValue(patch, *w.from.pin, v.text, v.line));
        }
    }

    void keptPins() {
        for (const host::BlockEntry& entry : patch.blocks) {
            const Block& block = blocks[entry.name];
            if (!block.gui) continue;
            for (const host::PinDescription& pin : block.gui->pins) {
                // Only what the module writes itself is a setting (an input pin is the host's to give: the rate).
                if (!host::carriesValue(pin.type) || pin.direction != host::PinDirection::InOut) continue;
                if (ports.controlForGuiPin(entry.name, pin.name) != nullptr) continue;
                const auto& wires = wiring->wires();
                const bool fed = std::any_of(wires.begin(), wires.end(), [&](const host::Wire& w) {
                    return !w.from.gui && w.to.gui && w.to.pin == &pin;
                });
                if (!fed) graph.kept_.push_back(KeptPinInfo{entry.name, pin});
            }
        }
    }

    void build(const std::filesystem::path& moduleDir) {
        for (const host::BlockEntry& entry : patch.blocks) make(entry, moduleDir);
        wire();
        for (const host::BlockEntry* entry : wiring->runOrder()) {
            Block& block = blocks.at(entry->name);
            graph.patch_.addDsp(*block.node);
            if (block.instance) graph.patch_.scheduleStart(*block.node, 0);
        }
        for (const host::Wire& w : wiring->wires()) {
            if (w.betweenDsp())
                graph.patch_.connect(*blockOf(w.from).node, w.from.pin->index, *blockOf(w.to).node, w.to.pin->index);
            else if (!w.from.gui)
                blockOf(w.from).node->addRoute({w.from.pin->index, w.to.block->name, w.to.pin->index});
        }
        for (const Port& port : ports.ports()) {
            if (port.kind == PortKind::AudioIn || port.kind == PortKind::AudioOut || port.kind == PortKind::Control) {
                Block& block = named(port.pin.block, patch.plugin->line);
                const Control at{block.node, port.description.index};
                if (port.kind == PortKind::AudioIn) graph.inputs_.push_back(block.node->audioBuffer(at.pin));
                if (port.kind == PortKind::AudioOut) graph.outputs_.push_back(at);
                if (port.kind == PortKind::Control) graph.controls_.push_back(at);
            }
            if (port.kind == PortKind::Latency)
                named(port.pin.block, patch.plugin->line).node->keepFloat(port.description.index, &graph.latency_);
        }
        firstValues();
        keptPins();
    }
};

DspGraph::DspGraph(const host::PatchFile& patch, const PortTable& ports, const std::filesystem::path& moduleDir,
                   float sampleRate, int32_t maxBlockSize)
    : maxBlockSize_(maxBlockSize) {
    Built{*this, patch, ports, sampleRate, {}, {}}.build(moduleDir);
}

DspGraph::~DspGraph() = default;

std::span<const float> DspGraph::outputBuffer(size_t k) const {
    return outputs_[k].node->audioBuffer(outputs_[k].pin);
}

void DspGraph::setControl(size_t k, std::span<const uint8_t> bytes) {
    patch_.schedule(*controls_[k].node, patch_.position(), controls_[k].pin, bytes);
}

bool DspGraph::forwardGuiValue(std::string_view block, int32_t pin, std::span<const uint8_t> bytes) {
    if (bytes.size() > 8) return false;  // values only: a blob would be copied to the heap
    bool any = false;
    for (const Forward& f : forwards_)
        if (f.guiPin == pin && f.block == block) {
            patch_.schedule(*f.node, patch_.position(), f.pin, bytes);
            any = true;
        }
    return any;
}

void DspGraph::runBlock(int32_t sampleCount) { patch_.runBlock(sampleCount); }

}  // namespace lv2bridge
