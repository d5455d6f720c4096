/*
 * Answers the tests' questions about the X display: a window found by its name (polled until a
 * deadline) or by its exact viewable size, a window's pixels turned into RGBA, and whether a frame
 * holds enough colours to count as drawn. Each public call makes its own Connection, which
 * installs an error handler that swallows X errors and closes the display on return, so no state
 * is shared between calls. Both searches walk the window tree depth first through XQueryTree and
 * free each child list after walking it.
 */
#include "x_windows.h"

#include <set>
#include <thread>

// Last: Xlib's macros (Bool, None) clash with names in the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace lv2test {
namespace {

// Windows of other programs come and go between two requests: an error about
// one is an answer here, not the end of the test program (Xlib's default).
int ignoreErrors(Display*, XErrorEvent*) { return 0; }

// A connection for one call.
struct Connection {
    // The handler is set in the constructor body, which runs after the display member's
    // initializer has already opened the connection; Xlib keeps one handler per process, so it
    // stays in force after this Connection closes.
    Connection() { XSetErrorHandler(&ignoreErrors); }
    // Null when no display can be opened; every caller in this source checks for that before using
    // it.
    Display* display = XOpenDisplay(nullptr);
    ~Connection() {
        if (display != nullptr) XCloseDisplay(display);
    }
};

// Depth-first search: the window's own WM_NAME is checked before its children, and the first match
// ends the walk. A window whose tree cannot be queried, such as one destroyed meanwhile, simply
// yields nullopt.
std::optional<Window> named(Display* display, Window window, const std::string& name) {
    char* text = nullptr;
    // XFetchName gives zero and leaves text null for a window without a name; when it does give
    // text, that text is freed before the match is returned.
    if (XFetchName(display, window, &text) != 0 && text != nullptr) {
        const bool found = name == text;
        XFree(text);
        if (found) return window;
    }
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    // With the ignoring error handler, a window that vanished between two requests fails here as
    // an ordinary miss.
    if (XQueryTree(display, window, &root, &parent, &children, &count) == 0) return std::nullopt;
    std::optional<Window> found;
    // The loop condition stops at the first subtree that reports a match, so later siblings are
    // not visited.
    for (unsigned int i = 0; i < count && !found; ++i) found = named(display, children[i], name);
    if (children != nullptr) XFree(children);
    return found;
}

// Unlike named, the starting window itself is never tested, only its descendants. A child matches
// when it is exactly width by height and viewable; otherwise its own children are searched before
// its next sibling.
std::optional<Window> sized(Display* display, Window window, int width, int height) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &count) == 0) return std::nullopt;
    std::optional<Window> found;
    for (unsigned int i = 0; i < count && !found; ++i) {
        XWindowAttributes a{};
        if (XGetWindowAttributes(display, children[i], &a) != 0 && a.width == width && a.height == height &&
            a.map_state == IsViewable)
            found = children[i];
        else
            found = sized(display, children[i], width, height);
    }
    if (children != nullptr) XFree(children);
    return found;
}

// Position of a mask's lowest set bit: 0xff0000 gives 16, 0x00ff00 gives 8; a zero mask gives 0.
int shiftOf(unsigned long mask) {
    int shift = 0;
    while (mask != 0 && (mask & 1) == 0) mask >>= 1, ++shift;
    return shift;
}

}  // namespace

// Polls on one connection every 50 ms; the deadline is checked only after a search, so a zero
// deadline still searches once.
std::optional<unsigned long> findWindowNamed(const std::string& name, std::chrono::seconds deadline) {
    const auto until = std::chrono::steady_clock::now() + deadline;
    Connection x;
    if (x.display == nullptr) return std::nullopt;
    for (;;) {
        if (const auto found = named(x.display, DefaultRootWindow(x.display), name)) return *found;
        if (std::chrono::steady_clock::now() > until) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

std::optional<unsigned long> findChildOfSize(unsigned long top, int width, int height) {
    Connection x;
    if (x.display == nullptr) return std::nullopt;
    return sized(x.display, top, width, height);
}

// Returns the default frame with no pixels when there is no display, the window is 0 or unknown,
// it is not viewable, or XGetImage fails.
platform::Frame windowImage(unsigned long window) {
    platform::Frame frame;
    Connection x;
    XWindowAttributes attributes{};
    if (x.display == nullptr || window == 0 || XGetWindowAttributes(x.display, window, &attributes) == 0)
        return frame;
    if (attributes.map_state != IsViewable) return frame;  // nothing to read from a window not on screen
    XImage* image = XGetImage(x.display, window, 0, 0, unsigned(attributes.width), unsigned(attributes.height),
                              AllPlanes, ZPixmap);
    if (image == nullptr) return frame;
    frame.width = attributes.width, frame.height = attributes.height;
    frame.rgba.resize(size_t(frame.width) * size_t(frame.height) * 4);
    // Each channel is the 8 bits starting at its mask's lowest bit: with a red mask of 0xff0000,
    // pixel 0x336699 gives red 0x33, green 0x66, blue 0x99.
    const int red = shiftOf(image->red_mask), green = shiftOf(image->green_mask), blue = shiftOf(image->blue_mask);
    uint8_t* out = frame.rgba.data();
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x, out += 4) {
            const unsigned long pixel = XGetPixel(image, x, y);
            out[0] = uint8_t(pixel >> red), out[1] = uint8_t(pixel >> green), out[2] = uint8_t(pixel >> blue);
            // Alpha is set to 255 for every pixel, whatever the visual's depth.
            out[3] = 255;
        }
    XDestroyImage(image);
    return frame;
}

// Samples every seventh pixel (28 bytes apart) and counts distinct RGB values, stopping once there
// are 51; an empty frame, or one with 50 or fewer sampled colours, counts as not drawn.
bool showsTheEditor(const platform::Frame& frame) {
    std::set<uint32_t> colours;
    for (size_t i = 0; i + 3 < frame.rgba.size() && colours.size() <= 50; i += 4 * 7)
        colours.insert(uint32_t(frame.rgba[i]) << 16 | uint32_t(frame.rgba[i + 1]) << 8 | frame.rgba[i + 2]);
    return colours.size() > 50;
}

}  // namespace lv2test
