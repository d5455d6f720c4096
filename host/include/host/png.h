// Frames saved as PNG files, for people to look at.
#pragma once

#include <filesystem>
#include <optional>

#include "platform/control.h"

namespace host {

// Writes the frame as an 8-bit RGBA PNG; throws HostError when the file
// cannot be written.
void savePng(const platform::Frame& frame, const std::filesystem::path& path);

// Reads a PNG of any colour type as 8-bit RGBA; none when the file cannot be
// read or is no PNG.
std::optional<platform::Frame> loadPng(const std::filesystem::path& path);

}  // namespace host
