#include "gui_graph.h"

#include "host/library.h"

namespace lv2bridge {

namespace {

// Whether the bytes are a value of the pin's type, as the host carries it.
bool fits(const host::PinDescription& pin, std::span<const uint8_t> bytes) {
    switch (pin.type) {
        case host::PinType::Blob: return true;
        case host::PinType::Audio: return false;
        case host::PinType::Bool: return bytes.size() == host::bytesOf(false).size();
        default: return bytes.size() == 4;
    }
}

constexpr int mostDeliveries = 10000;  // GUI values following one another: a feedback loop beyond this

}  // namespace

GuiGraph::GuiGraph(const host::PatchBlocks& found) {
    blocks_.reserve(found.blocks().size());
    for (const host::PatchBlock& block : found.blocks())
        if (block.gui)
            blocks_.push_back(Block{block.name(), host::GuiInstance::create(host::Library::open(block.library), block.entry->plugin),
                                    block.view});
    for (Block& block : blocks_)
        block.gui->setListener([this, &block](const host::SentGuiValue& value) { sent(block, value); });
    // What the GUI halves send each other; the other wires are the DSP side's.
    const host::PatchWiring wiring = found.wiring();
    for (const host::Wire& w : wiring.wires())
        if (w.from.gui && w.to.gui)
            routes_[{find(w.from.block->name), w.from.pin->index}].push_back(Target{find(w.to.block->name), w.to.pin->index});
    // The descriptions' defaults first, as a host gives them; then the patch's values.
    for (const host::FirstValue& v : host::firstValues(found, wiring))
        if (v.gui) share(*find(v.block->name()), v.pin->index, v.bytes);
}

GuiGraph::~GuiGraph() {
    while (!blocks_.empty()) blocks_.pop_back();
}

GuiGraph::Block* GuiGraph::find(std::string_view name) {
    for (Block& block : blocks_)
        if (block.name == name) return &block;
    return nullptr;
}

GuiGraph::Block* GuiGraph::viewBlock() {
    for (Block& block : blocks_)
        if (block.view) return &block;
    return nullptr;
}

bool GuiGraph::share(Block& block, int32_t pinIndex, std::span<const uint8_t> bytes) {
    const host::PinDescription* pin = block.gui->pins().findPin(pinIndex);
    if (pin == nullptr || !host::receives(pin->direction) || !fits(*pin, bytes)) return false;
    block.gui->deliver(pinIndex, host::Bytes(bytes.begin(), bytes.end()));
    if (const auto routes = routes_.find({&block, pinIndex}); routes != routes_.end())
        for (const Target& target : routes->second)
            queue_.push_back(Delivery{target.block, target.pin, host::Bytes(bytes.begin(), bytes.end())});
    pump();
    return true;
}

void GuiGraph::pump() {
    for (int delivered = 0; !queue_.empty(); ++delivered) {
        if (delivered > mostDeliveries)
            throw host::HostError("GUI values keep following one another: a feedback loop in the patch?");
        Delivery next = std::move(queue_.front());
        queue_.pop_front();
        next.block->gui->deliver(next.pin, next.bytes);
    }
    for (Block& block : blocks_) block.gui->clearRecords();  // a session of any length keeps no history
}

void GuiGraph::sent(Block& block, const host::SentGuiValue& value) {
    const host::PinDescription* pin = block.gui->pins().findPin(value.pinIndex);
    if (pin == nullptr) return;  // the host checks what it is handed: an undescribed pin goes nowhere
    if (outward_) outward_(block, *pin, value.bytes);
    const auto routes = routes_.find({&block, value.pinIndex});
    if (routes == routes_.end()) return;
    for (const Target& target : routes->second) queue_.push_back(Delivery{target.block, target.pin, value.bytes});
}

}  // namespace lv2bridge
