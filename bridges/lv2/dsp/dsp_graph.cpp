#include "dsp_graph.h"

#include <algorithm>
#include <map>
#include <optional>

#include "host/audio_source.h"
#include "host/blocks/builtin_block.h"
#include "host/blocks/builtin_registry.h"
#include "host/dsp_instance.h"
#include "host/library.h"
#include "host/pin_range.h"
#include "host/values.h"
#include "lv2bridge/bundle_layout.h"

namespace lv2bridge {

namespace {

bool sends(host::PinDirection d) { return d != host::PinDirection::In; }
bool receives(host::PinDirection d) { return d != host::PinDirection::Out; }
bool sameKind(host::PinType a, host::PinType b) {
    const auto integer = [](host::PinType t) { return t == host::PinType::Int || t == host::PinType::Choice; };
    return a == b || (integer(a) && integer(b));
}
bool isValue(host::PinType t) {
    return t == host::PinType::Float || t == host::PinType::Int || t == host::PinType::Choice || t == host::PinType::Bool;
}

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
    host::DspNode& inner() { return *inner_; }

    const host::KindDescription& pins() const override { return inner_->pins(); }
    int32_t activate() override { return inner_->activate(); }
    bool runBlock(int32_t sampleCount, host::EventList& events) override { return inner_->runBlock(sampleCount, events); }
    std::span<float> audioBuffer(int32_t pinIndex) override { return inner_->audioBuffer(pinIndex); }
    void setListener(Listener listener) override {
        inner_->setListener([this, carry = std::move(listener)](const host::SentPinValue& value) {
            for (const Route& route : routes_)
                if (route.outPin == value.pinIndex && listener_) listener_(route.block, route.guiPin, value.time, value.bytes);
            carry(value);
        });
    }

private:
    std::unique_ptr<host::DspNode> inner_;
    const DspGraph::GuiListener& listener_;
    std::vector<Route> routes_;
};

}  // namespace

// The patch file made into the graph: blocks, the order they run in, connections, first values.
struct DspGraph::Built {
    DspGraph& graph;
    const host::PatchFile& patch;
    const PortTable& ports;
    float rate;

    struct Block {
        const host::BlockEntry* entry = nullptr;
        TappedNode* node = nullptr;            // its DSP half (or the host's audio)
        std::optional<host::KindDescription> gui;  // its GUI half's pins (made by the UI)
        bool instance = false;                 // a plug-in's DSP half (takes the start event and defaults)
    };
    std::map<std::string, Block> blocks;
    struct End {
        Block* block;
        bool gui;
        const host::PinDescription* pin;
    };
    struct Link {
        End from, to;
        int line;
    };
    std::vector<Link> links;

    [[noreturn]] void fail(int line, const std::string& message) const { throw host::PatchError(patch.where(line) + message); }

    bool replaced(const std::string& name) const {
        const auto& inputs = patch.plugin->audioInputs;
        return std::any_of(inputs.begin(), inputs.end(), [&](const host::PluginPort& p) { return p.pin.block == name; });
    }

    void make(const host::BlockEntry& entry, const std::filesystem::path& moduleDir) {
        Block& block = blocks[entry.name];
        block.entry = &entry;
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

    std::optional<End> find(Block& block, const std::string& pin, bool sending) {
        for (const bool gui : {false, true}) {
            const host::KindDescription* pins = gui ? (block.gui ? &*block.gui : nullptr) : (block.node ? &block.node->pins() : nullptr);
            if (pins == nullptr) continue;
            const host::PinDescription* found = pins->findPin(pin);
            if (found != nullptr && (sending ? sends(found->direction) : receives(found->direction))) return End{&block, gui, found};
        }
        return std::nullopt;
    }

    void link(const End& from, const End& to, int line) {
        const std::string names = "\"" + from.block->entry->name + "." + from.pin->name + "\" -> \"" + to.block->entry->name +
                                  "." + to.pin->name + "\"";
        if (!sameKind(from.pin->type, to.pin->type))
            fail(line, names + ": the pins' types differ");
        if (from.pin->type == host::PinType::Audio && (from.gui || to.gui)) fail(line, names + ": audio runs between DSP pins");
        links.push_back(Link{from, to, line});
    }

    void resolveConnections() {
        for (const host::ConnectionEntry& c : patch.connections) {
            Block& from = named(c.from.block, c.line);
            Block& to = named(c.to.block, c.line);
            if ((c.from.pin == "*") != (c.to.pin == "*")) fail(c.line, "\"*\" connects every pin of a name: give it on both sides");
            if (c.from.pin != "*") {
                const auto source = find(from, c.from.pin, true);
                const auto target = find(to, c.to.pin, false);
                if (!source) fail(c.line, "block \"" + c.from.block + "\" has no output \"" + c.from.pin + "\"");
                if (!target) fail(c.line, "block \"" + c.to.block + "\" has no input \"" + c.to.pin + "\"");
                link(*source, *target, c.line);
                continue;
            }
            for (const bool gui : {false, true}) {
                const host::KindDescription* pins = gui ? (from.gui ? &*from.gui : nullptr) : (from.node ? &from.node->pins() : nullptr);
                if (pins == nullptr) continue;
                for (const host::PinDescription& pin : pins->pins) {
                    if (!sends(pin.direction)) continue;
                    const auto target = find(to, pin.name, false);
                    if (target && sameKind(pin.type, target->pin->type)) link(End{&from, gui, &pin}, *target, c.line);
                }
            }
        }
    }

    std::vector<Block*> order() {
        std::vector<Block*> waiting, ordered;
        for (const host::BlockEntry& entry : patch.blocks)
            if (blocks[entry.name].node) waiting.push_back(&blocks[entry.name]);
        while (!waiting.empty()) {
            const auto ready = std::find_if(waiting.begin(), waiting.end(), [&](Block* node) {
                return std::none_of(links.begin(), links.end(), [&](const Link& l) {
                    return !l.from.gui && !l.to.gui && l.to.block == node && l.from.block != node &&
                           std::find(waiting.begin(), waiting.end(), l.from.block) != waiting.end();
                });
            });
            if (ready == waiting.end()) fail(patch.plugin->line, "the DSP connections make a cycle the host cannot order");
            ordered.push_back(*ready);
            waiting.erase(ready);
        }
        return ordered;
    }

    bool isControl(const End& to) const {
        return std::any_of(graph.controls_.begin(), graph.controls_.end(), [&](const Control& c) {
            return c.node == to.block->node && c.pin == to.pin->index;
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
                const host::PinDescription* pin = block.node ? block.node->pins().findPin(v.pin) : nullptr;
                if (pin == nullptr) continue;  // a GUI pin: the UI's (and carried below when wired to DSP)
                if (!receives(pin->direction) || !isValue(pin->type)) fail(v.line, "pin \"" + pin->name + "\" takes no value");
                host::Bytes bytes;
                try {
                    bytes = host::parseValue(pin->type, v.text);
                } catch (const host::HostError& e) {
                    fail(v.line, e.what());
                }
                if (const auto why = host::outOfRange(*pin, bytes)) fail(v.line, *why);
                graph.patch_.schedule(*block.node, 0, pin->index, bytes);
            }
        }
        // GUI pins wired to DSP inputs that no control drives: their defaults, then the patch's values.
        for (const Link& l : links) {
            if (!l.from.gui || l.to.gui || isControl(l.to)) continue;
            graph.forwards_.push_back(Forward{l.from.block->entry->name, l.from.pin->index, l.to.block->node, l.to.pin->index});
            if (const auto bytes = host::defaultBytes(*l.from.pin)) graph.patch_.schedule(*l.to.block->node, 0, l.to.pin->index, *bytes);
            for (const host::PatchValue& v : l.from.block->entry->set)
                if (l.from.block->gui->findPin(v.pin) == l.from.pin) {
                    host::Bytes bytes;
                    try {
                        bytes = host::parseValue(l.from.pin->type, v.text);
                    } catch (const host::HostError& e) {
                        fail(v.line, e.what());
                    }
                    // The same rule as for the DSP pins' values above, and as suitehost run applies.
                    if (const auto why = host::outOfRange(*l.from.pin, bytes)) fail(v.line, *why);
                    graph.patch_.schedule(*l.to.block->node, 0, l.to.pin->index, bytes);
                }
        }
    }

    void keptPins() {
        for (const host::BlockEntry& entry : patch.blocks) {
            const Block& block = blocks[entry.name];
            if (!block.gui) continue;
            for (const host::PinDescription& pin : block.gui->pins) {
                // Only what the module writes itself is a setting (an input pin is the host's to give: the rate).
                if (!isValue(pin.type) || pin.direction != host::PinDirection::InOut) continue;
                if (ports.controlForGuiPin(entry.name, pin.name) != nullptr) continue;
                const bool fed = std::any_of(links.begin(), links.end(), [&](const Link& l) {
                    return !l.from.gui && l.to.gui && l.to.block == &block && l.to.pin == &pin;
                });
                if (!fed) graph.kept_.push_back(KeptPinInfo{entry.name, pin});
            }
        }
    }

    void build(const std::filesystem::path& moduleDir) {
        for (const host::BlockEntry& entry : patch.blocks) make(entry, moduleDir);
        resolveConnections();
        for (Block* block : order()) {
            graph.patch_.addDsp(*block->node);
            if (block->instance) graph.patch_.scheduleStart(*block->node, 0);
        }
        for (const Link& l : links) {
            if (l.from.gui || !l.to.gui) continue;
            l.from.block->node->addRoute({l.from.pin->index, l.to.block->entry->name, l.to.pin->index});
        }
        for (const Link& l : links)
            if (!l.from.gui && !l.to.gui) graph.patch_.connect(*l.from.block->node, l.from.pin->index, *l.to.block->node, l.to.pin->index);
        for (const Port& port : ports.ports()) {
            if (port.kind == PortKind::AudioIn || port.kind == PortKind::AudioOut || port.kind == PortKind::Control) {
                Block& block = named(port.pin.block, patch.plugin->line);
                const Control at{block.node, port.description.index};
                if (port.kind == PortKind::AudioIn) graph.inputs_.push_back(block.node->audioBuffer(at.pin));
                if (port.kind == PortKind::AudioOut) graph.outputs_.push_back(at);
                if (port.kind == PortKind::Control) graph.controls_.push_back(at);
            }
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
