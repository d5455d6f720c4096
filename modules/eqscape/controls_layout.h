// Where the view puts its small controls and labels around the plot: the one
// table their drawing (eqscape_labels.cpp) and their hit tests
// (eqscape_clicks.cpp) read. x is measured as each entry says (from the view's
// centre line, its left edge or its right edge), y from the top edge or up
// from the bottom edge. The settings panel has its own table
// (panel_layout.h).
#pragma once

#include <cstdint>

namespace eq::controls {

// ---- The top row: option bar and corner buttons --------------------------
inline constexpr float topRowTop = 13, topRowBottom = 22;  // boxes
inline constexpr float topLabelY = 15;                      // labels
inline constexpr int32_t topHitFirst = 14, topHitLast = 21;  // rows a click is taken in

// The options, boxes 60 wide centred this far from the view's centre line.
enum class Option { StereoMode, NodeInfo, ShowPhase, Analyser, Sampling };
inline constexpr float optionHalfWidth = 30;
inline constexpr float optionCentre(Option o) {
    constexpr float centres[5] = {0, 65, -65, -130, 130};
    return centres[int32_t(o)];
}

// Corner buttons, their left and right x this far in from the right edge.
struct FromRight {
    float left, right, label;
};
inline constexpr FromRight settingsButton{41, 24, 32};  // "RGB"
inline constexpr FromRight holdButton{63, 46, 54};      // "RAW", "SM", "HO"

// ---- The bottom rows: zoom presets (from the left edge), range presets
// (mirrored from the right edge), the readout strip between them ----------
inline constexpr float bottomRowTop = 23, bottomRowBottom = 14;  // up from the bottom edge
inline constexpr float bottomLabelRow = 21;
inline constexpr int32_t presetCount = 10;
inline constexpr float presetLeft = 24, presetWidth = 17, presetPitch = 22;
inline constexpr float presetLabelX[presetCount] = {33, 54, 76, 98, 121, 142, 164, 186, 208, 230};

// The readout strip from the centre line: the centre box, the side boxes,
// the side texts.
inline constexpr float readoutCentreHalfWidth = 30;
inline constexpr float readoutSideInner = 35, readoutSideOuter = 160;
inline constexpr float readoutTextX = 98;
// Readout markers: an outer box of 7 and an inner box of 5 pixels around a point.
inline constexpr float outerMarkerReach = 3, outerMarkerSize = 7;
inline constexpr float innerMarkerReach = 2, innerMarkerSize = 5;

// ---- Labels ----------------------------------------------------------------
inline constexpr float versionX = 24, versionY = 15;
// Decibel labels: right-aligned at these x (from the left, in from the right),
// raised so that they centre on their lines.
inline constexpr float dbLabelLeftX = 15, dbLabelRightInset = 5, dbLabelRaise = 3;
// Frequency labels: below the top edge and above the bottom edge.
inline constexpr float frequencyLabelTop = 2, frequencyLabelBottom = 8;

// ---- A node and its info callout (pixels from the node's centre) ----------
inline constexpr float nodeHitReach = 10;  // a click this near takes the node
// The callout goes above its node when the node lies below this height
// (and below the other unless it is within this much of the top).
inline constexpr int32_t calloutAboveUnder = 145, calloutAboveNear = -140;
inline constexpr float calloutReach = 70;  // how far a callout reaches from its node
inline constexpr float calloutHalfWidth = 22, calloutWidth = 44;
// Offsets from the node's centre line of the box, its pointer and its
// band-coloured strip: above the node the box hangs under its header, below
// it stands on its footer.
struct CalloutShape {
    float boxNear, boxFar, tipBase, tip, outlineBase, outlineTip, stripFar;
    float parameterRow, labelRow, routingRow;  // text rows, added to the node's height
};
inline constexpr CalloutShape calloutAbove{-19, -60, -19, -9, -19, -9, -70, 46, 55, 67};
inline constexpr CalloutShape calloutBelow{18, 60, 18, 8, 19, 9, 70, -34, -25, -62};

}  // namespace eq::controls
