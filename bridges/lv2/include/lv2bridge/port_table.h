// The plug-in's ports, from the patch's "plugin" section and the blocks'
// pins: one table both sides (and the Turtle) read, so that index, symbol and
// block pin agree everywhere.
//
// Order: the audio inputs, the audio outputs, the controls, the outputs
// (each in the section's order), the latency (when the patch names one),
// then the atom input "control" (UI -> DSP) and the atom output "notify"
// (DSP -> UI); see uris.h for the messages on those two.
//
// Beside the ports: the GUI pins whose values the plug-in keeps (its state),
// and the section's presets, checked against both.
//
// Built on the thread that makes an instance (DSP or UI) or writes a bundle;
// read-only afterwards, from any thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "host/description.h"
#include "host/patch_blocks.h"
#include "host/patch_file.h"

namespace lv2bridge {

enum class PortKind { AudioIn, AudioOut, Control, ControlOut, Latency, ControlAtoms, NotifyAtoms };

struct Port {
    uint32_t index = 0;
    PortKind kind = PortKind::Control;
    std::string symbol, name;
    host::PinRef pin;                  // the block pin it stands for (empty for the atom ports)
    host::PinDescription description;  // that pin's: type, range, unit, choices
    // Controls: the value a new instance starts with (the pin's "set" in the
    // patch, else the set of a GUI pin wired to it, else its description's
    // default), and the GUI pins wired to the DSP pin, where the UI shows it.
    float defaultValue = 0.0f;
    std::vector<host::PinRef> guiPins;
    // A control designated the host's bypass switch ("enabled"): the port is
    // 1 while the plug-in works, its bool pin on while it is bypassed.
    bool enabled = false;
};

// A GUI pin whose value the plug-in keeps for its UI and the host's state:
// a value (not a blob) the module both reads and writes (its settings; an
// input is the host's to give, as the sample rate), neither a control's nor
// fed by a DSP output.
struct KeptPin {
    std::string block;
    host::PinDescription pin;
};

// A preset: a value for every control (the preset's, else the control's
// default) and the kept values it sets.
struct Preset {
    std::string label;
    std::vector<float> controls;  // by control, in port order
    struct Setting {
        size_t kept;  // the index in keptPins()
        double value;
    };
    std::vector<Setting> settings;
};

class PortTable {
public:
    // Throws host::PatchError naming the file and line when the patch has no
    // "plugin" section or it names a pin that cannot face outside (an audio
    // input that is not a player's output, a player whose sound no audio
    // input replaces, a control that is not a DSP value input, a latency that
    // is not a DSP float output, ...).
    static PortTable build(const host::PatchBlocks& blocks);
    // The same for the patch of a bundle whose libraries are in `moduleDir`.
    static PortTable build(const host::PatchFile& patch, const std::filesystem::path& moduleDir);

    const std::string& uri() const { return uri_; }
    const std::string& name() const { return name_; }
    const std::vector<Port>& ports() const { return ports_; }
    const Port* find(std::string_view symbol) const;
    // The latency output port, when the patch names one.
    const Port* latency() const;
    uint32_t controlAtomsIndex() const { return uint32_t(ports_.size() - 2); }
    uint32_t notifyIndex() const { return uint32_t(ports_.size() - 1); }
    // The control shown on GUI pin `pin` of `block` (none: not a control's).
    const Port* controlForGuiPin(std::string_view block, std::string_view pin) const;
    // The controls, in port order.
    std::vector<const Port*> controls() const;

    const std::vector<KeptPin>& keptPins() const { return kept_; }
    const std::vector<Preset>& presets() const { return presets_; }
    // What the section says of the plug-in beyond its ports.
    const host::PluginSection& section() const { return section_; }

private:
    std::string uri_, name_;
    std::vector<Port> ports_;
    std::vector<KeptPin> kept_;
    std::vector<Preset> presets_;
    host::PluginSection section_;
};

}  // namespace lv2bridge
