// A patch file's connections read against the pins of its blocks: the one
// reading of "block.pin -> block.pin" that every runner of patches shares
// (`suitehost run` and `live`, and both sides of the LV2 bridge, which each
// make other halves of the same blocks). Each connection is checked and made
// into a wire between two pin descriptions, "a.* -> b.*" is spelled out pin
// by pin, and the DSP halves are put in an order in which every DSP wire
// runs forwards. Also the one reading of a value the patch gives a pin.
//
// Made on the thread that builds the patch; nothing here runs on the audio
// thread.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "host/description.h"
#include "host/patch_file.h"
#include "host/values.h"

namespace host {

// What the wiring needs of one block: the pins of its halves (null where the
// block has no such half, or where the runner does not make it), whoever
// made them.
struct BlockHalves {
    const KindDescription* dsp = nullptr;
    const KindDescription* gui = nullptr;
    bool inputsDriven = true;  // false: a version-2 module, whose inputs a patch does not drive
};

// A pin of a block's DSP or GUI half.
struct WireEnd {
    const BlockEntry* block = nullptr;  // an entry of the PatchFile wired
    bool gui = false;
    const PinDescription* pin = nullptr;
};

// One connection between two pins (a "*" connection gives one per pin).
struct Wire {
    WireEnd from, to;
    int line = 0;  // the connection's line in the file
    bool betweenDsp() const { return !from.gui && !to.gui; }
};

class PatchWiring {
public:
    // `halves` gives every block of `patch` by name; `patch` and the pin
    // descriptions must outlive the wiring. Throws PatchError, naming the
    // line, for a block or pin that does not exist, an input given as the
    // source or an output as the target, pins of different types, audio to
    // or from a GUI half, a version-2 module's input as the target, "*" on
    // one side only or matching no pin, and DSP wires that make a cycle.
    PatchWiring(const PatchFile& patch, std::map<std::string, BlockHalves, std::less<>> halves);

    const std::vector<Wire>& wires() const { return wires_; }
    // The blocks with a DSP half, each after every block whose DSP half
    // sends to it; in the file's order where the wires leave a choice.
    const std::vector<const BlockEntry*>& runOrder() const { return order_; }
    // A pin a value or a capture names, whatever its direction: the DSP
    // half's of that name first, then the GUI half's. Throws PatchError.
    WireEnd resolve(const PinRef& ref, int line) const;

private:
    [[noreturn]] void fail(int line, const std::string& message) const;
    const BlockEntry& block(const std::string& name, int line) const;
    // The pin of that name that can send (or receive); failing that, the
    // first of that name (for the message); no pin when neither half has it.
    WireEnd pinFor(const BlockEntry& block, std::string_view name, bool sending) const;
    void add(const WireEnd& from, const WireEnd& to, int line);
    void addAll(const ConnectionEntry& c);
    void order();

    const PatchFile& patch_;
    std::map<std::string, BlockHalves, std::less<>> halves_;
    std::vector<Wire> wires_;
    std::vector<const BlockEntry*> order_;
};

// A value the patch gives a pin as text ("set", "schedule") as the bytes the
// pin takes: refused with a PatchError at `line` when the text is no value
// of the pin's type or the value lies outside the pin's range (pin_range.h).
Bytes patchValue(const PatchFile& patch, const PinDescription& pin, const std::string& text, int line);

}  // namespace host
