// Where the display settings panel puts its controls: the one table its
// drawing (eqscape_panel.cpp) and its hit tests (eqscape_mouse.cpp) read.
// x runs from the view's centre line, so the panel stays centred at every
// view width; y from the view's top (the panel keeps its height and hangs
// 30 pixels below the top edge whatever the view's height).
#pragma once

#include <cstdint>

namespace eq::panel {

// A rectangle from (x0, y0) to (x1, y1): drawn as such, and hit by the
// pointer on the pixels it covers, x0 <= x < x1 and y0 <= y < y1.
struct Box {
    float x0, y0, x1, y1;
    bool hit(float x, float y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
    Box below(float dy) const { return {x0, y0 + dy, x1, y1 + dy}; }
};

// The header's origin and the settings' origin below the view's top.
inline constexpr float headerTop = 40;
inline constexpr float settingsTop = 105;

// In the header's coordinates.
inline constexpr Box closeBox{146, -4, 155, 5};

// In the settings' coordinates: four slider rows, the MULTI and BLEND
// switches (frame and inner box), the nine theme buttons in three columns of
// three.
inline constexpr float sliderRows[4] = {0, 45, 90, 135};
inline constexpr float sliderHeight = 30, sliderLeft = -121, sliderRight = 121;
inline constexpr Box sliderBox(int32_t s) { return {sliderLeft, sliderRows[s], sliderRight, sliderRows[s] + sliderHeight}; }
inline constexpr Box multiFrame{-121, 180, -91, 210}, multiBox{-116, 185, -96, 205};
inline constexpr Box blendFrame{-68, 180, -38, 210}, blendBox{-63, 185, -43, 205};
inline constexpr float themeColumns[3] = {-16, 36, 88}, themeRows[3] = {179, 190, 201};
inline constexpr float themeWidth = 33, themeHeight = 9;
// Theme n (1..9): column (n - 1) / 3, row (n - 1) % 3.
inline constexpr Box themeBox(int32_t n) {
    const float x = themeColumns[(n - 1) / 3], y = themeRows[(n - 1) % 3];
    return {x, y, x + themeWidth, y + themeHeight};
}

}  // namespace eq::panel
