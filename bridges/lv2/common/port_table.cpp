/*
 * Builds the plug-in's outward port table from the patch's "plugin" section. For each audio input,
 * audio output, control, output and latency entry, Builder checks the DSP pin the entry names and
 * makes a Port; a bad entry throws a PatchError located at the entry's line. build appends the
 * ports in that fixed order, adds the control and notify atom ports, and then numbers every port
 * by its position. Kept GUI pins are found only after the controls exist, and presets are resolved
 * last against both. The lookups scan ports_ linearly and return the first match.
 */
#include "lv2bridge/port_table.h"

#include <algorithm>

#include "lv2bridge/bundle_layout.h"
#include "lv2bridge/pin_values.h"

namespace lv2bridge {

namespace {

// A player is a builtin block that takes a file; the host's audio stands in for its DSP outputs.
bool isSource(const host::PatchBlock& block) { return block.builtin != nullptr && block.builtin->takesFile; }

class Builder {
public:
    // first_ is computed from wiring_; this works because wiring_ is declared before first_.
    explicit Builder(const host::PatchBlocks& blocks)
        : blocks_(blocks), patch_(blocks.file()), wiring_(blocks.wiring()), first_(host::firstValues(blocks, wiring_)) {}

    // Never returns, so callers may dereference a lookup result right after the check that calls
    // it.
    [[noreturn]] void fail(int line, const std::string& message) const { throw host::PatchError(patch_.where(line) + message); }

    const host::PatchBlock& block(const host::PluginPort& port) const {
        const host::PatchBlock* block = blocks_.find(port.pin.block);
        if (block == nullptr) fail(port.line, "no block \"" + port.pin.block + "\"");
        return *block;
    }

    const host::PinDescription& dspPin(const host::PluginPort& port) const {
        const auto& pins = block(port).dsp;
        const host::PinDescription* pin = pins ? pins->findPin(port.pin.pin) : nullptr;
        if (pin == nullptr) fail(port.line, "\"" + port.pin.text() + "\" is no DSP pin");
        return *pin;
    }

    // Both audio directions name a sending audio DSP pin. An audio input must name a player's
    // output, which the host's audio replaces. An audio output may name a player only if some
    // audio input replaces that player. The index of 0 is a placeholder that build overwrites.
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
        return Port{0, kind, entry.symbol, entry.name.empty() ? pin.name : entry.name, entry.pin, pin, 0.0f, {}, false};
    }

    // The latency must be a sending float DSP pin; the graph reads its sent values as the delay in
    // samples.
    Port latency(const host::PluginPort& entry) const {
        const host::PinDescription& pin = dspPin(entry);
        if (pin.type != host::PinType::Float || !host::sends(pin.direction))
            fail(entry.line, "the latency is a DSP float output sending the delay in samples; \"" + entry.pin.text() +
                                 "\" is not");
        return Port{0, PortKind::Latency, entry.symbol, entry.name.empty() ? "Latency" : entry.name, entry.pin, pin, 0.0f, {}, false};
    }

    // A control must name a value-carrying DSP input on a block that is not a player. It cannot be
    // a player because the host's audio replaces that block's DSP.
    Port control(const host::PluginPort& entry) const {
        const host::PinDescription& pin = dspPin(entry);
        if (!host::carriesValue(pin.type) || pin.direction != host::PinDirection::In)
            fail(entry.line, "a control is a DSP value input (a number, an integer, a choice or a bool); \"" +
                                 entry.pin.text() + "\" is not");
        if (isSource(block(entry))) fail(entry.line, "\"" + entry.pin.block + "\" is replaced by the host's audio");
        // A "designation" of "enabled" marks the host's bypass switch, which must be a bool pin.
        // Both the port's value and its default are the inverse of the pin's value.
        const bool enabled = entry.designation == "enabled";
        if (enabled && pin.type != host::PinType::Bool)
            fail(entry.line, "the host's bypass switch (\"designation\": \"enabled\") names a bool pin that is on while "
                             "bypassed; \"" + entry.pin.text() + "\" is not a bool");
        // The default is taken from the pin's default, then its minimum, then 0. Example: a pin
        // with no default and a minimum of -12 starts at -12.
        Port port{0, PortKind::Control, entry.symbol, entry.name.empty() ? (enabled ? "Enabled" : pin.name) : entry.name,
                  entry.pin, pin, float(pin.defaultValue.value_or(pin.min.value_or(0.0))), guiPinsWiredTo(entry.pin, pin),
                  enabled};
        // What the patch sets first: a GUI pin wired to it, then the pin itself (run in that order wins last).
        const auto setOn = [&](const host::PinDescription* on) {
            const host::FirstValue* last = nullptr;
            for (const host::FirstValue& v : first_)
                if (v.line != 0 && v.pin == on) last = &v;
            return last;
        };
        // If a first value's bytes do not parse for its pin, numberOf gives nullopt and the
        // current default stays.
        for (const host::PinRef& gui : port.guiPins)
            if (const host::FirstValue* v = setOn(blocks_.at(gui.block).gui->findPin(gui.pin)))
                port.defaultValue = float(numberOf(*v->pin, v->bytes).value_or(port.defaultValue));
        if (const host::FirstValue* v = setOn(&pin)) port.defaultValue = float(numberOf(pin, v->bytes).value_or(port.defaultValue));
        // Example: a bypass pin whose patch first value is 1 (bypassed) gives the port a default
        // of 0.
        if (enabled) port.defaultValue = port.defaultValue >= 0.5f ? 0.0f : 1.0f;  // the port is the pin's opposite
        return port;
    }

    // An output is any value-carrying DSP pin that sends; it has no GUI pins and no default.
    Port output(const host::PluginPort& entry) const {
        const host::PinDescription& pin = dspPin(entry);
        if (!host::carriesValue(pin.type) || !host::sends(pin.direction))
            fail(entry.line, "an output is a DSP value output (a number, an integer or a bool); \"" + entry.pin.text() +
                                 "\" is not");
        return Port{0, PortKind::ControlOut, entry.symbol, entry.name.empty() ? pin.name : entry.name, entry.pin, pin,
                    0.0f, {}, false};
    }

    // The GUI pins the plug-in keeps (port_table.h says which), given the controls.
    std::vector<KeptPin> keptPins(const std::vector<Port>& ports) const {
        // A GUI pin is kept when it carries a value, is InOut, is wired to no control, and is fed
        // by no wire from a DSP pin.
        std::vector<KeptPin> kept;
        const auto isControls = [&](const std::string& block, const std::string& name) {
            return std::any_of(ports.begin(), ports.end(), [&](const Port& p) {
                return std::any_of(p.guiPins.begin(), p.guiPins.end(),
                                   [&](const host::PinRef& g) { return g.block == block && g.pin == name; });
            });
        };
        for (const host::PatchBlock& block : blocks_.blocks()) {
            if (!block.gui) continue;
            for (const host::PinDescription& pin : block.gui->pins) {
                if (!host::carriesValue(pin.type) || pin.direction != host::PinDirection::InOut) continue;
                if (isControls(block.name(), pin.name)) continue;
                const auto& wires = wiring_.wires();
                // A pin fed from the DSP side gets its value from that wire, so the plug-in does
                // not keep it.
                const bool fed = std::any_of(wires.begin(), wires.end(), [&](const host::Wire& w) {
                    return !w.from.gui && w.to.gui && w.to.pin == &pin;
                });
                if (!fed) kept.push_back(KeptPin{block.name(), pin});
            }
        }
        return kept;
    }

    // The preset starts from every control's default, in control order, and then overrides the
    // controls it names by symbol. An unknown symbol or an unknown setting throws. A symbol given
    // twice ends with the value it was given last.
    Preset preset(const host::PluginPreset& entry, const std::vector<Port>& ports, const std::vector<KeptPin>& kept) const {
        Preset preset;
        preset.label = entry.label;
        std::vector<const Port*> controls;
        for (const Port& port : ports)
            if (port.kind == PortKind::Control) controls.push_back(&port), preset.controls.push_back(port.defaultValue);
        for (const auto& control : entry.controls) {
            const std::string& symbol = control.first;  // named, not bound: a lambda below takes it
            const std::string& text = control.second;
            const auto found = std::find_if(controls.begin(), controls.end(), [&](const Port* p) { return p->symbol == symbol; });
            if (found == controls.end()) fail(entry.line, "preset \"" + entry.label + "\": no control \"" + symbol + "\"");
            const Port& port = **found;
            const host::Bytes bytes = host::patchValue(patch_, port.description, text, entry.line);
            // A value whose bytes do not parse as a number becomes 0.
            const double value = numberOf(port.description, bytes).value_or(0.0);
            // The bypass switch is given as the host sees it: 1 while the plug-in works.
            preset.controls[size_t(found - controls.begin())] = float(value);
        }
        for (const auto& setting : entry.settings) {
            const host::PinRef& ref = setting.first;
            const std::string& text = setting.second;
            const auto found = std::find_if(kept.begin(), kept.end(),
                                            [&](const KeptPin& k) { return k.block == ref.block && k.pin.name == ref.pin; });
            if (found == kept.end())
                fail(entry.line, "preset \"" + entry.label + "\": \"" + ref.text() + "\" is no value the plug-in keeps");
            const host::Bytes bytes = host::patchValue(patch_, found->pin, text, entry.line);
            // The setting stores the pin's position in `kept`, which is the index the state slots
            // use, not its name.
            preset.settings.push_back(Preset::Setting{size_t(found - kept.begin()), numberOf(found->pin, bytes).value_or(0.0)});
        }
        return preset;
    }

    // An inline display draws an equaliser's response: its block has the band pins.
    void checkInlineDisplay() const {
        // An empty block name means the plug-in has no inline display, so there is nothing to
        // check.
        const std::string& name = patch_.plugin->inlineDisplayBlock;
        if (name.empty()) return;
        const int line = patch_.plugin->inlineDisplayLine;
        const host::PatchBlock* block = blocks_.find(name);
        if (block == nullptr) fail(line, "no block \"" + name + "\"");
        // Only band1Frequency and band1Type are checked as evidence of the band pins.
        if (!block->dsp || block->dsp->findPin("band1Frequency") == nullptr || block->dsp->findPin("band1Type") == nullptr)
            fail(line, "the inline display draws an equaliser's response: \"" + name + "\" has no band pins (band1Frequency, ...)");
    }

    // Every player's sound comes from the host: a bundle carries no sound files.
    void checkPlayersReplaced() const {
        // Every player must be named by some audio input. Otherwise the bundle would need the
        // player's file, which it does not carry.
        for (const host::PatchBlock& block : blocks_.blocks())
            if (isSource(block) && !replaced(block.name()))
                fail(block.entry->line, "\"" + block.name() + "\" plays a file the plug-in does not carry: name its outputs as audio inputs");
    }

private:
    // A player counts as replaced when any audio input entry names a pin of that block.
    bool replaced(const std::string& blockName) const {
        const auto& inputs = patch_.plugin->audioInputs;
        return std::any_of(inputs.begin(), inputs.end(), [&](const host::PluginPort& p) { return p.pin.block == blockName; });
    }

    // GUI pins that send to DSP pin `to` (by name, or through "a.* -> b.*").
    std::vector<host::PinRef> guiPinsWiredTo(const host::PinRef& to, const host::PinDescription& pin) const {
        std::vector<host::PinRef> found;
        for (const host::Wire& w : wiring_.wires())
            if (w.from.gui && !w.to.gui && w.to.block->name == to.block && w.to.pin == &pin)
                found.push_back(host::PinRef{w.from.block->name, w.from.pin->name});
        return found;
    }

    const host::PatchBlocks& blocks_;
    const host::PatchFile& patch_;
    host::PatchWiring wiring_;
    std::vector<host::FirstValue> first_;
};

}  // namespace

// The plugin section is checked before the blocks load, so a patch without one fails here instead
// of while loading module libraries from moduleDir.
PortTable PortTable::build(const host::PatchFile& patch, const std::filesystem::path& moduleDir) {
    if (!patch.plugin)  // before the blocks: the section is the first thing a bundle needs
        throw host::PatchError(patch.where(1) + "the patch has no \"plugin\" section (what faces outside: uri, name, "
                                                "audioInputs, audioOutputs, controls)");
    return build(host::PatchBlocks(patch, layout::moduleLibraries(moduleDir)));
}

// The check repeats here because callers may pass already loaded blocks directly.
PortTable PortTable::build(const host::PatchBlocks& blocks) {
    const host::PatchFile& patch = blocks.file();
    if (!patch.plugin)
        throw host::PatchError(patch.where(1) + "the patch has no \"plugin\" section (what faces outside: uri, name, "
                                                "audioInputs, audioOutputs, controls)");
    const Builder builder(blocks);
    PortTable table;
    table.uri_ = patch.plugin->uri;
    table.name_ = patch.plugin->name;
    for (const host::PluginPort& p : patch.plugin->audioInputs) table.ports_.push_back(builder.audio(p, PortKind::AudioIn));
    for (const host::PluginPort& p : patch.plugin->audioOutputs) table.ports_.push_back(builder.audio(p, PortKind::AudioOut));
    for (const host::PluginPort& p : patch.plugin->controls) table.ports_.push_back(builder.control(p));
    for (const host::PluginPort& p : patch.plugin->outputs) table.ports_.push_back(builder.output(p));
    if (patch.plugin->latency) table.ports_.push_back(builder.latency(*patch.plugin->latency));
    // Both whole-patch checks run after every entry has been checked, so a bad entry is reported
    // first.
    builder.checkPlayersReplaced();
    builder.checkInlineDisplay();
    // The atom ports come last and name no pin, so their empty PinRef and description never match
    // a block.
    table.ports_.push_back(Port{0, PortKind::ControlAtoms, "control", "Control", {}, {}, 0.0f, {}, false});
    table.ports_.push_back(Port{0, PortKind::NotifyAtoms, "notify", "Notify", {}, {}, 0.0f, {}, false});
    // After this loop, every port's index equals its position in ports_.
    for (size_t i = 0; i < table.ports_.size(); ++i) table.ports_[i].index = uint32_t(i);
    // keptPins needs the controls' GUI pins, so it must follow the port list.
    table.kept_ = builder.keptPins(table.ports_);
    // Presets resolve controls by symbol against ports_ and settings by position in kept_, so they
    // come last.
    for (const host::PluginPreset& p : patch.plugin->presets) table.presets_.push_back(builder.preset(p, table.ports_, table.kept_));
    table.section_ = *patch.plugin;
    return table;
}

// With duplicate symbols, the first port listed wins.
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

std::vector<const Port*> PortTable::controls() const {
    std::vector<const Port*> found;
    for (const Port& port : ports_)
        if (port.kind == PortKind::Control) found.push_back(&port);
    return found;
}

// Only control ports are built with GUI pins, so a non-null result is always a control.
const Port* PortTable::controlForGuiPin(std::string_view block, std::string_view pin) const {
    for (const Port& port : ports_)
        for (const host::PinRef& gui : port.guiPins)
            if (gui.block == block && gui.pin == pin) return &port;
    return nullptr;
}

}  // namespace lv2bridge
