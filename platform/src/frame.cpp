// The control interface's frames, alike on both sides: a pixel read, and the
// copy of a frame's rows into a caller's buffer.
#include <algorithm>
#include <cstring>

#include "frame_rows.h"
#include "platform/control.h"

namespace platform {

// Any coordinate outside the frame gives an all-zero pixel instead of reading past rgba; inside,
// the offset (y * width + x) * 4 is computed in size_t.
Frame::Pixel Frame::at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return Pixel{0, 0, 0, 0};
    const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4];
    return Pixel{p[0], p[1], p[2], p[3]};
}

// Copies the top-left columns x rows that both share; e.g. a 100x50 frame into a 64x80 buffer
// copies 50 rows of 256 bytes. A pitch smaller than one row, or an rgba shorter than width *
// height * 4, refuses the copy with nothing written.
bool copyFrameRows(const Frame& frame, void* destination, int pitch, int width, int height) {
    if (destination == nullptr || width <= 0 || height <= 0 || frame.width <= 0 || frame.height <= 0) return false;
    const int columns = std::min(width, frame.width);
    const int rows = std::min(height, frame.height);
    const auto rowBytes = static_cast<std::size_t>(columns) * 4;
    if (pitch < 0 || static_cast<std::size_t>(pitch) < rowBytes) return false;
    if (frame.rgba.size() < static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height) * 4) return false;
    auto* out = static_cast<std::uint8_t*>(destination);
    for (int y = 0; y < rows; ++y)
        std::memcpy(out + static_cast<std::size_t>(y) * static_cast<std::size_t>(pitch),
                    &frame.rgba[static_cast<std::size_t>(y) * static_cast<std::size_t>(frame.width) * 4], rowBytes);
    return true;
}

}  // namespace platform
