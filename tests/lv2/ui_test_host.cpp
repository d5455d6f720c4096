/*
 * A small LV2 UI host for the tests. UiLibrary loads a UI binary and hands out its descriptors.
 * UiTestHost opens an X display and a parent window, then instantiates a UI in it, offering a URID
 * map, the parent, resize and a sample-rate option. It records every port write and resize request
 * the UI makes, and feeds the UI port events, forged PinValue atoms and synthetic pointer events.
 * open must come before idle, portEvent, resizeUi or drag; close runs the UI's cleanup, and the
 * destructor closes before tearing down the parent and display.
 */
#include "ui_test_host.h"

#include <dlfcn.h>
#include <lv2/parameters/parameters.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <stdexcept>

#include "lv2bridge/messages.h"
#include "lv2bridge/uris.h"
#include "x_windows.h"

// Last: Xlib's macros (Bool, None) clash with names in the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace lv2test {

// Reads as 0 unless the write is exactly one float, so an atom write never yields garbage.
float PortWrite::asFloat() const {
    float value = 0;
    if (bytes.size() == sizeof value) std::memcpy(&value, bytes.data(), sizeof value);
    return value;
}

UiLibrary::UiLibrary(const std::filesystem::path& binary) {
    // RTLD_NOW makes a missing symbol fail here, where dlerror's reason is thrown, rather than
    // later.
    handle_ = dlopen(binary.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) throw std::runtime_error(std::string("cannot load the UI: ") + dlerror());
}

UiLibrary::~UiLibrary() { dlclose(handle_); }

// Looks up the entry point on each call; a missing symbol gives null, the same as an index past
// the last descriptor.
const LV2UI_Descriptor* UiLibrary::descriptor(uint32_t index) const {
    const auto function = reinterpret_cast<LV2UI_DescriptorFunction>(dlsym(handle_, "lv2ui_descriptor"));
    return function != nullptr ? function(index) : nullptr;
}

// top places the parent on the root window, so two hosts can sit one below the other.
UiTestHost::UiTestHost(int top) {
    // Another X test starting beside this one has been seen to make a
    // connection fail now and then: a few tries within a deadline.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Retries every 50 ms until a connection opens or ten seconds pass.
    while ((display_ = XOpenDisplay(nullptr)) == nullptr && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (display_ == nullptr) throw std::runtime_error("no X display: run under xvfb-run");
    // The parent is mapped and synced before any UI opens, so the UI's window has a parent that
    // already exists on the server.
    parent_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, top, 1200, 700, 0, 0, 0);
    XMapWindow(display_, parent_);
    XSync(display_, False);
}

UiTestHost::~UiTestHost() {
    // Closing first lets the UI clean up its window while the parent and the display still exist.
    close();
    // A parent_ of 0 marks one already destroyed by destroyParent.
    if (parent_ != 0) XDestroyWindow(display_, parent_);
    XCloseDisplay(display_);
}

void UiTestHost::destroyParent() {
    XDestroyWindow(display_, parent_);
    XSync(display_, False);
    parent_ = 0;
}

LV2_URID UiTestHost::map(const std::string& uri) {
    const auto found = urids_.find(uri);
    if (found != urids_.end()) return found->second;
    // IDs count up from 1 in order of first request, so 0 is never issued; a repeated URI gets its
    // old ID back. The first URI mapped gets 1, the second 2.
    const auto id = LV2_URID(urids_.size() + 1);
    urids_.emplace(uri, id);
    return id;
}

uint32_t UiTestHost::mapUri(LV2_URID_Map_Handle handle, const char* uri) {
    return static_cast<UiTestHost*>(handle)->map(uri);
}

void UiTestHost::write(LV2UI_Controller controller, uint32_t port, uint32_t size, uint32_t protocol, const void* buffer) {
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    // The bytes are copied, since the UI's buffer need not outlive the call; protocol 0 marks a
    // float control.
    static_cast<UiTestHost*>(controller)->writes_.push_back(PortWrite{port, protocol, {bytes, bytes + size}});
}

int UiTestHost::resizeRequest(LV2UI_Feature_Handle handle, int width, int height) {
    static_cast<UiTestHost*>(handle)->resizes_.emplace_back(width, height);
    // Every request is recorded and accepted.
    return 0;
}

bool UiTestHost::open(const LV2UI_Descriptor& descriptor, const std::filesystem::path& bundle, HostFeatures features) {
    close();
    sampleRate_ = features.sampleRate;
    // sampleRate_ is a member so the option's pointer stays valid after open returns; the all-zero
    // entry ends the list.
    options_ = {
        {LV2_OPTIONS_INSTANCE, 0, map(LV2_PARAMETERS__sampleRate), sizeof(float), map(LV2_ATOM__Float), &sampleRate_},
        {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr},
    };
    const LV2_Feature mapFeature{LV2_URID__map, &map_};
    const LV2_Feature parentFeature{LV2_UI__parent, reinterpret_cast<void*>(uintptr_t(parent_))};
    const LV2_Feature resizeFeature{LV2_UI__resize, &resize_};
    const LV2_Feature optionsFeature{LV2_OPTIONS__options, options_.data()};
    // Features left out by HostFeatures are not offered at all, and the list ends with a null
    // pointer.
    std::vector<const LV2_Feature*> offered;
    if (features.map) offered.push_back(&mapFeature);
    if (features.parent) offered.push_back(&parentFeature);
    if (features.resize) offered.push_back(&resizeFeature);
    if (features.options) offered.push_back(&optionsFeature);
    offered.push_back(nullptr);
    descriptor_ = &descriptor;
    // The bundle path is passed with a trailing slash, as LV2 bundle paths end in one.
    const std::string path = bundle.string() + "/";
    LV2UI_Widget widget = nullptr;
    handle_ = descriptor.instantiate(&descriptor, "", path.c_str(), &write, this, &widget, offered.data());
    // The widget carries the X window ID in the pointer.
    widget_ = Window(reinterpret_cast<uintptr_t>(widget));
    idle_ = static_cast<const LV2UI_Idle_Interface*>(descriptor.extension_data(LV2_UI__idleInterface));
    return handle_ != nullptr;
}

void UiTestHost::close() {
    // close can be called again: handle_ is already null then, so cleanup does not run twice.
    if (handle_ != nullptr) descriptor_->cleanup(handle_);
    handle_ = nullptr;
    widget_ = 0;
}

int UiTestHost::idle() { return idle_->idle(handle_); }

int UiTestHost::resizeUi(int width, int height) {
    const auto* resize = static_cast<const LV2UI_Resize*>(descriptor_->extension_data(LV2_UI__resize));
    return resize->ui_resize(handle_, width, height);
}

void UiTestHost::portEvent(uint32_t port, uint32_t size, uint32_t format, const void* buffer) {
    descriptor_->port_event(handle_, port, size, format, buffer);
}

void UiTestHost::pinValue(uint32_t notifyPort, const std::string& block, int32_t pin, const std::vector<uint8_t>& value) {
    const lv2bridge::Urids urids(map_);
    // 64 bytes of slack beyond the event's size; a forge that still overflows is thrown rather
    // than sent short.
    std::vector<uint8_t> buffer(lv2bridge::pinValueEventSize(block, value.size()) + 64);
    LV2_Atom_Forge forge;
    lv2_atom_forge_init(&forge, &map_);
    lv2_atom_forge_set_buffer(&forge, buffer.data(), buffer.size());
    if (!lv2bridge::forgePinValue(forge, urids, block, pin, value)) throw std::runtime_error("PinValue did not fit");
    const auto* atom = reinterpret_cast<const LV2_Atom*>(buffer.data());
    portEvent(notifyPort, lv2_atom_total_size(atom), map(LV2_ATOM__eventTransfer), atom);
}

std::optional<float> UiTestHost::lastControl(uint32_t port) const {
    // Scanning from the newest write makes the last value sent to the port win; atom writes are
    // skipped by their protocol.
    for (auto w = writes_.rbegin(); w != writes_.rend(); ++w)
        if (w->port == port && w->protocol == 0) return w->asFloat();
    return std::nullopt;
}

platform::Frame UiTestHost::windowImage() const { return lv2test::windowImage(widget_); }

unsigned long UiTestHost::parentOf(unsigned long window) const {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    // A window already gone raises an X error; the temporary handler swallows it, so the query
    // fails and 0 is returned.
    XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    const Status found = XQueryTree(display_, window, &root, &parent, &children, &count);
    XSetErrorHandler(previous);
    if (children != nullptr) XFree(children);
    return found != 0 ? parent : 0;
}

int UiTestHost::childCount(unsigned long window) const {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    // -1 tells a failed query apart from a window with no children.
    if (XQueryTree(display_, window, &root, &parent, &children, &count) == 0) return -1;
    if (children != nullptr) XFree(children);
    return int(count);
}

void UiTestHost::sendPointer(int type, int x, int y, unsigned int state) {
    XEvent event{};
    event.type = type;
    if (type == MotionNotify) {
        // Coordinates are given both relative to the widget and to the root; the event goes
        // straight to the UI's window.
        event.xmotion = XMotionEvent{MotionNotify, 0, True, display_, widget_, DefaultRootWindow(display_), 0,
                                     CurrentTime, x, y, x, y, state, NotifyNormal, True};
        XSendEvent(display_, widget_, False, PointerMotionMask, &event);
    } else {
        event.xbutton = XButtonEvent{type, 0, True, display_, widget_, DefaultRootWindow(display_), 0,
                                     CurrentTime, x, y, x, y, state, Button1, True};
        XSendEvent(display_, widget_, False, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &event);
    }
    // The sync makes sure the event has reached the server before the UI is next idled.
    XSync(display_, False);
}

void UiTestHost::drag(int x, int y, const std::vector<std::pair<int, int>>& path) {
    sendPointer(MotionNotify, x, y, 0);
    sendPointer(ButtonPress, x, y, 0);
    for (const auto& [toX, toY] : path) sendPointer(MotionNotify, toX, toY, Button1Mask);
    // With an empty path the button is released where it was pressed.
    const auto [endX, endY] = path.empty() ? std::pair{x, y} : path.back();
    sendPointer(ButtonRelease, endX, endY, Button1Mask);
}

}  // namespace lv2test
