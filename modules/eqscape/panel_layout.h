// Where the display settings panel puts its controls: the one table its
// drawing (eqscape_panel.cpp) and its hit tests (eqscape_clicks.cpp) read.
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

// The panel's box: this wide either side of the centre line, this far from
// the view's top and bottom edges once open (it grows from the centre line).
inline constexpr float halfWidth = 160, edgeMargin = 30;

// The header's origin and the settings' origin below the view's top; the
// credits' origin this far above the bottom edge, less the header's.
inline constexpr float headerTop = 40;
inline constexpr float settingsTop = 105;
inline constexpr float creditsAboveBottom = 160;
// The credit lines' rows below the credits' origin.
inline constexpr int32_t creditCount = 5;
inline constexpr float creditRows[creditCount] = {17, 33, 41, 49, 58};

// In the header's coordinates: the brand's two words either side of the
// centre line, the plate behind the second, the caption, the close cross.
inline constexpr float brandInset = 2, brandBaseline = 35;
inline constexpr Box brandPlate{0, -3, 50, 17};
inline constexpr float captionY = 20;
inline constexpr float closeCrossX = 150, closeCrossY = -2;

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
inline constexpr float themeLabelX = 16, themeLabelY = 2;  // from a theme button's corner
// Theme n (1..9): column (n - 1) / 3, row (n - 1) % 3.
inline constexpr Box themeBox(int32_t n) {
    const float x = themeColumns[(n - 1) / 3], y = themeRows[(n - 1) % 3];
    return {x, y, x + themeWidth, y + themeHeight};
}

// The settings' captions and frame.
inline constexpr float sliderCaptionRaise = 8;
inline constexpr float switchCaptionY = 172, multiCaptionX = -121, blendCaptionX = -68;
inline constexpr float titleX = -124, titleY = -22;
inline constexpr Box settingsFrame{-126, -14, 126, 216};
// What a slider shows of its value: HUE a mark 2 wide at its place,
// SATURATION and FILL ALPHA a bar from the left, LIGHTNESS (-0.4..0.4) a bar
// from the middle; a value of 1 spans this many pixels (LIGHTNESS's own).
inline constexpr float sliderSpan = 242, hueMarkWidth = 2, lightnessSpan = 302.5f;
// BLEND's box shows its two bits as halves (bit 0 left, bit 1 right).
inline constexpr float blendHalf = 10;
// Pixels of pointer travel that move a slider by its whole span of 1.
inline constexpr float sliderTravel = 240;

// The swatch strip above the settings: a plate, then for each band a fill
// and an outline swatch, then the total curves' five.
inline constexpr float swatchesX = 13;
inline constexpr Box swatchPlate{0, -25, 107, -5};
inline constexpr float swatchTop = -24, swatchBottom = -6, swatchWidth = 2, swatchPitch = 7;
inline constexpr float bandFillSwatchX = 1, bandOutlineSwatchX = 4, totalSwatchX = 71;

}  // namespace eq::panel
