/*
 * Turns a patch file's connection lines into checked wires between block pins, then orders the
 * blocks that have a DSP half so each runs after every block that feeds it. The constructor walks
 * patch_.connections in file order and resolves each end through block() and pinFor(), or through
 * addAll() for "*" lines. Every candidate wire passes add(), which throws a PatchError naming the
 * line. Only when all wires are in wires_ does order() fill order_.
 */
#include "host/patch_wiring.h"

#include <algorithm>

#include "host/error.h"
#include "host/pin_range.h"

namespace host {

namespace {

// Int and Choice pins carry the same integer form, so either may feed the other; any other pair
// must match exactly.
bool sameKind(PinType a, PinType b) {
    const auto integer = [](PinType t) { return t == PinType::Int || t == PinType::Choice; };
    return a == b || (integer(a) && integer(b));
}

std::string withArticle(PinType type) {
    const std::string name(toString(type));
    return (name.front() == 'a' || name.front() == 'i' ? "an " : "a ") + name;
}

std::string describeType(PinType type) {
    switch (type) {
        case PinType::Float: return "a number";
        case PinType::Int:
        case PinType::Choice: return "an integer";
        case PinType::Bool: return "true or false";
        case PinType::Blob: return "hexadecimal bytes";
        case PinType::Audio: return "audio";
    }
    return "a value";
}

}  // namespace

// halves must hold an entry for every block in the patch, because order() looks each one up with
// at(). Since connections are checked in file order, the first bad line is the one reported.
PatchWiring::PatchWiring(const PatchFile& patch, std::map<std::string, BlockHalves, std::less<>> halves)
    : patch_(patch), halves_(std::move(halves)) {
    for (const ConnectionEntry& c : patch_.connections) {
        const BlockEntry& from = block(c.from.block, c.line);
        const BlockEntry& to = block(c.to.block, c.line);
        if ((c.from.pin == "*") != (c.to.pin == "*"))
            fail(c.line, "\"*\" connects every pin of a name: give it on both sides");
        if (c.from.pin == "*") {
            addAll(c);
            continue;
        }
        // The source end prefers a sending pin and the target end a receiving one. When only the
        // wrong direction exists, pinFor still returns that pin, so add() reports the wrong
        // direction instead of a missing pin.
        const WireEnd source = pinFor(from, c.from.pin, true);
        if (source.pin == nullptr) fail(c.line, "block \"" + from.name + "\" has no pin \"" + c.from.pin + "\"");
        const WireEnd target = pinFor(to, c.to.pin, false);
        if (target.pin == nullptr) fail(c.line, "block \"" + to.name + "\" has no pin \"" + c.to.pin + "\"");
        add(source, target, c.line);
    }
    order();
}

void PatchWiring::fail(int line, const std::string& message) const { throw PatchError(patch_.where(line) + message); }

const BlockEntry& PatchWiring::block(const std::string& name, int line) const {
    const BlockEntry* entry = patch_.findBlock(name);
    if (entry == nullptr || !halves_.contains(name)) fail(line, "no block \"" + name + "\"");
    return *entry;
}

// Looks in the DSP half first, then the GUI half. The first pin whose direction fits `sending`
// wins; otherwise it returns the first same-named pin it found, or an empty WireEnd if neither
// half has the name. For example, a name that is a DSP input and a GUI output resolves to the GUI
// pin when sending.
WireEnd PatchWiring::pinFor(const BlockEntry& block, std::string_view name, bool sending) const {
    const BlockHalves& halves = halves_.at(block.name);
    WireEnd first;
    for (const bool gui : {false, true}) {
        const KindDescription* pins = gui ? halves.gui : halves.dsp;
        const PinDescription* pin = pins != nullptr ? pins->findPin(name) : nullptr;
        if (pin == nullptr) continue;
        const WireEnd end{&block, gui, pin};
        if (sending ? sends(pin->direction) : receives(pin->direction)) return end;
        if (first.pin == nullptr) first = end;
    }
    return first;
}

WireEnd PatchWiring::resolve(const PinRef& ref, int line) const {
    const BlockEntry& entry = block(ref.block, line);
    const BlockHalves& halves = halves_.at(entry.name);
    for (const bool gui : {false, true}) {
        const KindDescription* pins = gui ? halves.gui : halves.dsp;
        if (const PinDescription* pin = pins != nullptr ? pins->findPin(ref.pin) : nullptr) return WireEnd{&entry, gui, pin};
    }
    fail(line, "block \"" + ref.block + "\" has no pin \"" + ref.pin + "\"");
}

// The checks run in a fixed order: direction, then kind, then audio staying between DSP halves,
// then whether the target's inputs are driven. A wire that breaks several rules reports only the
// first; each wire keeps its line for order()'s errors.
void PatchWiring::add(const WireEnd& from, const WireEnd& to, int line) {
    const std::string names =
        "\"" + from.block->name + "." + from.pin->name + "\" -> \"" + to.block->name + "." + to.pin->name + "\"";
    if (!sends(from.pin->direction)) fail(line, names + ": the first pin is an input");
    if (!receives(to.pin->direction)) fail(line, names + ": the second pin is an output");
    if (!sameKind(from.pin->type, to.pin->type))
        fail(line, names + ": cannot connect " + withArticle(from.pin->type) + " pin to " + withArticle(to.pin->type) +
                       " pin");
    if (from.pin->type == PinType::Audio && (from.gui || to.gui)) fail(line, names + ": audio runs between DSP pins");
    if (!halves_.at(to.block->name).inputsDriven)
        fail(line, names + ": a version-2 module's inputs are not driven by a patch");
    wires_.push_back(Wire{from, to, line});
}

// "a.* -> b.*": every sending pin of a to b's receiving pin of the same name
// and kind.
void PatchWiring::addAll(const ConnectionEntry& c) {
    // Walks only the source block's pins. Same-named target pins that do not receive, or differ in
    // kind, are skipped quietly, but a match that then fails add() still throws.
    const BlockEntry& from = block(c.from.block, c.line);
    const BlockEntry& to = block(c.to.block, c.line);
    const BlockHalves& halves = halves_.at(from.name);
    int made = 0;
    for (const bool gui : {false, true}) {
        const KindDescription* pins = gui ? halves.gui : halves.dsp;
        if (pins == nullptr) continue;
        for (const PinDescription& pin : pins->pins) {
            if (!sends(pin.direction)) continue;
            const WireEnd target = pinFor(to, pin.name, false);
            if (target.pin == nullptr || !receives(target.pin->direction) || !sameKind(pin.type, target.pin->type))
                continue;
            add(WireEnd{&from, gui, &pin}, target, c.line);
            ++made;
        }
    }
    if (made == 0) fail(c.line, "\"" + c.from.block + "\" and \"" + c.to.block + "\" have no pins of the same name");
}

// Orders only blocks with a DSP half, using only wires betweenDsp() accepts. Each round takes the
// first waiting block, in patch order, none of whose incoming wires comes from a block still
// waiting. With blocks a, b, c and one wire c -> a, the rounds pick b, then c, then a.
void PatchWiring::order() {
    std::vector<const BlockEntry*> waiting;
    for (const BlockEntry& entry : patch_.blocks)
        if (halves_.at(entry.name).dsp != nullptr) waiting.push_back(&entry);
    std::map<const BlockEntry*, std::vector<const Wire*>> sources;  // a block's incoming DSP wires
    for (const Wire& w : wires_) {
        if (!w.betweenDsp()) continue;
        if (w.from.block == w.to.block)
            fail(w.line, "block \"" + w.from.block->name + "\" feeds itself: a cycle the host cannot order");
        sources[w.to.block].push_back(&w);
    }
    const auto isWaiting = [&](const BlockEntry* entry) { return std::find(waiting.begin(), waiting.end(), entry) != waiting.end(); };
    while (!waiting.empty()) {
        const auto ready = std::find_if(waiting.begin(), waiting.end(), [&](const BlockEntry* entry) {
            return std::none_of(sources[entry].begin(), sources[entry].end(), [&](const Wire* w) { return isWaiting(w->from.block); });
        });
        if (ready == waiting.end()) {
            std::string cycle;
            for (const BlockEntry* entry : waiting) cycle += (cycle.empty() ? "" : ", ") + entry->name;
            const auto& first = sources[waiting.front()];
            fail(first.empty() ? 1 : first.front()->line, "the connections make a cycle the host cannot order (" + cycle + ")");
        }
        order_.push_back(*ready);
        waiting.erase(ready);
    }
}

// A parse failure is reworded as what the pin takes, from describeType, plus the rejected text. A
// value that parses but fails outOfRange reports that function's reason instead.
Bytes patchValue(const PatchFile& patch, const PinDescription& pin, const std::string& text, int line) {
    Bytes bytes;
    try {
        bytes = parseValue(pin.type, text);
    } catch (const HostError&) {
        throw PatchError(patch.where(line) + "pin \"" + pin.name + "\" takes " + describeType(pin.type) + ", not \"" +
                         text + "\"");
    }
    if (const auto why = outOfRange(pin, bytes)) throw PatchError(patch.where(line) + *why);
    return bytes;
}

}  // namespace host
