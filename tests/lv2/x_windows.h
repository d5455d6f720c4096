// The X display as the tests look at it: windows found by name or size, and
// what a window shows. Each call opens a connection of its own; Xlib's names
// stay in the source (they clash with GoogleTest's).
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "platform/control.h"

namespace lv2test {

// A top-level window whose name is `name`, waited for up to `deadline`.
std::optional<unsigned long> findWindowNamed(const std::string& name, std::chrono::seconds deadline);
// A window of exactly this size anywhere inside `top` (the first found, depth first).
std::optional<unsigned long> findChildOfSize(unsigned long top, int width, int height);
// The window's pixels as the X server has them (rows from the top, RGBA; empty when it does not exist).
platform::Frame windowImage(unsigned long window);
// Whether the frame holds more than a few colours (a drawn editor, not an empty window).
bool showsTheEditor(const platform::Frame& frame);

}  // namespace lv2test
