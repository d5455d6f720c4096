// Shared by both sides of the control interface (platform/src/frame.cpp).
#pragma once

#include "platform/control.h"

namespace platform {

// Copies the rectangle `frame` and a width x height buffer have in common
// from the top-left, rows `pitch` bytes apart; false when nothing can be.
bool copyFrameRows(const Frame& frame, void* destination, int pitch, int width, int height);

}  // namespace platform
