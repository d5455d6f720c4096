/*
 * Asks an X window to close the way a window manager does, by sending it a WM_PROTOCOLS client
 * message carrying WM_DELETE_WINDOW over a short-lived display connection.
 */
#include "close_window.h"

#include <X11/Xlib.h>

bool closeWindow(unsigned long window) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    // Closing the display flushes the queued event, so true means the request was sent, not that
    // the window has closed.
    XCloseDisplay(display);
    return true;
}
