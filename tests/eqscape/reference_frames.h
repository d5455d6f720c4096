// Frames of the editor kept as PNG files in the repository, and how far a
// frame may differ from its kept one: in at least 99.5 % of the pixels by
// no more than 3 levels (of 255) in any channel, and nowhere by more than 24
// (the curves, nodes, labels and texts stay where they are; the rounding of
// how they are drawn may change).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/control.h"

namespace eqview {

// Writes the frame's colour (the window's pixels are opaque) as a compact
// 8-bit RGB PNG; false when it cannot.
bool saveReferencePng(const platform::Frame& frame, const std::filesystem::path& path);
// Reads a PNG as a frame (alpha 255 where the file has none); none when the
// file cannot be read.
std::optional<platform::Frame> loadReferencePng(const std::filesystem::path& path);

struct FrameDifference {
    bool sameSize = false;
    int64_t pixels = 0;
    int64_t beyondSmall = 0;  // pixels with a channel more than smallStep away
    int largest = 0;           // the largest step of any channel
    static constexpr int smallStep = 3, largestStep = 24;
    static constexpr double smallShare = 0.995;  // of the pixels, at least
    bool withinTolerance() const {
        return sameSize && largest <= largestStep && double(pixels - beyondSmall) >= smallShare * double(pixels);
    }
    std::string describe() const;
};
FrameDifference compareFrames(const platform::Frame& frame, const platform::Frame& reference);

// Two frames side by side (the left one's height), 8 pixels apart.
platform::Frame sideBySide(const platform::Frame& left, const platform::Frame& right);

// A picture of where two frames differ: black where alike, brighter the more
// they differ (red beyond the small step).
platform::Frame differencePicture(const platform::Frame& frame, const platform::Frame& reference);

}  // namespace eqview
