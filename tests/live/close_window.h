// Xlib kept apart from the tests: its macros (None, Status, ...) clash with
// other headers.
#pragma once

// Asks an X window to close as a window manager does (WM_DELETE_WINDOW);
// false when the display cannot be opened.
bool closeWindow(unsigned long window);
