// The plug-in's ports, from the patch's "plugin" section and the modules'
// descriptions: one table both sides (and the Turtle) read, so that index,
// symbol and block pin agree everywhere.
//
// Order: the audio inputs, the audio outputs, the controls (each in the
// section's order), then the atom input "control" (UI -> DSP) and the atom
// output "notify" (DSP -> UI); see uris.h for the messages on those two.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/description.h"
#include "host/patch_file.h"
#include "host/patch_wiring.h"

namespace lv2bridge {

// In port order: audio inputs, audio outputs, controls, the latency (when the
// patch names one), then the bridge's two atom ports.
enum class PortKind { AudioIn, AudioOut, Control, Latency, ControlAtoms, NotifyAtoms };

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
};

// The pins of a block: its DSP half and GUI half, as described (the host's
// own blocks: as they declare them).
struct BlockPins {
    std::optional<host::KindDescription> dsp, gui;
};
// `moduleDir` holds the libraries by name (bundle_layout.h). Throws
// host::HostError when a description cannot be read.
BlockPins blockPins(const host::BlockEntry& block, const std::filesystem::path& moduleDir);
// Every block's pins, by name.
using BlocksPins = std::map<std::string, BlockPins, std::less<>>;
// The same pins as the patch's wiring reads them (pointing into `pins`).
std::map<std::string, host::BlockHalves, std::less<>> halvesOf(const BlocksPins& pins);
// "eqcore" for "eqcore", "../lib/eqcore.so" and "eqcore.so".
std::string libraryStem(const std::string& library);

class PortTable {
public:
    // Throws host::PatchError naming the file and line when the patch has no
    // "plugin" section or it names a pin that cannot face outside (an audio
    // input that is not a player's output, a control that is not a DSP value
    // input, a latency that is not a DSP float output, ...).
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

private:
    std::string uri_, name_;
    std::vector<Port> ports_;
};

// A control port's float as the bytes of its pin (a host may hand any float:
// NaN takes the default, other values the nearest in range, an enumeration the
// nearest choice). Writes at most 4 bytes into `out`; returns how many.
size_t controlBytes(const Port& port, float value, uint8_t (&out)[4]);

}  // namespace lv2bridge
