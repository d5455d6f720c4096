#include "lv2bridge/ports.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "host/audio_source.h"
#include "host/blocks/builtin_registry.h"
#include "host/values.h"

namespace lv2bridge {

namespace {


bool isSource(const host::BlockEntry& block) {
    const host::BuiltinKind* kind = host::findBuiltin(block.builtin);
    return kind != nullptr && kind->takesFile;
}

// A pin's value given as text in the patch, as a control's float.
std::optional<float> valueOf(const host::PinDescription& pin, const std::string& text) {
    try {
        const host::Bytes bytes = host::parseValue(pin.type, text);
        switch (pin.type) {
            case host::PinType::Float: return host::floatOf(bytes);
            case host::PinType::Int:
            case host::PinType::Choice: return float(host::intOf(bytes));
            case host::PinType::Bool: return host::boolOf(bytes) ? 1.0f : 0.0f;
            default: return std::nullopt;
        }
    } catch (const host::HostError&) {
        return std::nullopt;  // the run of the patch reports it
    }
}

const host::PatchValue* setOn(const host::BlockEntry& block, const host::PinDescription& pin) {
    const host::PatchValue* found = nullptr;
    for (const host::PatchValue& v : block.set)
        if (v.pin == pin.name || v.pin == std::to_string(pin.index)) found = &v;  // the last one counts
    return found;
}

class Builder {
public:
    Builder(const host::PatchFile& patch, const std::filesystem::path& moduleDir) : patch_(patch) {
        for (const host::BlockEntry& block : patch.blocks) pins_.emplace(block.name, blockPins(block, moduleDir));
        wiring_.emplace(patch, halvesOf(pins_));
    }

    [[noreturn]] void fail(int line, const std::string& message) const { throw host::PatchError(patch_.where(line) + message); }

    const host::BlockEntry& block(const host::PluginPort& port) const {
        const host::BlockEntry* block = patch_.findBlock(port.pin.block);
        if (block == nullptr) fail(port.line, "no block \"" + port.pin.block + "\"");
        return *block;
    }

    const host::PinDescription& dspPin(const host::PluginPort& port) const {
        const auto& pins = pins_.at(block(port).name).dsp;
        const host::PinDescription* pin = pins ? pins->findPin(port.pin.pin) : nullptr;
        if (pin == nullptr) fail(port.line, "\"" + port.pin.text() + "\" is no DSP pin");
        return *pin;
    }

    Port audio(const host::PluginPort& entry, PortKind kind) const {
        const host::PinDescription& pin = dspPin(entry);
        if (pin.type != host::PinType::Audio || !host::sends(pin.direction))
            fail(entry.line, "\"" + entry.pin.text() + "\" is not an audio output");
        const bool source = isSource(block(entry));
        if (kind == PortKind::AudioIn && !source)
            fail(entry.line, "an audio input names an output of a player, which the host's audio replaces; \"" +
                                 entry.pin.block + "\" is not a player");
        if (kind == PortKind::AudioOut && source && !replaced(entry.pin.block))
            fail(entry.line, "\"" + entry.pin.block + "\" plays a file no plug-in carries: name its outputs as audio inputs");
        return Port{0, kind, entry.symbol, entry.name.empty() ? pin.name : entry.name, entry.pin, pin, 0.0f, {}};
    }

    Port latency(const host::PluginPort& entry) const {
        const host::PinDescription& pin = dspPin(entry);
        if (pin.type != host::PinType::Float || !host::sends(pin.direction))
            fail(entry.line, "the latency is a DSP float output sending the delay in samples; \"" + entry.pin.text() +
                                 "\" is not");
        return Port{0, PortKind::Latency, entry.symbol, entry.name.empty() ? "Latency" : entry.name, entry.pin, pin, 0.0f, {}};
    }

    Port control(const host::PluginPort& entry) const {
        const host::PinDescription& pin = dspPin(entry);
        if (!host::carriesValue(pin.type) || pin.direction != host::PinDirection::In)
            fail(entry.line, "a control is a DSP value input (a number, an integer, a choice or a bool); \"" +
                                 entry.pin.text() + "\" is not");
        if (isSource(block(entry))) fail(entry.line, "\"" + entry.pin.block + "\" is replaced by the host's audio");
        Port port{0, PortKind::Control, entry.symbol, entry.name.empty() ? pin.name : entry.name, entry.pin, pin,
                  float(pin.defaultValue.value_or(pin.min.value_or(0.0))), guiPinsWiredTo(entry.pin, pin)};
        // What the patch sets first: a GUI pin wired to it, then the pin itself (run in that order wins last).
        for (const host::PinRef& gui : port.guiPins)
            if (const host::PatchValue* v = setOn(*patch_.findBlock(gui.block), *pins_.at(gui.block).gui->findPin(gui.pin)))
                if (const auto f = valueOf(pin, v->text)) port.defaultValue = *f;
        if (const host::PatchValue* v = setOn(block(entry), pin))
            if (const auto f = valueOf(pin, v->text)) port.defaultValue = *f;
        return port;
    }

private:
    bool replaced(const std::string& blockName) const {
        const auto& inputs = patch_.plugin->audioInputs;
        return std::any_of(inputs.begin(), inputs.end(), [&](const host::PluginPort& p) { return p.pin.block == blockName; });
    }

    // GUI pins that send to DSP pin `to` (by name, or through "a.* -> b.*").
    std::vector<host::PinRef> guiPinsWiredTo(const host::PinRef& to, const host::PinDescription& pin) const {
        std::vector<host::PinRef> found;
        for (const host::Wire& w : wiring_->wires())
            if (w.from.gui && !w.to.gui && w.to.block->name == to.block && w.to.pin == &pin)
                found.push_back(host::PinRef{w.from.block->name, w.from.pin->name});
        return found;
    }

    const host::PatchFile& patch_;
    BlocksPins pins_;
    std::optional<host::PatchWiring> wiring_;
};

}  // namespace

std::string libraryStem(const std::string& library) {
    const std::filesystem::path path(library);
    return path.extension() == ".so" ? path.stem().string() : path.filename().string();
}

std::map<std::string, host::BlockHalves, std::less<>> halvesOf(const BlocksPins& pins) {
    std::map<std::string, host::BlockHalves, std::less<>> halves;
    for (const auto& [name, block] : pins)
        halves.emplace(name, host::BlockHalves{block.dsp ? &*block.dsp : nullptr, block.gui ? &*block.gui : nullptr});
    return halves;
}

BlockPins blockPins(const host::BlockEntry& block, const std::filesystem::path& moduleDir) {
    BlockPins pins;
    if (const host::BuiltinKind* kind = host::findBuiltin(block.builtin)) {
        std::optional<host::AudioSource> sound;
        if (kind->takesFile) sound = host::AudioSource::open("silence", 48000.0f);
        pins.dsp = kind->make(sound, 48000.0f, 1)->pins();
        return pins;
    }
    const auto description = host::LibraryDescription::load(moduleDir / (libraryStem(block.library) + ".json"));
    const host::PluginDescription* plugin = description.findPlugin(block.plugin);
    if (plugin == nullptr)
        throw host::HostError("no plug-in \"" + block.plugin + "\" in " + libraryStem(block.library) + ".json");
    pins.dsp = plugin->dsp;
    pins.gui = plugin->gui;
    return pins;
}

PortTable PortTable::build(const host::PatchFile& patch, const std::filesystem::path& moduleDir) {
    if (!patch.plugin)
        throw host::PatchError(patch.where(1) + "the patch has no \"plugin\" section (what faces outside: uri, name, "
                                                "audioInputs, audioOutputs, controls)");
    const Builder builder(patch, moduleDir);
    PortTable table;
    table.uri_ = patch.plugin->uri;
    table.name_ = patch.plugin->name;
    for (const host::PluginPort& p : patch.plugin->audioInputs) table.ports_.push_back(builder.audio(p, PortKind::AudioIn));
    for (const host::PluginPort& p : patch.plugin->audioOutputs) table.ports_.push_back(builder.audio(p, PortKind::AudioOut));
    for (const host::PluginPort& p : patch.plugin->controls) table.ports_.push_back(builder.control(p));
    if (patch.plugin->latency) table.ports_.push_back(builder.latency(*patch.plugin->latency));
    table.ports_.push_back(Port{0, PortKind::ControlAtoms, "control", "Control", {}, {}, 0.0f, {}});
    table.ports_.push_back(Port{0, PortKind::NotifyAtoms, "notify", "Notify", {}, {}, 0.0f, {}});
    for (size_t i = 0; i < table.ports_.size(); ++i) table.ports_[i].index = uint32_t(i);
    return table;
}

const Port* PortTable::find(std::string_view symbol) const {
    for (const Port& port : ports_)
        if (port.symbol == symbol) return &port;
    return nullptr;
}

const Port* PortTable::latency() const {
    for (const Port& port : ports_)
        if (port.kind == PortKind::Latency) return &port;
    return nullptr;
}

const Port* PortTable::controlForGuiPin(std::string_view block, std::string_view pin) const {
    for (const Port& port : ports_)
        for (const host::PinRef& gui : port.guiPins)
            if (gui.block == block && gui.pin == pin) return &port;
    return nullptr;
}

size_t controlBytes(const Port& port, float value, uint8_t (&out)[4]) {
    const host::PinDescription& pin = port.description;
    double v = std::isnan(value) ? double(port.defaultValue) : double(value);
    if (pin.min) v = std::max(v, *pin.min);
    if (pin.max) v = std::min(v, *pin.max);
    switch (pin.type) {
        case host::PinType::Float: {
            const auto f = float(v);
            std::memcpy(out, &f, 4);
            return 4;
        }
        case host::PinType::Bool: out[0] = v >= 0.5 ? 1 : 0; return 1;
        default: {
            auto i = int32_t(std::clamp(std::lround(v), -2147483647L, 2147483647L));
            if (!pin.choices.empty()) {
                const auto nearest = std::min_element(pin.choices.begin(), pin.choices.end(), [&](const auto& a, const auto& b) {
                    return std::abs(double(a.value) - v) < std::abs(double(b.value) - v);
                });
                i = nearest->value;
            }
            std::memcpy(out, &i, 4);
            return 4;
        }
    }
}

}  // namespace lv2bridge
