/*
 * Hosts one instance of the plug-in's UI and moves values between the host's ports and the patch's
 * GUI halves. The constructor builds the patch, port table, GUI graph, window and view, then
 * connects GUI writes to outward and asks the DSP side for its kept values. portEvent passes host
 * values to the GUI through controlChanged and message, with fromOutside_ set so the GUI's answers
 * are not sent back. idle and handle feed window input to the view and pump both sides.
 * showNewFrame copies the view's frame into the window only when the child's swap count has moved.
 */
#include "ui_plugin.h"

#include <lv2/atom/util.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "host/error.h"
#include "lv2bridge/bundle_layout.h"
#include "lv2bridge/messages.h"
#include "lv2bridge/pin_values.h"
#include "ui_clock.h"

namespace lv2bridge {

// controls_ is sized from ports_, so ports_ must be declared before it: members initialise in
// declaration order.
UiPlugin::UiPlugin(const std::filesystem::path& bundle, const UiHost& host)
    : bundle_(bundle),
      host_(host),
      patch_(host::PatchFile::load(bundle / layout::patch)),
      blocks_(patch_, layout::moduleLibraries(bundle / layout::modules)),
      ports_(PortTable::build(blocks_)),
      urids_(*host.map),
      controls_(ports_.ports().size()) {
    lv2_atom_forge_init(&forge_, const_cast<LV2_URID_Map*>(host.map));
    gui_ = std::make_unique<GuiGraph>(blocks_);
    // This needs gui_, so it follows its creation; it also runs before the view opens, so the view
    // starts from the host's rate.
    if (host_.sampleRate) tellSampleRate(*host_.sampleRate);
    viewBlock_ = gui_->viewBlock();
    // Throwing here, before the window exists, leaves nothing half-built to close.
    if (viewBlock_ == nullptr) throw host::HostError("the patch has no view to show");
    window_ = std::make_unique<FrameWindow>(host_.parent, *viewBlock_->view);
    view_ = std::make_unique<host::View>(*viewBlock_->gui, viewBlock_->view->width, viewBlock_->view->height);
    followRealTime();
    view_->paint();
    showNewFrame();
    if (host_.resize != nullptr && host_.resize->ui_resize != nullptr)
        host_.resize->ui_resize(host_.resize->handle, viewBlock_->view->width, viewBlock_->view->height);
    // From here on the GUI halves' writes reach the plug-in; first, its kept values.
    gui_->setOutward([this](const GuiGraph::Block& block, const host::PinDescription& pin,
                            std::span<const uint8_t> bytes) { outward(block, pin, bytes); });
    // outward is connected before the patch:Get request is forged, so the replies that answer it
    // reach the GUI through message. The atom is sent only when forgeGet reports success.
    forgeBuffer_.resize(64);
    lv2_atom_forge_set_buffer(&forge_, forgeBuffer_.data(), forgeBuffer_.size());
    if (forgeGet(forge_, urids_)) sendAtom();
}

// The view is built on viewBlock_'s GUI half, so it is reset before the window and the GUI graph.
UiPlugin::~UiPlugin() {
    view_.reset();  // closes the view while its GUI half still exists
    window_.reset();
    gui_.reset();
}

void UiPlugin::tellSampleRate(double rate) {
    for (GuiGraph::Block& block : gui_->blocks())
        for (const host::PinDescription& pin : block.gui->pins().pins)
            if (host::takesSampleRate(pin)) gui_->share(block, pin.index, host::bytesOf(float(rate)));
}

void UiPlugin::outward(const GuiGraph::Block& block, const host::PinDescription& pin, std::span<const uint8_t> bytes) {
    // Writes made while a port event is being taken in stay in the UI.
    if (fromOutside_) return;
    if (const Port* control = ports_.controlForGuiPin(block.name, pin.name)) {
        const std::optional<double> number = numberOf(pin, bytes);
        if (!number) return;
        // The bypass switch's port is 1 while the plug-in works, the pin on while it is bypassed.
        const auto value = control->enabled ? (*number >= 0.5 ? 0.0f : 1.0f) : float(*number);
        std::optional<float>& known = controls_[control->index];
        // The comparison is bitwise, so a NaN matches an equal NaN, while -0 and +0 count as
        // different values.
        if (known && std::memcmp(&*known, &value, sizeof(float)) == 0) return;
        known = value;
        host_.write(host_.controller, control->index, sizeof(float), 0, &value);
        return;
    }
    // The first write of a pin creates an empty entry. An empty first value therefore matches it
    // and is not sent.
    host::Bytes& known = kept_[{block.name, pin.index}];
    if (std::equal(known.begin(), known.end(), bytes.begin(), bytes.end())) return;
    known.assign(bytes.begin(), bytes.end());
    // The event needs its own size plus 64 bytes of headroom. The forge is pointed at the buffer
    // again because resize may move it.
    forgeBuffer_.resize(pinValueEventSize(block.name, bytes.size()) + 64);
    lv2_atom_forge_set_buffer(&forge_, forgeBuffer_.data(), forgeBuffer_.size());
    if (forgePinValue(forge_, urids_, block.name, pin.index, bytes)) sendAtom();
}

void UiPlugin::sendAtom() {
    const auto* atom = reinterpret_cast<const LV2_Atom*>(forgeBuffer_.data());
    host_.write(host_.controller, ports_.controlAtomsIndex(), lv2_atom_total_size(atom), urids_.atomEventTransfer, atom);
}

void UiPlugin::portEvent(uint32_t port, uint32_t size, uint32_t format, const void* buffer) {
    // A null buffer or an unknown port is ignored without pumping the GUI.
    if (buffer == nullptr || port >= ports_.ports().size()) return;
    // What the GUI halves write in answer stays in the UI (see plugin_ui.h).
    const struct Outside {
        bool& flag;
        explicit Outside(bool& f) : flag(f) { flag = true; }
        ~Outside() { flag = false; }
    } outside(fromOutside_);
    const Port& described = ports_.ports()[port];
    // Format 0 is a plain float control value; any other size or format on a control port is
    // ignored.
    if (described.kind == PortKind::Control && format == 0 && size == sizeof(float)) {
        float value;
        std::memcpy(&value, buffer, sizeof value);
        controlChanged(described, value);
    } else if (described.kind == PortKind::NotifyAtoms && format == urids_.atomEventTransfer &&
               size >= sizeof(LV2_Atom)) {
        readNotification(urids_, *static_cast<const LV2_Atom*>(buffer), size,
                         [&](const PinValueMessage& received) { message(received); });
    }
    gui_->pump();
}

void UiPlugin::controlChanged(const Port& port, float value) {
    // Recording the value makes outward drop the GUI's echo of it.
    controls_[port.index] = value;
    for (const host::PinRef& ref : port.guiPins) {
        GuiGraph::Block* block = gui_->find(ref.block);
        const host::PinDescription* pin = block != nullptr ? block->gui->pins().findPin(ref.pin) : nullptr;
        if (pin == nullptr) continue;
        // NaN and out-of-range values as the DSP side takes them, in the GUI pin's type.
        uint8_t taken[pinValueBytes], shownBytes[pinValueBytes];
        const size_t count = controlBytes(port, value, taken);
        // The number is taken back from the DSP-side bytes; if it cannot be read, the raw float is
        // used.
        const double number = numberOf(port.description, std::span<const uint8_t>(taken, count)).value_or(value);
        const host::Bytes shown(shownBytes, shownBytes + pinBytes(*pin, number, shownBytes));
        // A value the pin already has is not delivered again: a host sending
        // every control (at opening, a preset) changes only what differs.
        if (block->gui->pinValue(pin->index) != shown) gui_->share(*block, pin->index, shown);
    }
}

void UiPlugin::message(const PinValueMessage& received) {
    GuiGraph::Block* block = gui_->find(received.block);
    if (block == nullptr) return;
    // Updating kept_ first makes an echo of the same bytes compare equal in outward.
    kept_[{block->name, received.pin}].assign(received.value.begin(), received.value.end());
    gui_->share(*block, received.pin, received.value);
}

int UiPlugin::idle() {
    followRealTime();
    for (const WindowInput& input : window_->poll()) handle(input);
    view_->pump();
    gui_->pump();
    showNewFrame();
    // Returns 1 once a Closed input has arrived or the window reports itself closed.
    return closing_ || window_->closed() ? 1 : 0;
}

void UiPlugin::handle(const WindowInput& input) {
    switch (input.kind) {
        case WindowInput::Kind::Mouse: view_->mouse(input.action, input.x, input.y, input.modifiers); break;
        case WindowInput::Kind::Resized: fitView(input.size); break;
        case WindowInput::Kind::Closed: closing_ = true; break;
    }
    gui_->pump();
}

int UiPlugin::resize(int width, int height) {
    // A zero or negative size is refused with 1 and changes nothing.
    if (width <= 0 || height <= 0) return 1;
    window_->resize(host::ViewSize{width, height});
    fitView(host::ViewSize{width, height});
    return 0;
}

void UiPlugin::fitView(host::ViewSize size) {
    // Opened anew at the size, as a host opens a view: the module lays
    // itself out for the size it is opened at.
    view_->place(mp::MpRect{0, size.height, 0, size.width});
    view_->reopen();
    view_->paint();
    // Resetting the count lets the next showNewFrame show the re-laid-out frame unless the child's
    // count is also 0.
    shownSwap_ = 0;
}

void UiPlugin::showNewFrame() {
    const HWND child = view_->child();
    // Without a child window there is no frame to copy yet.
    if (child == nullptr) return;
    const uint64_t swapped = platform::framesSwapped(child);
    if (swapped == shownSwap_) return;
    if (const auto frame = view_->frame()) window_->show(*frame);
    shownSwap_ = swapped;
}

}  // namespace lv2bridge
