// A small LV2 host for the UI's tests: it loads a bundle's UI binary by its
// descriptor, as a host does, offers the features an X11 host offers (URID
// map, a parent window, resize, options with the sample rate) and records
// everything the UI writes to the plug-in's ports. Needs an X display
// (the tests run under xvfb-run). Xlib's names stay inside the source: they
// clash with GoogleTest's.
#pragma once

#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/control.h"

struct _XDisplay;

namespace lv2test {

struct PortWrite {
    uint32_t port;
    uint32_t protocol;  // 0: a float; else the atom:eventTransfer URID
    std::vector<uint8_t> bytes;
    float asFloat() const;
};

// The UI binary of a bundle, loaded (dlopen) and its descriptor found.
class UiLibrary {
public:
    explicit UiLibrary(const std::filesystem::path& binary);
    ~UiLibrary();
    UiLibrary(const UiLibrary&) = delete;
    UiLibrary& operator=(const UiLibrary&) = delete;
    // lv2ui_descriptor(index); null past the last.
    const LV2UI_Descriptor* descriptor(uint32_t index) const;

private:
    void* handle_ = nullptr;
};

struct HostFeatures {
    bool map = true, parent = true, resize = true, options = true;
    float sampleRate = 48000.0f;
};

class UiTestHost {
public:
    // Opens the display and a parent window of 1200x700 at (0, top) of the screen.
    explicit UiTestHost(int top = 0);
    ~UiTestHost();
    UiTestHost(const UiTestHost&) = delete;
    UiTestHost& operator=(const UiTestHost&) = delete;

    LV2_URID map(const std::string& uri);
    LV2_URID_Map& uridMap() { return map_; }
    unsigned long parent() const { return parent_; }
    // Destroys the parent window the UI was given (as a host that tears its
    // container down before the UI's cleanup).
    void destroyParent();
    // The window's parent (0 when it does not exist) and its number of children.
    unsigned long parentOf(unsigned long window) const;
    int childCount(unsigned long window) const;

    // Instantiates the descriptor's UI for `bundle`; false when it gave no instance.
    bool open(const LV2UI_Descriptor& descriptor, const std::filesystem::path& bundle, HostFeatures features = {});
    void close();  // cleanup
    bool isOpen() const { return handle_ != nullptr; }
    unsigned long widget() const { return widget_; }
    LV2UI_Handle handle() const { return handle_; }

    // One idle call; returns what the UI answered.
    int idle();
    // The host gives the UI another size (the UI's resize interface); what it answered.
    int resizeUi(int width, int height);
    // Idle calls until `done` holds or `most` calls have been made; returns whether it held.
    template <class Done>
    bool idleUntil(Done done, int most = 400) {
        for (int i = 0; i < most; ++i) {
            if (done()) return true;
            idle();
        }
        return done();
    }
    void portEvent(uint32_t port, uint32_t size, uint32_t format, const void* buffer);
    void control(uint32_t port, float value) { portEvent(port, sizeof value, 0, &value); }
    // A PinValue object as the DSP side sends it on the notify port.
    void pinValue(uint32_t notifyPort, const std::string& block, int32_t pin, const std::vector<uint8_t>& value);

    std::vector<PortWrite>& writes() { return writes_; }
    // The last float written to a control port.
    std::optional<float> lastControl(uint32_t port) const;
    std::vector<std::pair<int, int>>& resizes() { return resizes_; }

    // The UI window's pixels as the X server has them (rows from the top, RGBA).
    platform::Frame windowImage() const;
    // Pointer steps on the UI window, as the X server delivers them to it.
    // A pointer that comes to (x, y), presses the left button there, moves
    // with it held through `path` and lets go at the last point.
    void drag(int x, int y, const std::vector<std::pair<int, int>>& path);

private:
    static uint32_t mapUri(LV2_URID_Map_Handle handle, const char* uri);
    static void write(LV2UI_Controller controller, uint32_t port, uint32_t size, uint32_t protocol, const void* buffer);
    static int resizeRequest(LV2UI_Feature_Handle handle, int width, int height);
    void sendPointer(int type, int x, int y, unsigned int state);

    _XDisplay* display_ = nullptr;
    unsigned long parent_ = 0;
    std::map<std::string, LV2_URID> urids_;
    LV2_URID_Map map_{this, &mapUri};
    LV2UI_Resize resize_{this, &resizeRequest};
    float sampleRate_ = 48000.0f;
    std::vector<LV2_Options_Option> options_;
    const LV2UI_Descriptor* descriptor_ = nullptr;
    LV2UI_Handle handle_ = nullptr;
    unsigned long widget_ = 0;
    const LV2UI_Idle_Interface* idle_ = nullptr;
    std::vector<PortWrite> writes_;
    std::vector<std::pair<int, int>> resizes_;
};

}  // namespace lv2test
