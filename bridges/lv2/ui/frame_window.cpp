#include "frame_window.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdint>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/error.h"

namespace lv2bridge {

struct FrameWindow::Connection {
    Display* display = nullptr;
    GC gc = nullptr;
    Visual* visual = nullptr;
    int depth = 0;
    int redShift = 16, greenShift = 8, blueShift = 0;
    Atom deleteWindow = 0;
};

namespace {

// Where an 8-bit channel goes in a pixel of the visual (its mask's lowest bit).
int shiftOf(unsigned long mask) { return mask == 0 ? 0 : std::countr_zero(mask); }

// Shift, Ctrl and Alt as X reports them held with a pointer event. X does
// not tell the left Alt key from the right: Alt counts as the left one, the
// one the views read.
host::Modifiers modifiersOf(unsigned int state) {
    return host::Modifiers{(state & ShiftMask) != 0, (state & ControlMask) != 0, (state & Mod1Mask) != 0};
}

// Xlib reports every error to one handler for the whole process, and its
// default handler ends the process: a host's, for a window of ours that went
// with the host's parent window. So each of our calls runs under a trap: a
// handler of ours for its duration that notes an error on our connection
// (and hands any other display's on to the handler it replaced), and a wait
// for the server's answer to every request made before the host's handler
// comes back, so that no error of ours arrives later.
class ErrorTrap {
public:
    explicit ErrorTrap(Display* display) : display_(display), outer_(active), previous_(XSetErrorHandler(&noted)) {
        active = this;
    }
    ~ErrorTrap() {
        XSync(display_, False);
        XSetErrorHandler(previous_);
        active = outer_;
    }
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;

    // Whether a request failed so far (waits for the server's answers).
    bool failed() {
        XSync(display_, False);
        return failed_;
    }

private:
    static int noted(Display* display, XErrorEvent* error) {
        for (ErrorTrap* trap = active; trap != nullptr; trap = trap->outer_)
            if (trap->display_ == display) {
                trap->failed_ = true;
                return 0;
            }
        return active != nullptr && active->previous_ != nullptr ? active->previous_(display, error) : 0;
    }

    // The traps in place on this thread, innermost first (a UI's calls all
    // come from the host's user-interface thread).
    static thread_local ErrorTrap* active;

    Display* display_;
    ErrorTrap* outer_;
    XErrorHandler previous_;
    bool failed_ = false;
};

thread_local ErrorTrap* ErrorTrap::active = nullptr;

}  // namespace

FrameWindow::FrameWindow(unsigned long parent, host::ViewSize size) : size_(size) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        const char* name = std::getenv("DISPLAY");
        throw host::HostError(name == nullptr || *name == '\0'
                                  ? "no display to open a window on (DISPLAY is not set)"
                                  : std::string("cannot connect to the display \"") + name + "\"");
    }
    x_ = new Connection{display};
    if (!create(parent)) {
        XCloseDisplay(display);
        delete x_;
        throw host::HostError("cannot make a window in the host's window " + std::to_string(parent));
    }
}

bool FrameWindow::create(unsigned long parent) {
    Display* display = x_->display;
    ErrorTrap trap(display);
    const Window into = parent != 0 ? Window(parent) : DefaultRootWindow(display);
    XSetWindowAttributes attributes{};
    attributes.background_pixel = BlackPixel(display, DefaultScreen(display));
    // No key events: they go on to the host's window, whose shortcuts work
    // over the UI too; the modifier keys come with each pointer event.
    attributes.event_mask =
        ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | StructureNotifyMask;
    window_ = XCreateWindow(display, into, 0, 0, unsigned(std::max(size_.width, 1)), unsigned(std::max(size_.height, 1)),
                            0, CopyFromParent, InputOutput, CopyFromParent, CWBackPixel | CWEventMask, &attributes);
    XWindowAttributes created{};
    if (window_ == 0 || XGetWindowAttributes(display, window_, &created) == 0 || trap.failed()) return false;
    x_->visual = created.visual;
    x_->depth = created.depth;
    x_->redShift = shiftOf(created.visual->red_mask);
    x_->greenShift = shiftOf(created.visual->green_mask);
    x_->blueShift = shiftOf(created.visual->blue_mask);
    x_->gc = XCreateGC(display, window_, 0, nullptr);
    // The size a host embedding the window lays out for it.
    XSizeHints hints{};
    hints.flags = PSize | PBaseSize | PMinSize;
    hints.width = hints.base_width = hints.min_width = size_.width;
    hints.height = hints.base_height = hints.min_height = size_.height;
    XSetWMNormalHints(display, window_, &hints);
    if (parent == 0) {
        // A window of its own: closing it is a close, not the end of the connection.
        x_->deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
        XSetWMProtocols(display, window_, &x_->deleteWindow, 1);
    }
    XMapRaised(display, window_);
    return true;
}

FrameWindow::~FrameWindow() {
    Display* display = x_->display;
    {
        poll();  // a DestroyNotify already queued: the window went with its parent
        ErrorTrap trap(display);
        if (x_->gc != nullptr) XFreeGC(display, x_->gc);
        if (!closed_) XDestroyWindow(display, window_);
    }
    XCloseDisplay(display);
    delete x_;
}

// Our window is gone (its parent was destroyed before we were told): a
// close, as if its DestroyNotify had come.
void FrameWindow::lost(std::vector<WindowInput>* out) {
    if (closed_) return;
    closed_ = true;
    if (out != nullptr) {
        WindowInput input;
        input.kind = WindowInput::Kind::Closed;
        out->push_back(input);
    }
}

void FrameWindow::show(const platform::Frame& frame) {
    if (closed_ || frame.width <= 0 || frame.height <= 0 ||
        frame.rgba.size() < size_t(frame.width) * size_t(frame.height) * 4)
        return;
    pixelsWidth_ = frame.width, pixelsHeight_ = frame.height;
    pixels_.resize(size_t(frame.width) * size_t(frame.height));
    const uint8_t* rgba = frame.rgba.data();
    const int r = x_->redShift, g = x_->greenShift, b = x_->blueShift;
    if (r == 16 && g == 8 && b == 0 && std::endian::native == std::endian::little) {
        // The usual 24-bit visual: each pixel's red and blue bytes trade
        // places, a word at a time (the loop runs in vector steps).
        for (size_t i = 0; i < pixels_.size(); ++i) {
            uint32_t word;
            std::memcpy(&word, rgba + 4 * i, 4);
            pixels_[i] = (word & 0xffu) << 16 | (word & 0xff00u) | (word >> 16 & 0xffu);
        }
    } else {
        for (size_t i = 0; i < pixels_.size(); ++i, rgba += 4)
            pixels_[i] = uint32_t(rgba[0]) << r | uint32_t(rgba[1]) << g | uint32_t(rgba[2]) << b;
    }
    draw();
}

void FrameWindow::draw() {
    if (closed_ || pixels_.empty()) return;
    ErrorTrap trap(x_->display);
    XImage* image = XCreateImage(x_->display, x_->visual, unsigned(x_->depth), ZPixmap, 0,
                                 reinterpret_cast<char*>(pixels_.data()), unsigned(pixelsWidth_),
                                 unsigned(pixelsHeight_), 32, pixelsWidth_ * 4);
    if (image == nullptr) return;
    // The pixels are 32-bit words of this machine: Xlib converts to the server's order.
    image->byte_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
    XPutImage(x_->display, window_, x_->gc, image, 0, 0, 0, 0, unsigned(pixelsWidth_), unsigned(pixelsHeight_));
    image->data = nullptr;  // ours, not Xlib's to free
    XDestroyImage(image);
    if (trap.failed()) lost(nullptr);  // poll() reports it
}

void FrameWindow::resize(host::ViewSize size) {
    if (closed_ || size.width <= 0 || size.height <= 0) return;
    size_ = size;
    ErrorTrap trap(x_->display);
    XResizeWindow(x_->display, window_, unsigned(size.width), unsigned(size.height));
    if (trap.failed()) lost(nullptr);
}

std::vector<WindowInput> FrameWindow::poll() {
    std::vector<WindowInput> inputs;
    if (closed_ && !closedTold_) {  // lost while drawing or resizing
        WindowInput input;
        input.kind = WindowInput::Kind::Closed;
        inputs.push_back(input);
    }
    closedTold_ = closed_;
    ErrorTrap trap(x_->display);
    while (!closed_ && XPending(x_->display) > 0) {
        XEvent event;
        XNextEvent(x_->display, &event);
        translate(&event, inputs);
    }
    if (trap.failed()) lost(&inputs);  // an expose drawn into a window that is gone
    closedTold_ = closed_;
    return inputs;
}

void FrameWindow::translate(const void* raw, std::vector<WindowInput>& out) {
    const XEvent& event = *static_cast<const XEvent*>(raw);
    const auto mouse = [&](host::MouseAction action, int x, int y, unsigned int state) {
        WindowInput input;
        input.action = action, input.x = x, input.y = y, input.modifiers = modifiersOf(state);
        // Moves are taken together: the last of a run stands for it.
        if (action == host::MouseAction::Move && !out.empty() && out.back().kind == WindowInput::Kind::Mouse &&
            out.back().action == host::MouseAction::Move)
            out.back() = input;
        else
            out.push_back(input);
    };
    switch (event.type) {
        case ButtonPress:
            if (event.xbutton.button == Button1)
                mouse(host::MouseAction::Down, event.xbutton.x, event.xbutton.y, event.xbutton.state);
            break;
        case ButtonRelease:
            if (event.xbutton.button == Button1)
                mouse(host::MouseAction::Up, event.xbutton.x, event.xbutton.y, event.xbutton.state);
            break;
        case MotionNotify: mouse(host::MouseAction::Move, event.xmotion.x, event.xmotion.y, event.xmotion.state); break;
        case Expose:
            if (event.xexpose.count == 0) draw();
            break;
        case ConfigureNotify:
            if (event.xconfigure.window == window_ &&
                (event.xconfigure.width != size_.width || event.xconfigure.height != size_.height)) {
                size_ = host::ViewSize{event.xconfigure.width, event.xconfigure.height};
                WindowInput input;
                input.kind = WindowInput::Kind::Resized, input.size = size_;
                out.push_back(input);
            }
            break;
        case ClientMessage:
            if (x_->deleteWindow != 0 && Atom(event.xclient.data.l[0]) == x_->deleteWindow) {
                WindowInput input;
                input.kind = WindowInput::Kind::Closed;
                out.push_back(input);
            }
            break;
        case DestroyNotify:
            if (event.xdestroywindow.window == window_) lost(&out);
            break;
        default: break;
    }
}

}  // namespace lv2bridge
