// The plug-in UI's X11 window: a child of the host's parent window that
// shows the frames a view draws in the stand-in (headless, as for every other
// use of a view) and reports the pointer over it, with the modifier keys held.
//
// It keeps its own connection to the X server, so that the host's toolkit
// and ours never share a queue; every call comes from the host's
// user-interface thread. It copes with a window that is gone before it is
// told (a host that destroys its parent window first): its requests then
// fail quietly, the window reports itself closed, and no X error reaches
// the host's handler (Xlib's default one would end the host's process).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "host/description.h"
#include "host/view.h"
#include "platform/control.h"

namespace lv2bridge {

// What happened over the window, in the view's terms.
struct WindowInput {
    enum class Kind {
        Mouse,    // a left-button step or a move: `action` at (x, y) with `modifiers`
        Resized,  // the host gave the window another size: `size`
        Closed,   // the window is gone (its parent was destroyed)
    };
    Kind kind = Kind::Mouse;
    host::MouseAction action = host::MouseAction::Move;
    int32_t x = 0, y = 0;
    host::Modifiers modifiers;
    host::ViewSize size;
};

class FrameWindow {
public:
    // Connects to the display DISPLAY names and makes a window of `size` in
    // `parent` (an X window id; 0: a top-level window of its own). Throws
    // host::HostError when there is no display or the window cannot be made.
    FrameWindow(unsigned long parent, host::ViewSize size);
    // Destroys the window unless its parent already took it along, and
    // closes the connection.
    ~FrameWindow();
    FrameWindow(const FrameWindow&) = delete;
    FrameWindow& operator=(const FrameWindow&) = delete;

    unsigned long id() const { return window_; }
    host::ViewSize size() const { return size_; }
    bool closed() const { return closed_; }

    // Puts the frame into the window (at its top left; what it does not
    // cover stays the background) and keeps it to draw again on exposure.
    void show(const platform::Frame& frame);
    // Changes the window's size (the host's resize request).
    void resize(host::ViewSize size);

    // What arrived since the last call, in order. Pointer moves are taken
    // together as Windows does: a run of moves becomes its last position.
    std::vector<WindowInput> poll();

private:
    struct Connection;
    bool create(unsigned long parent);
    void draw();
    void translate(const void* event, std::vector<WindowInput>& out);
    void lost(std::vector<WindowInput>* out);

    Connection* x_ = nullptr;
    unsigned long window_ = 0;
    host::ViewSize size_;
    bool closed_ = false;
    bool closedTold_ = false;  // poll() has reported the close
    std::vector<uint32_t> pixels_;  // the shown frame in the window's pixel format
    int32_t pixelsWidth_ = 0, pixelsHeight_ = 0;
};

}  // namespace lv2bridge
