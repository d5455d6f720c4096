// The GUI halves of a bundled patch (the DSP side's counterpart is
// DspGraph), made through the host library as `suitehost` makes them, with
// the patch's GUI-to-GUI connections carried between them. What leaves the GUI side (every value a GUI half writes) goes
// to one outward sink: the plug-in UI turns it into port writes.
//
// It starts as a host starts a patch's GUI halves: every pin gets its
// description's default, then the patch's "set" values; nothing goes outward
// before setOutward (the plug-in's own controls are the host's to give).
//
// Everything here runs on the host's user-interface thread.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/description.h"
#include "host/gui_instance.h"
#include "host/patch_blocks.h"
#include "host/values.h"
#include "lv2bridge/port_table.h"

namespace lv2bridge {

class GuiGraph {
public:
    struct Block {
        std::string name;
        std::unique_ptr<host::GuiInstance> gui;
        std::optional<host::ViewSize> view;  // the size its view opens at; none without a view
    };
    // A GUI pin's write, as the module made it.
    using Outward = std::function<void(const Block& block, const host::PinDescription& pin,
                                       std::span<const uint8_t> bytes)>;

    // Creates the GUI half of every block of `blocks` that has one. Throws
    // host::PatchError naming the file and line for what the patch gets
    // wrong about GUI pins, host::HostError when a library does not load.
    explicit GuiGraph(const host::PatchBlocks& blocks);
    ~GuiGraph();  // releases the GUI halves, the last made first
    GuiGraph(const GuiGraph&) = delete;
    GuiGraph& operator=(const GuiGraph&) = delete;

    // From now on, every write of a GUI half goes to `outward`.
    void setOutward(Outward outward) { outward_ = std::move(outward); }

    std::vector<Block>& blocks() { return blocks_; }
    Block* find(std::string_view name);
    // The block whose view is the plug-in's UI: the first with a view.
    Block* viewBlock();

    // A value from outside (the DSP side, the host's controls) for a GUI pin:
    // delivered (value, then notice) and carried along the pin's GUI
    // connections; what the GUI halves write meanwhile goes outward.
    // Returns false (and does nothing) for a pin the block does not describe
    // as an input, or bytes that are no value of its type.
    bool share(Block& block, int32_t pinIndex, std::span<const uint8_t> bytes);
    // Carries what the GUI halves wrote since (after a mouse step, a timer)
    // to the GUI pins connected to them. Throws host::HostError when values
    // keep following one another (a feedback loop between GUI halves).
    void pump();

private:
    struct Target {
        Block* block;
        int32_t pin;
    };
    struct Delivery {
        Block* block;
        int32_t pin;
        host::Bytes bytes;
    };
    void sent(Block& block, const host::SentGuiValue& value);

    std::vector<Block> blocks_;  // never grows after construction: routes point into it
    std::map<std::pair<const Block*, int32_t>, std::vector<Target>> routes_;
    std::deque<Delivery> queue_;
    Outward outward_;
};

}  // namespace lv2bridge
