// The plot's vertical axis, the one the curves, the nodes, the decibel
// labels, the analyser, the mouse and the readout use: 0 dB on the view's
// centre line, +-range dB at its top and bottom edges (up is a gain, rows
// grow downward), the total phase (+-1, in units of pi) reaching 20 pixels
// from the edges, and the analyser's levels with -32 dB at the bottom edge.
// Each mapping keeps the precision and order of operations its users have
// always drawn and hit-tested with, so frames and clicks stay as they were.
#pragma once

namespace eq::gainAxis {

// Pixels per decibel for the curves: the half height above the plot's margin
// over the range shown.
inline float pixelsPerDb(float halfHeight, float range) { return halfHeight / range; }

// Pixels above the centre line of a node at `gain` dB (double, as the node's
// own gain).
inline double pixelsAbove(double gain, double halfHeight, double range) { return halfHeight * gain / range; }

// Pixels above the centre line of the node of a band whose type has no gain
// (a pass or notch filter): half-way up the upper half of a view `height`
// high.
inline double noGainPixelsAbove(float height) { return double(height / 4.0f); }

// Rows below the centre line of a level `db` (a decibel label's value, a
// total curve's point), in a view `height` high.
inline float rowsBelow(float db, float range, float height) { return db / range * height / 2; }

// The gain a pointer `rowsBelowCentre` rows under the centre line asks for.
inline float gainAt(float rowsBelowCentre, float halfHeight, float range) { return rowsBelowCentre / halfHeight * -range; }

// Rows from the centre line that a phase of 1 (pi) reaches.
inline float phaseReach(float height) { return height / 2.0f - 20.0f; }

// Pixels per decibel of the analyser's levels (negative: a level below 0 dB
// lies below the centre line, -32 dB at the bottom edge).
inline float analyserPixelsPerDb(float height) { return -height / 64.0f; }

}  // namespace eq::gainAxis
