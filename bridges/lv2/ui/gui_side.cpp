/*
 * Builds the GUI halves of a patch's blocks straight from the patch file, loading each block's
 * library from the module folder, and carries values between them along the patch's GUI-to-GUI
 * connections. The constructor creates the instances and hooks their listeners, builds the routes,
 * then gives every pin its description's default followed by the patch's "set" values. Values come
 * in through share and are delivered to the GUI half. Values a GUI half writes come back through
 * sent, go to the outward sink once one is set, and are queued for their routes. pump drains that
 * queue until no value follows another.
 */
#include "gui_side.h"

#include "host/library.h"
#include "host/pin_range.h"
#include "lv2bridge/bundle_layout.h"

namespace lv2bridge {

namespace {

// Any direction other than In counts as sending and any other than Out as receiving, so a pin that
// is both passes both tests.
bool sends(host::PinDirection d) { return d != host::PinDirection::In; }
bool receives(host::PinDirection d) { return d != host::PinDirection::Out; }

// A pin as the patch names it: the DSP half's first, as `suitehost` resolves it.
struct Resolved {
    const host::PinDescription* pin = nullptr;
    bool gui = false;
};
// The DSP half wins a shared name: a name both halves describe resolves with gui false, and every
// caller skips it.
Resolved resolve(const BlockPins& pins, std::string_view name) {
    if (pins.dsp)
        if (const host::PinDescription* pin = pins.dsp->findPin(name)) return {pin, false};
    if (pins.gui)
        if (const host::PinDescription* pin = pins.gui->findPin(name)) return {pin, true};
    return {};
}

// Whether the bytes are a value of the pin's type, as the host carries it.
bool fits(const host::PinDescription& pin, std::span<const uint8_t> bytes) {
    switch (pin.type) {
        case host::PinType::Blob: return true;
        case host::PinType::Audio: return false;
        // A Bool's width is whatever the host's own encoding of false takes, not a fixed count.
        case host::PinType::Bool: return bytes.size() == host::bytesOf(false).size();
        default: return bytes.size() == 4;
    }
}

// With the check before each delivery, one pump delivers at most 10001 values and throws if the
// queue still holds more.
constexpr int mostDeliveries = 10000;  // GUI values following one another: a feedback loop beyond this

}  // namespace

GuiSide::GuiSide(const host::PatchFile& patch, const std::filesystem::path& moduleDir) {
    // Routes and listeners keep Block pointers, so the vector must never reallocate; at most one
    // block per entry makes this reserve enough.
    blocks_.reserve(patch.blocks.size());
    for (const host::BlockEntry& entry : patch.blocks) {
        BlockPins pins = blockPins(entry, moduleDir);
        if (pins.gui) {
            const std::filesystem::path library = moduleDir / (libraryStem(entry.library) + layout::moduleSuffix);
            Block block{entry.name, host::GuiInstance::create(host::Library::open(library), entry.plugin),
                        pins.gui->view};
            // A size given in the patch overrides the one the GUI description gives.
            if (entry.viewSize) block.view = host::ViewSize{entry.viewSize->first, entry.viewSize->second};
            blocks_.push_back(std::move(block));
        }
        // Pins are kept for every entry, GUI half or not, so that resolve can find a DSP pin of
        // the same name and defer to it.
        pins_.emplace(entry.name, std::move(pins));
    }
    for (Block& block : blocks_)
        block.gui->setListener([this, &block](const host::SentGuiValue& value) { sent(block, value); });
    // Routes exist before any value is given, so defaults and sets already travel along the
    // connections.
    for (const host::ConnectionEntry& connection : patch.connections) connect(patch, connection);
    // The descriptions' defaults first, as a host gives them; then the patch's values.
    for (Block& block : blocks_)
        for (const auto& [index, bytes] : host::defaultValues(block.gui->pins())) share(block, index, bytes);
    applySets(patch);
}

GuiSide::~GuiSide() {
    while (!blocks_.empty()) blocks_.pop_back();
}

GuiSide::Block* GuiSide::find(std::string_view name) {
    for (Block& block : blocks_)
        if (block.name == name) return &block;
    return nullptr;
}

GuiSide::Block* GuiSide::viewBlock() {
    for (Block& block : blocks_)
        if (block.view) return &block;
    return nullptr;
}

void GuiSide::connect(const host::PatchFile& patch, const host::ConnectionEntry& c) {
    Block* from = find(c.from.block);
    Block* to = find(c.to.block);
    if (from == nullptr || to == nullptr) return;  // no GUI half on one side: the DSP side's business
    // Present whenever find found the block, since every entry's pins were stored.
    const BlockPins& targetPins = pins_.find(c.to.block)->second;
    const auto route = [&](const host::PinDescription& source, const Resolved& target) {
        if (target.pin == nullptr || !target.gui || !receives(target.pin->direction)) return;
        routes_[{from, source.index}].push_back(Target{to, target.pin->index});
    };
    // With "*", a sending GUI pin "gain" is routed to the target's "gain" only if that resolves to
    // a receiving GUI pin there.
    if (c.from.pin == "*") {
        // Every sending GUI pin to the pin of the same name (a DSP pin of that name takes it first).
        for (const host::PinDescription& pin : from->gui->pins().pins)
            if (sends(pin.direction)) route(pin, resolve(targetPins, pin.name));
        return;
    }
    const Resolved source = resolve(pins_.find(c.from.block)->second, c.from.pin);
    if (source.pin == nullptr || !source.gui) return;
    // Only a GUI pin that cannot send is an error; unknown or DSP pins fall through to the DSP
    // side quietly.
    if (!sends(source.pin->direction)) throw host::PatchError(patch.where(c.line) + "\"" + c.from.text() + "\" is an input");
    route(*source.pin, resolve(targetPins, c.to.pin));
}

void GuiSide::applySets(const host::PatchFile& patch) {
    for (const host::BlockEntry& entry : patch.blocks) {
        Block* block = find(entry.name);
        if (block == nullptr) continue;
        for (const host::PatchValue& set : entry.set) {
            const Resolved pin = resolve(pins_.find(entry.name)->second, set.pin);
            if (pin.pin == nullptr || !pin.gui) continue;  // a DSP pin's value
            host::Bytes bytes;
            try {
                bytes = host::parseValue(pin.pin->type, set.text);
            } catch (const host::HostError& e) {
                throw host::PatchError(patch.where(set.line) + e.what());
            }
            // outOfRange yields the reason a value lies outside the pin's range, or nothing when
            // it fits.
            if (const auto why = host::outOfRange(*pin.pin, bytes)) throw host::PatchError(patch.where(set.line) + *why);
            share(*block, pin.pin->index, bytes);
        }
    }
}

bool GuiSide::share(Block& block, int32_t pinIndex, std::span<const uint8_t> bytes) {
    const host::PinDescription* pin = block.gui->pins().findPin(pinIndex);
    if (pin == nullptr || !receives(pin->direction) || !fits(*pin, bytes)) return false;
    block.gui->deliver(pinIndex, host::Bytes(bytes.begin(), bytes.end()));
    if (const auto routes = routes_.find({&block, pinIndex}); routes != routes_.end())
        for (const Target& target : routes->second)
            queue_.push_back(Delivery{target.block, target.pin, host::Bytes(bytes.begin(), bytes.end())});
    // Pumping here finishes each value's consequences before the caller goes on.
    pump();
    return true;
}

void GuiSide::pump() {
    for (int delivered = 0; !queue_.empty(); ++delivered) {
        if (delivered > mostDeliveries)
            throw host::HostError("GUI values keep following one another: a feedback loop in the patch?");
        Delivery next = std::move(queue_.front());
        queue_.pop_front();
        next.block->gui->deliver(next.pin, next.bytes);
    }
    for (Block& block : blocks_) block.gui->clearRecords();  // a session of any length keeps no history
}

// Runs inside a GUI half's deliver; it only queues, so chains of values are delivered by pump's
// loop rather than by recursion. Before setOutward, writes travel only along routes.
void GuiSide::sent(Block& block, const host::SentGuiValue& value) {
    const host::PinDescription* pin = block.gui->pins().findPin(value.pinIndex);
    if (pin == nullptr) return;  // the host checks what it is handed: an undescribed pin goes nowhere
    if (outward_) outward_(block, *pin, value.bytes);
    const auto routes = routes_.find({&block, value.pinIndex});
    if (routes == routes_.end()) return;
    for (const Target& target : routes->second) queue_.push_back(Delivery{target.block, target.pin, value.bytes});
}

}  // namespace lv2bridge
