// The modifier keys as the editor's gestures read them, at the moment of
// the message (GetAsyncKeyState): Shift, Ctrl, and the left Alt key only.
#pragma once

#include "platform/windows.h"

namespace eq::keys {

inline bool held(int key) { return GetAsyncKeyState(key) < 0; }
inline bool shiftHeld() { return held(VK_SHIFT); }
inline bool controlHeld() { return held(VK_CONTROL); }
inline bool leftAltHeld() { return held(VK_LMENU); }

}  // namespace eq::keys
